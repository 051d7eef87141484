// SPDX-License-Identifier: GPL-3.0-or-later
// The logger: the prefix rules, the message rules, and where each line goes.
#include "app/frame/logger.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using app::LogOrigin;

// The line number is right-aligned to three characters, so 5 becomes "  5" and 42 becomes " 42",
// while 120 and 1234 get no blanks.
TEST(Logger, PrefixIsTheModuleLabelAndTheFunctionsFirstLine) {
    struct Case {
        const char* file;
        int line;
        const char* prefix;
    } cases[] = {
        {"app/frame/main.cpp", 5, "main:\t\t  5"}, // 5 characters with the colon: extra tab
        {"/src/app/services/datamanager.cpp", 120, "datamanager:\t120"}, // 12: none
        {"app/hud/buttons.cpp", 42, "buttons:\t 42"},                    // exactly 8: none
        {"app/menu/splash.cpp", 42, "splash:\t\t 42"},                   // 7: extra tab
        {"lib/com/pelko/data/settings.lua.bak", 7, "settings:\t  7"},    // up to the first "."
        {"home.cpp", 1234, "home:\t\t1234"}, // no folder; long numbers as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::logPrefix(LogOrigin{c.file, c.line}), c.prefix) << c.file;
}

// With a third field the label comes from it and not from the path. "main:" is 5 characters and
// takes two tabs, "start_up:" is 9 and takes one.
TEST(Logger, ADeclaredModuleNameStandsForTheFilesBaseName) {
    EXPECT_EQ(app::logPrefix(LogOrigin{"app/startup/start_up.cpp", 5, "main"}), "main:\t\t  5");
    EXPECT_EQ(app::logPrefix(LogOrigin{"app/startup/start_up.cpp", 5}), "start_up:\t  5");
}

// An empty string still counts as a value: {""} adds its own tab after the prefix's. Only nullopt
// ends the message, and what follows it is dropped.
TEST(Logger, EachValueIsFollowedByATabAndTheFirstAbsentOneEndsTheMessage) {
    const LogOrigin main{"app/frame/main.cpp", 5};
    using V = std::vector<std::optional<std::string>>;
    struct Case {
        V values;
        const char* line;
    } cases[] = {
        {{"a", "1"}, "main:\t\t  5\ta\t1\t"},
        {{}, "main:\t\t  5\t"},
        {{"a", std::nullopt, "b"}, "main:\t\t  5\ta\t"},
        {{std::nullopt, "x"}, "main:\t\t  5\t"},
        {{""}, "main:\t\t  5\t\t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::logLine(main, c.values), c.line);
}

// A null Json, an empty optional and a null pointer all give no text, which is how a value comes
// to end a message.
TEST(Logger, ValuesAreWrittenAsText) {
    EXPECT_EQ(app::logText(3), "3");
    EXPECT_EQ(app::logText(2.5), "2.5");
    EXPECT_EQ(app::logText(3.0), "3");
    EXPECT_EQ(app::logText(true), "true");
    EXPECT_EQ(app::logText(std::string("x")), "x");
    EXPECT_EQ(app::logText(engine::Json("dk")), "dk");
    EXPECT_EQ(app::logText(engine::Json{{"level", 3}}), "{\"level\":3}");
    EXPECT_EQ(app::logText(std::optional<int>(4)), "4");
    EXPECT_FALSE(app::logText(std::optional<int>()));
    EXPECT_FALSE(app::logText(engine::Json()));
    EXPECT_FALSE(app::logText(nullptr));
    EXPECT_FALSE(app::logText(static_cast<const char*>(nullptr)));
}

namespace {
// The constant holds the line of the signature right below it, so nothing, not even a comment, may
// come between the two.
const int kLogsLine = __LINE__ + 1;
void logs(app::App& app, std::optional<int> second) {
    LOG_FUNCTION;
    PRINT(app, "a", second, "never absent");
    PRINT(app);
}

// Must also stay directly above its function. The signature fills two lines, hence the 2 given to
// the macro below; rewrapping it changes that number.
const int kWrappedLine = __LINE__ + 1;
void logsFromAWrappedSignature(app::App& app, int aParameterWithALongName,
                               int anotherParameterWithALongName) {
    LOG_FUNCTION_LINES(2);
    PRINT(app, aParameterWithALongName + anotherParameterWithALongName);
}

std::string lineOf(int n) {
    return (n < 100 ? " " : "") + std::to_string(n);
}
} // namespace

TEST(Logger, PrintWritesTheCallersPrefixToTheTraceAndStandardOutput) {
    app_testing::AppRun run;
    run.clearTrace();
    const std::string prefix = "logger_test:\t" + lineOf(kLogsLine) + "\t";

    testing::internal::CaptureStdout();
    logs(run.app(), 1);
    logs(run.app(), std::nullopt);
    logsFromAWrappedSignature(run.app(), 1, 2);
    const std::string out = testing::internal::GetCapturedStdout();

    // Each call of logs() gives two lines: the values, then a bare prefix from the empty PRINT.
    // With nullopt the first stops after "a".
    const std::vector<std::string> expected = {prefix + "a\t1\tnever absent\t", prefix, prefix + "a\t",
                                               prefix, "logger_test:\t" + lineOf(kWrappedLine) + "\t3\t"};
    EXPECT_EQ(run.logs(), expected);
    std::string joined;
    for (const auto& l : expected)
        joined += l + "\n";
    EXPECT_EQ(out, joined);
}
