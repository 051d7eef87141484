// SPDX-License-Identifier: GPL-3.0-or-later
// The portable number reader reads exactly what std::from_chars reads, where the library has it:
// the same texts accepted and refused, the same values to the last bit.
#include "engine/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine {
namespace {

// The whole text as from_chars reads it; nothing when it stops early or fails.
std::optional<double> fromChars(const std::string& text) {
    double v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

TEST(Decimal, ReadsWhatFromCharsReads) {
    // Texts between bars; the first is the empty text.
    const std::string table = "|"
                              "0|-0|7|-7|12.5|-0.25|1.|.5|-.5|00012|1e3|1E-3|2.5e+2|1e308|"
                              "1e309|-1e309|1e-320|1e-400|4.9406564584124654e-324|0.1|"
                              "123456789012345678901234567890|3.14159265358979323846264338327950288|inf|-INF|"
                              "Infinity|infinit|nan|NaN|nan(123)|nan(abc_9)|nan(|nan()|nan(a-b)|-|.|-.|"
                              "+1| 1|1 |1e|1e+|e5|0x10|1,5|1.2.3|--1|1e5.5|١";
    std::vector<std::string> texts;
    for (std::size_t from = 0, bar; from <= table.size(); from = bar + 1) {
        bar = std::min(table.find('|', from), table.size());
        texts.push_back(table.substr(from, bar - from));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<double> expected = fromChars(text);
        double got = 0;
        ASSERT_EQ(parseDecimal(text, got), expected.has_value());
        if (!expected) continue;
        if (std::isnan(*expected)) {
            EXPECT_TRUE(std::isnan(got));
            EXPECT_EQ(std::signbit(got), std::signbit(*expected));
        } else {
            EXPECT_EQ(std::memcmp(&got, &*expected, sizeof got), 0) << got << " against " << *expected;
        }
    }
}

} // namespace
} // namespace engine
