// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures that a screen does not show give their memory back once it has settled. After each
// change of scene, a picture from a file that no frame of the new screen's settling drew, nor kept
// ready under a cover, lets go of its textures and pixels: the HUD's characters while they are off
// screen, the pieces of a screen out of view. Such a picture is decoded again when it next comes
// into view, as on its first use: at most once a screen, never every frame.
//
// The pictures stay where they are in the tree; only what a decode makes again goes. Where no
// runner draws (a headless run), nothing is marked and nothing is given back: the pixels its hit
// tests decoded are all it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

class ImageLoader;

class IdlePictures {
public:
    // From this long after a change of scene the frames say what the screen shows...
    static constexpr double kSettlingFromMs = 2000;
    // ...and at this long after it, what they did not show lets go.
    static constexpr double kReleaseAtMs = 4000;

    explicit IdlePictures(ImageLoader& images) : images_(images) {}

    // After each frame is shown, on the drawing thread; `sceneChanged` when a new screen has become
    // the current one. How many pictures let go of something.
    std::size_t frameShown(double now, bool sceneChanged);

private:
    ImageLoader& images_;
    std::optional<double> changedAt_;
    std::uint64_t round_ = 0; // 0: not begun yet
};

} // namespace engine
