// SPDX-License-Identifier: GPL-3.0-or-later
// The data manager: its set-up over the settings file, game data and the device token, and the way out to the
// sister app behind the parental gate.
#include "app/services/datamanager.h"
#include "tests/services/store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using app::services::DataManager;
using engine::Json;
using store_testing::readText;
using store_testing::ServiceRun;
using store_testing::writeText;
namespace fs = std::filesystem;

// The HUD's gate, answered by the test.
class FakeGate : public app::services::ParentalGate {
public:
    // Only stores the two callbacks and calls neither, so the test decides when the gate answers
    // and how. A second opening replaces the callbacks of the first.
    void showParentalGate(std::function<void()> onSuccess, std::function<void()> onCancel) override {
        ++openings;
        success = std::move(onSuccess);
        cancel = std::move(onCancel);
    }
    int openings = 0;
    std::function<void()> success, cancel;
};

using DataManagerTest = store_testing::SettingsFileTest;

// Building the DataManager is enough to create the file; the test calls nothing else on it.
TEST_F(DataManagerTest, FirstRunWritesExactlyPlayerCoinsZero) {
    ServiceRun run(docs.path());
    DataManager data(run.app());
    // Compared as raw text, so an additional key or different spacing would fail as well.
    EXPECT_EQ(readText(file()), R"({"playerCoins":0})");
    const auto logs = run.messages("datamanager");
    // front() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.front(), "init settings...\t");
}

TEST_F(DataManagerTest, AFileWithCoinsIsLeftAsItWas) {
    // The irregular spacing is deliberate: a rewrite from parsed data would lose it, even with the
    // same values.
    const std::string text = R"({ "playerCoins": 12, "memory": {"level": 2} })";
    writeText(file(), text);
    ServiceRun run(docs.path());
    DataManager data(run.app());
    EXPECT_EQ(readText(file()), text);
    EXPECT_EQ(data.getModuleData("memory"), Json::parse(R"({"level": 2})"));
}

// Known keys holding the wrong kind of value read as absent; the coins are repaired at once.
TEST_F(DataManagerTest, KnownKeysOfTheWrongTypeReadAsAbsent) {
    // Each key has a wrong kind of its own: text for the number, a number for the text, and a list
    // and a text for the two game records.
    writeText(file(), R"({"playerCoins": "many", "device_token": 5, "memory": [1, 2], "puzzle": "x"})");
    ServiceRun run(docs.path());
    DataManager data(run.app());

    EXPECT_EQ(Json::parse(readText(file()))["playerCoins"], 0);
    EXPECT_EQ(data.getDeviceToken(), std::nullopt);
    // A game record of the wrong kind reads as an empty object, the same as one that was never
    // stored, while the token above reads as nullopt.
    EXPECT_EQ(data.getModuleData("memory"), Json::object());
    EXPECT_EQ(data.getModuleData("puzzle"), Json::object());
}

TEST_F(DataManagerTest, GameDataAndTheTokenLastFromOneRunToTheNext) {
    {
        // The inner block ends the first run before the second starts, so the later values can
        // only have come from the file.
        ServiceRun run(docs.path());
        DataManager data(run.app());
        // Read after set-up has already written the coins, so any difference below would come from
        // getModuleData.
        const std::string before = readText(file());
        EXPECT_EQ(data.getModuleData("memory"), Json::object());
        EXPECT_EQ(readText(file()), before) << "an empty record is not stored";
        EXPECT_EQ(data.getDeviceToken(), std::nullopt);

        data.setModuleData("shapes", {{"levelIndex", 3}});
        data.setDeviceToken("token-1");
        // Both sides are parsed, so the order of the keys in the file does not matter.
        EXPECT_EQ(Json::parse(readText(file())),
                  Json::parse(R"({"playerCoins":0,"shapes":{"levelIndex":3},"device_token":"token-1"})"));
    }
    ServiceRun next(docs.path());
    DataManager data(next.app());
    EXPECT_EQ(data.getModuleData("shapes"), Json::parse(R"({"levelIndex":3})"));
    EXPECT_EQ(data.getDeviceToken(), "token-1");
}

TEST_F(DataManagerTest, ThePackages) {
    // Compared as lists, so the order of the packages counts as well as their names.
    EXPECT_EQ(std::vector<std::string_view>(DataManager::packages.begin(), DataManager::packages.end()),
              (std::vector<std::string_view>{"bear", "forest", "spider", "star"}));
}

// [SECTION] The sister app

struct GateCase {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* what;
    bool website;
    std::string platform, language;
    bool passed;
    // nullopt means that no address may be opened, even when the gate was passed.
    std::optional<std::string> url;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GateCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.what;
}

