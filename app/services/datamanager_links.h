// SPDX-License-Identifier: GPL-3.0-or-later
// Where the sister app Skorvel is found, per language: its page in each platform's store and its
// web site. The data manager opens these addresses and no others.
#pragma once
#include <array>
#include <string_view>

namespace app::services {

struct SkorvelLinks {
    std::string_view language;
    std::string_view iosStore;
    std::string_view androidStore;
    std::string_view website;
};

inline constexpr std::array<SkorvelLinks, 5> kSkorvelLinks{{
    {"dk", "https://apps.apple.com/dk/app/skorvel/id1471100001",
     "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=da", "https://www.skorvel.dk/"},
    {"nl", "https://apps.apple.com/nl/app/skorvel/id1471100001",
     "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=nl", "https://www.skorvel.nl/"},
    {"no", "https://apps.apple.com/no/app/skorvel/id1471100001",
     "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=no", "https://www.skorvel.no/"},
    {"se", "https://apps.apple.com/se/app/skorvel/id1471100001",
     "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=sv", "https://www.skorvel.se/"},
    {"pl", "https://apps.apple.com/pl/app/skorvel/id1471100001",
     "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=pl", "https://www.skorvel.pl/"},
}};

// Languages without a page of their own get this one's store page (but no web site).
inline constexpr std::string_view kSkorvelFallbackLanguage = "dk";
// The sister app is not sold in English: nothing opens.
inline constexpr std::string_view kSkorvelNoStoreLanguage = "en";

} // namespace app::services
