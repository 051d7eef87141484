// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder ahead: pictures decoded one at a time on a thread of their own, a list that takes
// the place of what has not begun, pictures the app let go skipped, and every picture destroyed
// on the owner's thread, never on the decoder's.
#include "engine/decode_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// What the pictures' decodes saw: how many ran at once, on which threads, and where each
// picture's source was destroyed (with its picture).
struct Log {
    std::atomic<int> inFlight{0}, mostAtOnce{0}, decodes{0}, onOwnersThread{0};
    std::atomic<int> destroyed{0}, destroyedElsewhere{0};
    std::thread::id owner = std::this_thread::get_id();
};

class LoggedSource : public PixelSource {
public:
    explicit LoggedSource(Log& log, std::shared_future<void> go = {}) : log_(log), go_(std::move(go)) {}
    ~LoggedSource() override {
        ++log_.destroyed;
        if (std::this_thread::get_id() != log_.owner) ++log_.destroyedElsewhere;
    }
    PixelBuffer decode(int width, int height) override {
        const int now = ++log_.inFlight;
        for (int most = log_.mostAtOnce; now > most && !log_.mostAtOnce.compare_exchange_weak(most, now);) {
        }
        if (std::this_thread::get_id() == log_.owner) ++log_.onOwnersThread;
        begun.set_value();
        if (go_.valid()) go_.wait();
        ++log_.decodes;
        --log_.inFlight;
        return PixelBuffer(std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255));
    }
    std::promise<void> begun;

private:
    Log& log_;
    std::shared_future<void> go_;
};

std::shared_ptr<const Bitmap> picture(Log& log, std::shared_future<void> go = {}) {
    return std::make_shared<Bitmap>(std::make_unique<LoggedSource>(log, std::move(go)), 64, 64);
}

std::vector<std::weak_ptr<const Bitmap>> weak(const std::vector<std::shared_ptr<const Bitmap>>& pictures) {
    return {pictures.begin(), pictures.end()};
}

TEST(DecodeAhead, DecodesEveryPictureOneAtATimeOffTheOwnersThread) {
    Log log;
    std::vector<std::shared_ptr<const Bitmap>> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(picture(log));
    DecodeAhead ahead;
    ahead.decode(weak(pictures));
    ahead.finish();
    for (const auto& p : pictures)
        EXPECT_TRUE(p->hasPixels());
    EXPECT_EQ(log.decodes, 6);
    EXPECT_EQ(log.mostAtOnce, 1);
    EXPECT_EQ(log.onOwnersThread, 0);
    ahead.decode(weak(pictures));
    ahead.finish();
    EXPECT_EQ(log.decodes, 6) << "pictures that hold their pixels are not decoded again";
}

TEST(DecodeAhead, ANewListTakesThePlaceOfWhatHasNotBegun) {
    Log log;
    std::promise<void> go;
    const std::shared_future<void> released = go.get_future().share();
    std::vector<std::shared_ptr<const Bitmap>> waiting = {picture(log), picture(log)}, next = {picture(log)};
    // The first picture's decode holds the thread until it is let go.
    auto source = std::make_unique<LoggedSource>(log, released);
    std::future<void> begun = source->begun.get_future();
    std::shared_ptr<const Bitmap> held = std::make_shared<Bitmap>(std::move(source), 8, 8);
    DecodeAhead ahead;
    std::vector<std::shared_ptr<const Bitmap>> firstList = {held};
    firstList.insert(firstList.end(), waiting.begin(), waiting.end());
    ahead.decode(weak(firstList));
    begun.wait();
    ahead.decode(weak(next));
    go.set_value();
    ahead.finish();
    EXPECT_TRUE(held->hasPixels());
    EXPECT_TRUE(next[0]->hasPixels());
    EXPECT_FALSE(waiting[0]->hasPixels());
    EXPECT_FALSE(waiting[1]->hasPixels());
}

TEST(DecodeAhead, PicturesTheAppLetGoAreSkippedAndNoneIsDestroyedOnTheDecodersThread) {
    Log log;
    std::vector<std::shared_ptr<const Bitmap>> pictures = {picture(log), picture(log), picture(log)};
    std::vector<std::weak_ptr<const Bitmap>> list = weak(pictures);
    pictures[1].reset(); // let go before the list is handed over
    EXPECT_EQ(log.destroyed, 1);
    {
        DecodeAhead ahead;
        ahead.decode(list);
        ahead.finish();
        EXPECT_EQ(log.decodes, 2);
        pictures.clear(); // the app lets go of the decoded ones too: the decoder still holds them
        EXPECT_EQ(log.destroyed, 1);
        ahead.decode({}); // and hands them back here
        EXPECT_EQ(log.destroyed, 3);
        pictures = {picture(log)};
        ahead.decode(weak(pictures));
        ahead.finish();
        pictures.clear();
    } // the last ones go with the decoder, on this thread
    EXPECT_EQ(log.destroyed, 4);
    EXPECT_EQ(log.destroyedElsewhere, 0);
}

} // namespace
