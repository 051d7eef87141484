// SPDX-License-Identifier: GPL-3.0-or-later
// Colours as the renderer takes them: channels from 0 to 1.
#pragma once

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

} // namespace engine
