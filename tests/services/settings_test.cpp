// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the file on disk through load, get, set and clear, bad files (kept aside,
// never lost), things that are not files (never read), and writes that never leave a torn file nor
// write through a link.
#include "app/services/settings.h"
#include "app/services/store_file.h"
#include "tests/services/store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using app::services::Settings;
using engine::Json;
using store_testing::readText;
using store_testing::ServiceRun;
using store_testing::TempDir;
using store_testing::writeText;
namespace fs = std::filesystem;
namespace store = app::services::store;

using SettingsTest = store_testing::SettingsFileTest;

// The names in a folder, sorted: what a run leaves on disk.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary file of a write that was killed long ago.
void writeStale(const fs::path& file, const std::string& text) {
    writeText(file, text);
    fs::last_write_time(file,
                        fs::file_time_type::clock::now() - store::kStaleAfter - std::chrono::minutes(1));
}

fs::path leftOverName(const fs::path& file, const std::string& suffix) {
    fs::path name = file;
    name += ".tmp-" + suffix;
    return name;
}

const std::string kAside = "; it is kept aside as settings.json.bad at the next save";

TEST_F(SettingsTest, FirstRunLoadsNothingAndLeavesTheFileUnwrittenUntilTheFirstSet) {
    ServiceRun run(docs.path());
    Settings settings(run.app());
    EXPECT_TRUE(settings.get("playerCoins").is_null()) << "nothing before load";

    EXPECT_FALSE(settings.load());
    EXPECT_EQ(run.messages("settings"),
              std::vector<std::string>{"Coulnd't load settings: No such file or directory\t"});
    EXPECT_FALSE(fs::exists(file()));

    settings.set("playerCoins", 0);
    EXPECT_EQ(readText(file()), R"({"playerCoins":0})");
    EXPECT_EQ(namesIn(docs.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, LoadsWhatTheFileHoldsAndWritesOnlyOnSet) {
    const std::string text = R"({"playerCoins": 0, "memory": {"level": 2, "seen": [1, 2]}})";
    writeText(file(), text);
    ServiceRun run(docs.path());
    Settings settings(run.app());

    EXPECT_TRUE(settings.load());
    EXPECT_EQ(run.messages("settings"), (std::vector<std::string>{text + "\t", "Settings file loaded\t"}));
    Json memory = settings.get("memory");
    EXPECT_EQ(memory, Json::parse(R"({"level": 2, "seen": [1, 2]})"));

    memory["level"] = 3;
    EXPECT_EQ(readText(file()), text) << "a changed record reaches the file only through set";
    EXPECT_EQ(settings.get("memory")["level"], 2);

    settings.set("memory", memory);
    EXPECT_EQ(Json::parse(readText(file())),
              Json::parse(R"({"playerCoins": 0, "memory": {"level": 3, "seen": [1, 2]}})"));
}

TEST_F(SettingsTest, SetOfNothingRemovesTheKey) {
    writeText(file(), R"({"a": 1, "b": 2})");
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();
    settings.set("a", nullptr);
    EXPECT_EQ(readText(file()), R"({"b":2})");
}

// Files that are not a JSON object of sensible depth load as empty settings; the next set keeps
// the file, byte for byte, as settings.json.bad and writes valid JSON in its place. An empty file
// holds nothing to keep.
TEST_F(SettingsTest, AFileThatIsNotAnObjectLoadsAsEmptyAndIsKeptAsideAtTheNextSet) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "playerCoins = 0"},
        {"cut short", R"({"playerCoins": 0, "memory": {"lev)"},
        {"an array", "[1, 2, 3]"},
        {"a text", R"("playerCoins")"},
        {"a number", "12"},
        {"binary", std::string("\x00\xff\xfe{\x01\"\x80", 7)},
        {"bad UTF-8 in a key", "{\"\xc3\x28\": 1}"},
        {"a number too large", R"({"playerCoins": 1e400})"},
        {"nested too deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"two objects", R"({"a": 1} {"b": 2})"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeText(dir.path() / "settings.json", c.text);
        ServiceRun run(dir.path());
        Settings settings(run.app());

        EXPECT_TRUE(settings.load()) << "the file could be read";
        EXPECT_TRUE(settings.get("playerCoins").is_null());
        EXPECT_TRUE(settings.get("a").is_null());
        settings.set("device_token", "t");
        EXPECT_EQ(readText(dir.path() / "settings.json"), R"({"device_token":"t"})");

        const std::string size = std::to_string(c.text.size()) + " bytes)";
        if (c.text.empty()) {
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.json"});
            EXPECT_EQ(run.messages("settings"),
                      std::vector<std::string>{"Settings file is invalid (" + size + "\t"});
            continue;
        }
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"settings.json", "settings.json.bad"}));
        EXPECT_EQ(readText(dir.path() / "settings.json.bad"), c.text);
        EXPECT_EQ(run.messages("settings"),
                  (std::vector<std::string>{"Settings file is invalid (" + size + kAside + "\t",
                                            "Settings file kept aside as settings.json.bad\t"}));
        settings.set("playerCoins", 1);
        EXPECT_EQ(readText(dir.path() / "settings.json.bad"), c.text) << "kept aside once, not again";
    }
}

