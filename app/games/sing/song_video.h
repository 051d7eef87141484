// SPDX-License-Identifier: GPL-3.0-or-later
// A scene's hold on the platform's video view for one song video. While the hold lives, the view
// has the file loaded (hidden until the first play) and reports each end of playback; when it goes,
// the view is hidden and closed, so that the video goes with the scene (in a window its decoder
// thread ends) and no end is reported to a scene that has left.
//
// While the app is in the background the video holds still: suspend() pauses a playing video and
// holds back a play asked for meanwhile; resume() plays on from the picture it stopped at.
#pragma once
#include "app/games/sing/sing_layout.h"
#include "engine/video.h"

#include <functional>
#include <string>

namespace app::sing {

class SongVideo {
public:
    SongVideo(engine::VideoView& view, const std::string& path, VideoPlace place,
              std::function<void()> onEnded);
    ~SongVideo();
    SongVideo(const SongVideo&) = delete;
    SongVideo& operator=(const SongVideo&) = delete;

    bool loaded() const { return view_.loaded(); }
    bool showing() const { return view_.visible(); }
    bool playing() const { return view_.playing(); }

    // Shows the view and plays on from where the video stands (the start, the first time).
    // Without a loaded file neither shows anything.
    void play();
    // Shows the view and plays from the start.
    void replay();
    void hide();

    void suspend();
    void resume();

private:
    void show();
    void start();

    engine::VideoView& view_;
    VideoPlace place_;
    bool suspended_ = false;
    bool playOnResume_ = false;
};

} // namespace app::sing
