// SPDX-License-Identifier: GPL-3.0-or-later
// The app's launcher icon for the desktop: the dolphin of the HUD on an underwater tile, drawn in
// points on one 100 x 100 design, at every size the hicolor icon theme is given.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

// Pixel sizes, smallest first: 48 (the launcher's list) to 512 (the software centre); 192 and 512
// are also the web app's, as a browser asks for them to install it.
const std::vector<int>& iconSizes();

// Writes <outDir>/<n>x<n>/apps/<name>.png for every size; throws when a file cannot be written.
void makeIcons(const std::string& outDir, const std::string& name);

} // namespace assetgen