// What is not a regular file within the size limit is never read: a FIFO would block the start
// until a writer comes, a link to /dev/zero would grow until the memory runs out. Each loads as
// empty settings at once, and is kept aside, as it was, at the next set.
TEST_F(SettingsTest, WhatIsNotASmallRegularFileIsNotReadAndIsKeptAsideAtTheNextSet) {
    const std::string tooLarge = "Larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
        std::function<void(const fs::path&)> checkAside;
    } cases[] = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "Not a regular file",
         [](const fs::path& b) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(b))); }},
        {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "Not a regular file", [](const fs::path& b) { EXPECT_EQ(fs::read_symlink(b), "/dev/zero"); }},
        {"a folder", [](const fs::path& f) { writeText(f / "inside", "kept"); }, "Not a regular file",
         [](const fs::path& b) { EXPECT_EQ(readText(b / "inside"), "kept"); }},
        {"one byte too large",
         [](const fs::path& f) {
             writeText(f, "{\"a\":\"" + std::string(Settings::kMaxFileBytes - 7, 'x') + "\"}");
         },
         tooLarge, [](const fs::path& b) { EXPECT_EQ(fs::file_size(b), Settings::kMaxFileBytes + 1); }},
        {"a link to itself", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
         "Too many levels of symbolic links",
         [](const fs::path& b) { EXPECT_EQ(fs::read_symlink(b), "settings.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path settingsFile = dir.path() / "settings.json";
        c.make(settingsFile);
        ServiceRun run(dir.path());
        Settings settings(run.app());

        EXPECT_FALSE(settings.load());
        EXPECT_TRUE(settings.get("a").is_null());
        settings.set("device_token", "t");
        EXPECT_EQ(readText(settingsFile), R"({"device_token":"t"})");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"settings.json", "settings.json.bad"}));
        c.checkAside(dir.path() / "settings.json.bad");
        EXPECT_EQ(run.messages("settings"),
                  (std::vector<std::string>{"Coulnd't load settings: " + c.reason + kAside + "\t",
                                            "Settings file kept aside as settings.json.bad\t"}));
    }
}

// Each bad file is kept under a name of its own, the newest as settings.json.bad, a bounded few:
// the oldest goes when one more comes.
TEST_F(SettingsTest, EachBadFileIsKeptUnderItsOwnNameAndOnlyTheLastFewAreKept) {
    const auto aside = store::keptAsideFor(file());
    ASSERT_EQ(aside.size(), std::size_t(store::kKeptAside));
    const int badFiles = store::kKeptAside + 2;
    for (int i = 0; i < badFiles; ++i) {
        writeText(file(), "bad file " + std::to_string(i));
        ServiceRun run(docs.path());
        Settings settings(run.app());
        settings.load();
        settings.set("playerCoins", i);
        EXPECT_EQ(readText(file()), "{\"playerCoins\":" + std::to_string(i) + "}");
    }
    for (int age = 0; age < store::kKeptAside; ++age)
        EXPECT_EQ(readText(aside[std::size_t(age)]), "bad file " + std::to_string(badFiles - 1 - age));
    EXPECT_EQ(namesIn(docs.path()).size(), std::size_t(1 + store::kKeptAside));
}

// A NUL byte ends the text for the parser: what comes before it is taken, and the whole file,
// with what follows the NUL, is kept aside at the next set.
TEST_F(SettingsTest, AFileWithANulByteIsKeptAsideWhole) {
    const std::string text = std::string(R"({"playerCoins":4})") + '\0' + R"({"memory":{"level":2}})";
    writeText(file(), text);
    ServiceRun run(docs.path());
    Settings settings(run.app());
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.get("playerCoins"), 4);
    settings.set("device_token", "t");
    EXPECT_EQ(readText(store::keptAsideFor(file()).front()), text);
    EXPECT_EQ(readText(file()), R"({"device_token":"t","playerCoins":4})");
    EXPECT_EQ(run.messages("settings").at(1), "Settings file loaded up to a NUL byte at 17" + kAside + "\t");
}

