// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_pack.h"

namespace engine::pack {

// The pack lies on disk whole, installed or generated, before the run starts.
bool sceneReady(const std::string& /*scene*/) {
    return true;
}

} // namespace engine::pack
