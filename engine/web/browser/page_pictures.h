// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's own decoder for the renderer's pictures (page_library.js, "Pictures"): a picture
// file's bytes, from the program's file system, go to createImageBitmap, which decodes them off
// the page's main thread, and the bitmap goes straight into the picture's WebGL texture; no pixel
// passes through WebAssembly. Its pixels are stb's (engine/web/stb_pictures.h): straight alpha, no
// colour profile, gamma or orientation applied, the size the header declared or no picture.
//   [X] Decodes held by id in the page, each one's result taken by polling between two frames:
//       nothing calls back into C++, so a picture that went, or a context that was lost, while its
//       decode ran leaves nothing behind but a bitmap closed when it comes.
//   [X] Off with `Module.nobbeloWasmPictures` (every picture decoded by stb, for comparisons), and
//       where the browser has no createImageBitmap.
//   [X] What a page's test follows: with an array in `Module.nobbeloPictureEvents`, every decode
//       begun, decoded, uploaded, failed or dropped, with its id, file and time.
#pragma once
#include "engine/render/gles_renderer.h"

#include <memory>

namespace engine::web {

// Null when the page decodes every picture with stb.
std::unique_ptr<render::TextureDecoder> createPagePictureDecoder();

} // namespace engine::web