// When the bad file cannot be kept aside, it is not replaced either: the value waits in memory.
TEST_F(SettingsTest, ABadFileThatCannotBeKeptAsideIsNotOverwritten) {
    writeText(store::keptAsideFor(file()).front() / "inside", "a folder in the way");
    writeText(file(), "not JSON");
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();

    settings.set("playerCoins", 3);
    EXPECT_EQ(readText(file()), "not JSON");
    EXPECT_EQ(settings.get("playerCoins"), 3);
    EXPECT_EQ(namesIn(docs.path()), (std::vector<std::string>{"settings.json", "settings.json.bad"}));
    EXPECT_EQ(run.messages("settings").back(),
              "Couldn't save settings: Couldn't keep the old file aside: Is a directory\t");
}

// The log shows the start of a long file and its size, never the whole of it.
TEST_F(SettingsTest, ALongFileIsLoggedInABoundedLine) {
    const std::string valid = "{\"a\":\"" + std::string(Settings::kMaxFileBytes - 100, 'x') + "\"}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"valid", valid},
        {"invalid", valid.substr(0, valid.size() - 1)},
        {"too large", valid + std::string(200, ' ')},
        {"valid, cut inside a character", "{\"a\":\"" + std::string(193, 'x') + "\xc3\xa6\xc3\xa6\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeText(dir.path() / "settings.json", c.text);
        ServiceRun run(dir.path());
        Settings settings(run.app());
        settings.load();
        for (const auto& m : run.messages("settings"))
            EXPECT_LE(m.size(), 300u) << m.substr(0, 100);
    }

    TempDir dir;
    writeText(dir.path() / "settings.json", cases[3].text);
    ServiceRun run(dir.path());
    Settings settings(run.app());
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(run.messages("settings").front(), "{\"a\":\"" + std::string(193, 'x') + "... (" +
                                                    std::to_string(cases[3].text.size()) + " bytes)\t")
        << "cut before the character it would split";
}

TEST_F(SettingsTest, AValidFileUpToTheLimitLoadsWhole) {
    Json big = Json::object();
    for (int i = 0; i < 9000; ++i)
        big["key" + std::to_string(i)] = std::string(100, 'x');
    writeText(file(), big.dump());
    ASSERT_GT(fs::file_size(file()), Settings::kMaxFileBytes * 9 / 10);
    ASSERT_LE(fs::file_size(file()), Settings::kMaxFileBytes);
    ServiceRun run(docs.path());
    Settings settings(run.app());

    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.get("key8999"), std::string(100, 'x'));
    settings.set("playerCoins", 0);
    big["playerCoins"] = 0;
    EXPECT_EQ(Json::parse(readText(file())), big);
    EXPECT_EQ(namesIn(docs.path()), std::vector<std::string>{"settings.json"});
}

// A crash between writing the temporary file and renaming it leaves the old file as it was; the
// left-over temporary file is never read, and the next set replaces the old file and removes it.
TEST_F(SettingsTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFileIntact) {
    const std::string old = R"({"playerCoins":0,"memory":{"level":2}})";
    writeText(file(), old);
    std::string reason;
    ASSERT_TRUE(store::writeTemporary(file(), R"({"playerCoins":0,"memory":{"lev)", reason)) << reason;
    ASSERT_TRUE(store::writeTemporary(file(), R"({"playerCoins":0,"mem)", reason)) << reason;
    // ... and here the power went, twice, some time ago.
    for (const auto& entry : fs::directory_iterator(docs.path()))
        if (store::isTemporaryFor(entry.path(), file())) writeStale(entry.path(), readText(entry.path()));

    ServiceRun run(docs.path());
    Settings settings(run.app());
    EXPECT_EQ(readText(file()), old);
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.get("memory"), Json::parse(R"({"level":2})"));

    settings.set("playerCoins", 5);
    EXPECT_EQ(readText(file()), R"({"memory":{"level":2},"playerCoins":5})");
    EXPECT_EQ(namesIn(docs.path()), std::vector<std::string>{"settings.json"});
}

// Whatever lies at the temporary file's names is never written through nor followed: a link
// there to another file leaves that file as it was.
TEST_F(SettingsTest, TheTemporaryFileIsNeverWrittenThroughWhatLiesAtItsName) {
    TempDir elsewhere;
    const fs::path victim = elsewhere.path() / "victim";
    const fs::path absent = elsewhere.path() / "absent";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a link to a file", [&](const fs::path& p) { fs::create_symlink(victim, p); }},
        {"a link to nothing yet", [&](const fs::path& p) { fs::create_symlink(absent, p); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a left-over file", [](const fs::path& p) { writeStale(p, R"({"left":)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(victim, "someone else's file");
        TempDir dir;
        const fs::path settingsFile = dir.path() / "settings.json";
        writeText(settingsFile, R"({"playerCoins":0})");
        fs::path oldName = settingsFile;
        oldName += ".tmp";
        c.make(oldName);
        for (int i = 0; i < 8; ++i) // names that earlier writes used, all taken
            c.make(leftOverName(settingsFile, std::to_string(i)));
        ServiceRun run(dir.path());
        Settings settings(run.app());
        settings.load();

        settings.set("playerCoins", 2);
        EXPECT_EQ(readText(settingsFile), R"({"playerCoins":2})");
        EXPECT_EQ(readText(victim), "someone else's file");
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent)));
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"settings.json", "settings.json.tmp"}))
            << "what earlier writes left at the temporary names is removed";
    }
}

