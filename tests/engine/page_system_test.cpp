// SPDX-License-Identifier: GPL-3.0-or-later
// What the page tells the app of its system, and which addresses it opens.
#include "engine/web/browser/page_system.h"

#include <gtest/gtest.h>

using engine::web::openableAddress;
using engine::web::platformName;

TEST(PageSystem, ThePlatformIsNamedFromWhatTheBrowserSaysOfItself) {
    // No single value settles the name. Android and desktop Linux both report a Linux platform,
    // and the Chrome OS row has ten touch points yet stays Web, so touch counts only together with
    // a Mac. Empty strings fall back to Web.
    struct Case {
        const char* userAgent;
        const char* platform;
        int touchPoints;
        const char* name;
    } cases[] = {
        {"Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36",
         "Linux armv8l", 5, "Android"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148",
         "iPhone", 5, "iOS"},
        {"Mozilla/5.0 (iPad; CPU OS 12_5 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148", "iPad", 5,
         "iOS"},
        // An iPad since iPadOS 13 calls itself a Mac; only its touch screen tells.
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15",
         "MacIntel", 5, "iOS"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15",
         "MacIntel", 0, "Web"},
        {"Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36",
         "Linux x86_64", 10, "Web"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 HeadlessChrome/120.0 Safari/537.36",
         "Linux x86_64", 0, "Web"},
        {"", "", 0, "Web"},
    };
    // The two Mac rows print the same user agent when they fail; the expected name in the message
    // tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(platformName(c.userAgent, c.platform, c.touchPoints), c.name) << c.userAgent;
}

TEST(PageSystem, OnlyWebAddressesOpen) {
    // The scheme must be http or https in either case of letters, with something after it. An
    // address that starts with // has no scheme of its own and is refused, and a space or line
    // break refuses an address that would otherwise open.
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://apps.apple.com/app/id123", true},
        {"http://example.org/", true},
        {"HTTPS://play.google.com/store/apps/details?id=x", true},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"file:///etc/passwd", false},
        {"//example.org/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"", false},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(openableAddress(c.url), c.opens) << c.url;
}
