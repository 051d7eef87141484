// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_pack.h"

#include <emscripten/emscripten.h>

// The page's lazy pack (web/lazy_pack.js, as Module.lazyPack) fetches the pack screen by screen
// into the program's file system and knows what has arrived. A program without one (under node,
// on the machine's own files) has the whole pack at hand.
EM_JS(int, nobbelo_scene_ready, (const char* scene), {
    const pack = Module["lazyPack"];
    return !pack || pack["sceneReady"](UTF8ToString(scene)) ? 1 : 0;
});

namespace engine::pack {

bool sceneReady(const std::string& scene) {
    return nobbelo_scene_ready(scene.c_str()) != 0;
}

} // namespace engine::pack
