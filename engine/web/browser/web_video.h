// SPDX-License-Identifier: GPL-3.0-or-later
// The page's video device: the sing-along's video in a <video> element of the browser's, which
// decodes it and plays its sound (page_library.js, "Video"); the renderer draws its current
// picture into the video view's box each frame.
//   [X] Files: the file system's bytes, else the file's address beside the page; the WebM copy
//       beside an MP4 (x.webm beside x.mp4) where the browser cannot play H.264.
//   [X] Play, pause, seek to the start, an `ended` call once per playback that reaches the end
//       (the element's `ended`, between two frames); a file the browser cannot play ends at once.
//   [X] The page hidden pauses a playing video; shown again, it plays on.
//   [ ] Seeking elsewhere, volume, more than one video at a time.
#pragma once
#include "engine/video.h"

#include <functional>
#include <string>

namespace engine::web {

class WebVideoDevice final : public VideoDevice {
public:
    WebVideoDevice();
    ~WebVideoDevice() override;

    bool open(const std::string& file) override;
    void close() override;
    void play(std::function<void()> ended) override;
    void pause() override;
    void seekToStart() override;

    bool isOpen() const { return serial_ != 0; }
    // The current picture into a WebGL texture of the renderer's; false (and 0 x 0) before the
    // first picture has come.
    bool upload(unsigned texture, int& width, int& height);

    // The element's end (page_library.js).
    void ended(int serial);

private:
    int serial_ = 0; // the open file's, 0 when none is open
    std::function<void()> ended_;
};

} // namespace engine::web
