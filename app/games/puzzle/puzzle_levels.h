// The jigsaw puzzle's pictures per package: levels run from 1 to getPuzzlesCount(). The game
// selection draws the first level from this range.
#pragma once

namespace app {

constexpr int getPuzzlesCount() {
    return 5;
}

} // namespace app