class DataManagerSkorvelTest : public DataManagerTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DataManagerSkorvelTest, OpensOnlyTheAddressOfTheTableAndAlwaysCallsBack) {
    const GateCase& c = GetParam();
    ServiceRun run(docs.path());
    DataManager data(run.app());
    FakeGate gate;
    // The manager is given a function that returns the gate, not the gate itself, so the answer
    // can change or become null later.
    data.setParentalGate([&gate] { return &gate; });
    run.app().pelko().PLATFORM = c.platform;
    run.app().pelko().LANGUAGE = c.language;
    // Drops the messages of the set-up, so the log can be compared whole at the end.
    run.clearTrace();

    int calls = 0;
    if (c.website)
        data.openSkorvelWebsite([&calls] { ++calls; });
    else
        data.openSkorvelPageInAppStore([&calls] { ++calls; });
    // Must stop the test on failure: without an opening the stored callbacks are empty, and
    // calling one throws.
    ASSERT_EQ(gate.openings, 1);
    EXPECT_EQ(calls, 0) << "the gate answers later, from touches";
    EXPECT_TRUE(run.urls().empty());

    (c.passed ? gate.success : gate.cancel)();
    // Exactly one call, whether the gate was passed or cancelled and whether or not an address
    // opened.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run.urls(), c.url ? std::vector<std::string>{*c.url} : std::vector<std::string>{});
    // Only the store page logs a success.
    const std::vector<std::string> logs = !c.passed
                                              ? std::vector<std::string>{"CANCELLED!!!!!!!!!!!!!!!!!!\t"}
                                          : c.website ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"SUCEEDED!!!!!!!!!!!!!\t"};
    // Success here means that the gate was passed, not that a page opened: store_in_English
    // expects the success line together with no address.
    EXPECT_EQ(run.messages("datamanager"), logs);
}

// The store address depends on both platform and language. On Android the Danish page also serves
// a language without an entry of its own, as the "fi" case shows, whereas "en" opens nothing.
const std::string kIosDk = "https://apps.apple.com/dk/app/skorvel/id1471100001";
const std::string kIosPl = "https://apps.apple.com/pl/app/skorvel/id1471100001";
const std::string kAndroidDk = "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=da";
const std::string kAndroidSe = "https://play.google.com/store/apps/details?id=com.pelko.skorvel&hl=sv";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Gate, DataManagerSkorvelTest, ::testing::Values(
    GateCase{"store_ios_dk",           false, "ios",     "dk", true,  kIosDk},
    GateCase{"store_android_se",       false, "android", "se", true,  kAndroidSe},
    GateCase{"store_ios_pl",           false, "ios",     "pl", true,  kIosPl},
    GateCase{"store_in_English",       false, "ios",     "en", true,  std::nullopt},
    GateCase{"store_other_language",   false, "android", "fi", true,  kAndroidDk},
    GateCase{"store_cancelled",        false, "ios",     "no", false, std::nullopt},
    GateCase{"website_nl",             true,  "ios",     "nl", true,  "https://www.skorvel.nl/"},
    GateCase{"website_in_English",     true,  "android", "en", true,  std::nullopt},
    GateCase{"website_other_language", true,  "android", "fi", true,  std::nullopt},
    GateCase{"website_cancelled",      true,  "ios",     "dk", false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

TEST_F(DataManagerTest, WithoutAGateNothingOpensAndTheCallbackStillRuns) {
    ServiceRun run(docs.path());
    DataManager data(run.app());
    run.app().pelko().PLATFORM = "ios";
    int calls = 0;
    // No gate function has been set at this point; the next call covers a function that is set but
    // returns null.
    data.openSkorvelPageInAppStore([&calls] { ++calls; });
    data.setParentalGate([]() -> app::services::ParentalGate* { return nullptr; }); // the HUD has gone
    data.openSkorvelWebsite([&calls] { ++calls; });
    // One call from each of the two attempts.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(run.urls().empty());
}

TEST_F(DataManagerTest, AGateAnsweringAfterTheDataManagerIsGoneDoesNothing) {
    ServiceRun run(docs.path());
    // The gate and the counter are declared outside the block because the stored callbacks are
    // used after the manager has been destroyed.
    FakeGate gate;
    int calls = 0;
    {
        DataManager data(run.app());
        data.setParentalGate([&gate] { return &gate; });
        run.app().pelko().PLATFORM = "ios";
        data.openSkorvelPageInAppStore([&calls] { ++calls; });
    }
    run.clearTrace();
    // The gate still holds the callback it was given, which must notice that its manager is gone.
    // Unlike a cancel, this does not run the caller's callback either, so the count stays at 0.
    gate.success();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(run.urls().empty());
    EXPECT_TRUE(run.messages("datamanager").empty());
}

} // namespace
