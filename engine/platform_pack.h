// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the pack has a scene's files at hand, so that the scene can be built: natively the whole
// pack is on disk (engine/posix/pack.cpp); a page fetches it piece by piece and answers from what
// has arrived (engine/web/lazy_pack.cpp).
#pragma once
#include <string>

namespace engine::pack {

// True when the named scene's files are in. When not, they are fetched first, before the rest.
bool sceneReady(const std::string& scene);

} // namespace engine::pack
