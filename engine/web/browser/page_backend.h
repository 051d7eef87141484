// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's platform: the page's canvas with the app's content area letterboxed into its
// pixels, drawn with WebGL 2, Web Audio and a <video> element, the page's touches, mouse and
// keys, and the page's own life (hidden, shown, resized, turned).
//   [X] Canvas: `#canvas` as the page lays it out, its drawing buffer at the device's pixel
//       ratio, fitted again whenever its size or the ratio changes (a resize, a turn, full
//       screen); full screen (--fullscreen) at the first touch, the first moment a page may.
//   [X] Drawing: the draw list's GL ES 3 runner (engine/render/gles_renderer.h) on a WebGL 2
//       context, the video's current picture uploaded into its texture each frame; the screen's
//       capture runs the last frame again; a lost context's objects are made again once it is back.
//   [X] Clock: the page's milliseconds (performance.now) since the backend started; the browser's
//       frame callback paces the frames, so waiting for the next one does nothing.
//   [X] Input: see page_input.h.
//   [X] Sound and video: see web_audio.h and web_video.h.
//   [X] System: the platform's name from the browser (page_system.h); a touch device unless it is a
//       desktop's browser (--touch / --no-touch say otherwise); web addresses open in a new tab.
#pragma once
#include "engine/backend.h"
#include "engine/options.h"

#include <memory>
#include <string>

namespace engine::web {

// Null with a message in `error` when the page has no canvas or no WebGL 2.
std::unique_ptr<Backend> createPageBackend(const Options& options, const AppIdentity& identity,
                                           std::string& error);

} // namespace engine::web
