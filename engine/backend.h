// SPDX-License-Identifier: GPL-3.0-or-later
// What a platform backend provides: the clock and frame pacing, input, drawing, audio and video
// devices and system facilities. Two exist: sim (deterministic, headless) and sdl (a real window).
#pragma once
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/video.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Group;
class VideoView;

// The app's content area in points: every screen is fitted around it.
struct ContentSize {
    double width = 0, height = 0;
};

// What the app tells the platform about itself before anything opens: its name (the window's
// title, the folder of its files) and its content area.
struct AppIdentity {
    std::string name;
    ContentSize content;
};

// How the content area sits on the screen (letterbox, uniform fit).
struct ScreenMetrics {
    int pixelWidth = 0, pixelHeight = 0; // drawable size
    double pixelsPerPoint = 1;
    double originX = 0, originY = 0; // content coordinates of the screen's top-left pixel (<= 0)
    ContentSize content;
    // Points per screen pixel, as the platform reports "content scale".
    double contentScale() const { return 1.0 / pixelsPerPoint; }
    static ScreenMetrics fit(int pixelWidth, int pixelHeight, ContentSize content);
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string platformName() const = 0;
    // Whether this is the desktop simulator (one pointer) rather than a touch device.
    virtual bool isSimulator() const = 0;
    virtual ScreenMetrics screen() const = 0;

    // Milliseconds since start. The sim backend's clock moves only in waitForNextFrame.
    virtual double now() const = 0;
    // Paces the loop: returns when the next frame is due (sim: at once, one frame later).
    virtual void waitForNextFrame() = 0;
    // Appends what happened since the last call, in arrival order.
    virtual void pollInput(std::vector<InputEvent>& out) = 0;
    // Draws the tree and the video view (above everything) and shows the frame.
    virtual void present(const Group& stage, const VideoView& video) = 0;
    // The last frame presented (whole screen), or null when this backend draws nothing.
    virtual std::shared_ptr<Bitmap> captureScreen() = 0;
    // Whether the F11 key should toggle full screen and the like: handled by the backend itself.

    virtual AudioDevice& audioDevice() = 0;
    virtual VideoDevice& videoDevice() = 0;

    // Opens an address in the system's browser or store (sim: records nothing of its own).
    virtual void openURL(const std::string& url) = 0;
    virtual void hideStatusBar() {}
    // The process ends next, with nothing freed: what the user sees goes first (a window leaves
    // the screen at once), and the system takes the rest back after.
    virtual void leaveTheScreen() {}
};

} // namespace engine
