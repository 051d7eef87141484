// The settings store: the file on disk through load, get, set and clear, bad files, and writes that
// never leave a torn file.
#include "app/services/settings.h"
#include "app/services/store_file.h"
#include "tests/services/store_fixture.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_FALSE(fs::exists(store::temporaryFor(file())));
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

// Files that are not a JSON object of sensible depth load as empty settings, and the next set
// replaces them with valid JSON.
TEST_F(SettingsTest, AFileThatIsNotAnObjectLoadsAsEmptyAndIsReplacedAtTheNextSet) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "playerCoins = 0"},
        {"empty", ""},
        {"cut short", R"({"playerCoins": 0, "memory": {"lev)"},
        {"an array", "[1, 2, 3]"},
        {"a text", R"("playerCoins")"},
        {"a number", "12"},
        {"binary", std::string("\x00\xff\xfe{\x01\"\x80", 7)},
        {"bad UTF-8 in a key", "{\"\xc3\x28\": 1}"},
        {"a number too large", R"({"playerCoins": 1e400})"},
        {"nested too deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"two objects", R"({"a": 1} {"b": 2})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeText(dir.path() / "settings.json", c.text);
        ServiceRun run(dir.path());
        Settings settings(run.app());

        EXPECT_TRUE(settings.load()) << "the file could be opened";
        EXPECT_TRUE(settings.get("playerCoins").is_null());
        EXPECT_TRUE(settings.get("a").is_null());
        settings.set("device_token", "t");
        EXPECT_EQ(readText(dir.path() / "settings.json"), R"({"device_token":"t"})");
    }
}

TEST_F(SettingsTest, ALargeValidFileLoadsWhole) {
    Json big = Json::object();
    for (int i = 0; i < 40000; ++i)
        big["key" + std::to_string(i)] = std::string(100, 'x');
    writeText(file(), big.dump());
    ASSERT_GT(fs::file_size(file()), 4u << 20);
    ServiceRun run(docs.path());
    Settings settings(run.app());

    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.get("key39999"), std::string(100, 'x'));
    settings.set("playerCoins", 0);
    big["playerCoins"] = 0;
    EXPECT_EQ(Json::parse(readText(file())), big);
}

// A crash between writing the temporary file and renaming it leaves the old file as it was; the
// left-over temporary file is never read, and the next set replaces both.
TEST_F(SettingsTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFileIntact) {
    const std::string old = R"({"playerCoins":0,"memory":{"level":2}})";
    writeText(file(), old);
    std::string reason;
    ASSERT_TRUE(store::writeTemporary(file(), R"({"playerCoins":0,"memory":{"lev)", reason)) << reason;
    // ... and here the power went.

    ServiceRun run(docs.path());
    Settings settings(run.app());
    EXPECT_EQ(readText(file()), old);
    EXPECT_TRUE(settings.load());
    EXPECT_EQ(settings.get("memory"), Json::parse(R"({"level":2})"));

    settings.set("playerCoins", 5);
    EXPECT_EQ(readText(file()), R"({"memory":{"level":2},"playerCoins":5})");
    EXPECT_FALSE(fs::exists(store::temporaryFor(file())));
}

// When the new content cannot even be written, the old file stays whole and the value is kept in
// memory for the rest of the run.
TEST_F(SettingsTest, AWriteThatFailsKeepsTheOldFileAndTheValueInMemory) {
    const std::string old = R"({"playerCoins":0})";
    writeText(file(), old);
    fs::create_directory(store::temporaryFor(file())); // the temporary file cannot be made
    ServiceRun run(docs.path());
    Settings settings(run.app());
    settings.load();

    settings.set("device_token", "abc");
    EXPECT_EQ(readText(file()), old);
    EXPECT_EQ(settings.get("device_token"), "abc");
    EXPECT_EQ(run.messages("settings").back(), "Couldn't save settings: Is a directory\t");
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
