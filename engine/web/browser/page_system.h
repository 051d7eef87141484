// SPDX-License-Identifier: GPL-3.0-or-later
// What the page learns of the system it runs on, and what it lets the app open: plain text in,
// so that it can be tested without a browser.
#pragma once
#include <string>
#include <string_view>

namespace engine::web {

// The platform's name as the app hears it, from what the browser says of itself: "Android",
// "iOS" (an iPad that calls itself a Mac too: no Mac has a touch screen), else "Web".
std::string platformName(std::string_view userAgent, std::string_view platform, int maxTouchPoints);
// Whether an address may be opened in a new tab: http and https only, so that no address the
// app is handed can run script in the page or reach the device's files.
bool openableAddress(std::string_view url);

} // namespace engine::web
