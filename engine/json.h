// SPDX-License-Identifier: GPL-3.0-or-later
// The one dynamic value type of the project: loose records (scene params, options, settings).
#pragma once
#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::json;
}