// When the new content cannot even be written (here: files may not grow past a few bytes), the
// old file stays whole and the value is kept in memory; the next change tries again, with it.
TEST_F(SettingsTest, AWriteThatFailsKeepsTheOldFileAndIsTriedAgainAtTheNextChange) {
    const std::string old = R"({"playerCoins":0})";
    writeText(file(), old);
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();

    rlimit usual{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &usual), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a signal
    rlimit tiny = usual;
    tiny.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    settings.set("device_token", "abc");
    ::setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(readText(file()), old);
    EXPECT_EQ(settings.get("device_token"), "abc");
    EXPECT_EQ(run.messages("settings").back(), "Couldn't save settings: File too large\t");
    EXPECT_EQ(namesIn(docs.path()), std::vector<std::string>{"settings.json"}) << "nothing left behind";

    settings.set("playerCoins", 1);
    EXPECT_EQ(readText(file()), R"({"device_token":"abc","playerCoins":1})");
}

// Saves killed after writing their temporary file never stand in the way of later saves: each
// save takes a name of its own. What they left is removed once it is stale; a temporary file young
// enough to be another save under way is left to it.
TEST_F(SettingsTest, SavesInterruptedAgainAndAgainNeverBlockTheNextSave) {
    writeText(file(), R"({"playerCoins":0})");
    std::string reason;
    for (int i = 0; i < 20; ++i) // twenty starts killed during a save
        ASSERT_TRUE(store::writeTemporary(file(), R"({"playerCoins":)", reason)) << reason;
    for (int i = 0; i < 8; ++i) // and the names older versions used
        writeText(leftOverName(file(), std::to_string(i)), R"({"play)");
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();

    settings.set("playerCoins", 1);
    EXPECT_EQ(readText(file()), R"({"playerCoins":1})");
    EXPECT_EQ(namesIn(docs.path()).size(), 1u + 20 + 8) << "young: perhaps another save under way";

    const fs::path underWay = leftOverName(file(), "underway");
    for (const auto& name : namesIn(docs.path()))
        if (name != "settings.json") writeStale(docs.path() / name, "{");
    writeText(underWay, "{");
    settings.set("playerCoins", 2);
    EXPECT_EQ(readText(file()), R"({"playerCoins":2})");
    EXPECT_EQ(namesIn(docs.path()),
              (std::vector<std::string>{"settings.json", underWay.filename().string()}));
}

TEST_F(SettingsTest, ClearDeletesTheFileAndKeepsMemoryForTheNextSet) {
    writeText(file(), R"({"playerCoins":0,"device_token":"abc"})");
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();
    run.clearTrace();

    settings.clear();
    EXPECT_FALSE(fs::exists(file()));
    settings.clear();
    EXPECT_EQ(
        run.messages("settings"),
        (std::vector<std::string>{"(Clear) Settings file removed\t",
                                  "(Clear) Settings file does not exist\tNo such file or directory\t"}));
    EXPECT_EQ(settings.get("device_token"), "abc");

    settings.set("playerCoins", 1);
    EXPECT_EQ(Json::parse(readText(file())), Json::parse(R"({"playerCoins":1,"device_token":"abc"})"));
}

TEST_F(SettingsTest, TheDocumentsFolderIsMadeByTheFirstSet) {
    const fs::path nested = docs.path() / "not" / "yet";
    ServiceRun run(nested);
    Settings settings(run.app());
    settings.load();
    settings.set("playerCoins", 0);
    EXPECT_EQ(readText(nested / "settings.json"), R"({"playerCoins":0})");
}

} // namespace
