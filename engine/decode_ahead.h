// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes the pixels of pictures that will soon be wanted, on one background thread, one picture
// at a time: a picture that a cover hid is decoded while it cannot be seen, so that the frame in
// which the cover goes only uploads it instead of freezing on the decode.
//
// One at a time keeps the peak memory that of one decode in flight. The thread holds a picture
// only while it decodes it: the list it is given is weak, and a picture the app let go meanwhile is
// skipped. A picture decoded there goes back to the owner's thread, which drops it at its next
// call, so that a picture is never destroyed on the decoding thread (its texture is the
// renderer's). The thread starts with the first list and ends with this object.
#pragma once
#include "engine/bitmap.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class DecodeAhead {
public:
    DecodeAhead() = default;
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The pictures to decode now, in order; they take the place of those not begun yet. Called on
    // the owner's thread, which also drops here the pictures decoded since its last call.
    void decode(const std::vector<std::weak_ptr<const Bitmap>>& pictures);
    // Waits until every picture handed over is decoded or skipped (benchmarks, tests).
    void finish();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::weak_ptr<const Bitmap>> queue_;
    std::vector<std::shared_ptr<const Bitmap>> done_; // dropped on the owner's thread
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

} // namespace engine
