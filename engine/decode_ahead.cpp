// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/decode_ahead.h"

namespace engine {

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DecodeAhead::decode(const std::vector<std::weak_ptr<const Bitmap>>& pictures) {
    std::vector<std::shared_ptr<const Bitmap>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(done_);
        queue_.assign(pictures.begin(), pictures.end());
        if (!queue_.empty() && !thread_.joinable()) thread_ = std::thread([this] { work(); });
    }
    if (!pictures.empty()) wake_.notify_one();
    // `finished` goes here, on the owner's thread, with the last reference to any picture in it.
}

void DecodeAhead::finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void DecodeAhead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::shared_ptr<const Bitmap> picture = queue_.front().lock();
        queue_.pop_front();
        if (!picture || picture->hasPixels()) {
            if (queue_.empty()) idle_.notify_all();
            continue;
        }
        busy_ = true;
        lock.unlock();
        picture->pixels(); // the picture's own mutex guards the decode against the drawing thread
        lock.lock();
        busy_ = false;
        done_.push_back(std::move(picture));
        if (queue_.empty()) idle_.notify_all();
    }
}

} // namespace engine
