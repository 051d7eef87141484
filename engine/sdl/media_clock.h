// SPDX-License-Identifier: GPL-3.0-or-later
// The playback position of a video, which decides the picture on screen. With a sound track it
// follows the sound the mixer has taken (so pictures wait for late sound, and sound never has to
// wait for pictures); without one, or once the sound has run out, it runs on steady time.
// Plain arithmetic on the times it is given; the caller serialises the calls.
#pragma once
#include <algorithm>
#include <limits>

namespace engine {

class MediaClock {
public:
    explicit MediaClock(bool followsSound = false) : followsSound_(followsSound) {}

    // Jumps to `positionMs` (a seek); with sound it then waits for the sound of that place.
    void reset(double positionMs, double nowMs) {
        anchorMs_ = positionMs;
        anchorTimeMs_ = nowMs;
        anchored_ = false;
        soundDone_ = false;
        limitMs_ = kNoLimit;
    }
    void start(double nowMs) {
        if (running_) return;
        running_ = true;
        anchorTimeMs_ = nowMs;
        anchored_ = false; // with sound: resumes when the mixer takes sound again
    }
    void stop(double nowMs) {
        if (!running_) return;
        anchorMs_ = position(nowMs);
        running_ = false;
    }
    bool running() const { return running_; }

    // The mixer took `durationMs` of sound that starts at `ptsMs` of the file, at `nowMs`.
    // `latencyMs`: how long that sound waits in the output before it is heard.
    void soundTaken(double ptsMs, double durationMs, double nowMs, double latencyMs = 0) {
        if (!running_ || soundDone_) return;
        anchorMs_ = std::max(ptsMs - latencyMs, anchored_ ? position(nowMs) : anchorMs_);
        anchorTimeMs_ = nowMs;
        limitMs_ = ptsMs - latencyMs + durationMs; // no further than the sound taken so far
        anchored_ = true;
    }
    // No more sound will come (the track has ended): steady time from here on.
    void soundFinished(double nowMs) {
        if (soundDone_) return;
        anchorMs_ = position(nowMs);
        anchorTimeMs_ = nowMs;
        soundDone_ = true;
        anchored_ = true;
        limitMs_ = kNoLimit;
    }

    double position(double nowMs) const {
        if (!running_) return anchorMs_;
        if (followsSound_ && !soundDone_ && !anchored_) return anchorMs_;
        return std::min(anchorMs_ + (nowMs - anchorTimeMs_), std::max(limitMs_, anchorMs_));
    }

private:
    static constexpr double kNoLimit = std::numeric_limits<double>::infinity();
    bool followsSound_;
    bool running_ = false;
    bool anchored_ = false;
    bool soundDone_ = false;
    double anchorMs_ = 0, anchorTimeMs_ = 0, limitMs_ = kNoLimit;
};

} // namespace engine
