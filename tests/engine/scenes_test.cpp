// SPDX-License-Identifier: GPL-3.0-or-later
// The scene manager: event order, recycling, changes started from inside a scene's handlers,
// changes that wait for their scene's files.
#include "engine/errors.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

using namespace engine;
using testing_support::SimRuntime;

namespace {

class Recording : public Scene {
public:
    Recording(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
    ~Recording() override { log_.push_back(tag_ + " freed"); }
    void create(const Json& params) override { log_.push_back(tag_ + " create " + params.dump()); }
    void show(Phase p) override { log_.push_back(tag_ + (p == Phase::Will ? " show will" : " show did")); }
    void hide(Phase p) override { log_.push_back(tag_ + (p == Phase::Will ? " hide will" : " hide did")); }
    void destroy() override { log_.push_back(tag_ + " destroy"); }

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

} // namespace

TEST(Scenes, ChangingFromAToBRunsTheEventsInOrder) {
    std::vector<std::string> log; // outlives the runtime, which frees the scenes last
    SimRuntime sim;
    sim->scenes().registerScene("a", [&] { return std::make_unique<Recording>("A", log); });
    sim->scenes().registerScene("b", [&] { return std::make_unique<Recording>("B", log); });
    sim->scenes().setRecycleOnSceneChange(true);
    sim->scenes().gotoScene("a");
    log.clear();
    SceneOptions o;
    o.params = {{"level", 3}};
    sim->scenes().gotoScene("b", o);
    EXPECT_EQ(log, (std::vector<std::string>{"B create {\"level\":3}", "A hide will", "B show will",
                                             "A hide did", "B show did", "A destroy"}));
    sim->step(); // the left scene's object is freed when the frame ends
    EXPECT_EQ(log.back(), "A freed");
    EXPECT_EQ(sim->scenes().currentName(), "b");
    EXPECT_EQ(sim->sceneLayer().numChildren(), 1);
    auto scenes = sim.trace("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "b");
}

TEST(Scenes, WithoutRecyclingALeftSceneIsKeptUntilRemoved) {
    std::vector<std::string> log; // outlives the runtime, which frees the scenes last
    SimRuntime sim;
    sim->scenes().registerScene("a", [&] { return std::make_unique<Recording>("A", log); });
    sim->scenes().registerScene("b", [&] { return std::make_unique<Recording>("B", log); });
    sim->scenes().gotoScene("a");
    sim->scenes().gotoScene("b");
    EXPECT_TRUE(sim->scenes().loaded("a"));
    EXPECT_EQ(sim->scenes().previousName(), "a");
    sim->scenes().removeHidden();
    EXPECT_FALSE(sim->scenes().loaded("a"));
    log.clear();
    sim->scenes().gotoScene("a"); // a fresh instance
    EXPECT_EQ(log.front(), "A create {}");
    EXPECT_THROW(sim->scenes().gotoScene("nowhere"), ProgrammingError);

    // An app that goes before its runtime takes its factories with it.
    sim->scenes().clear();
    EXPECT_FALSE(sim->scenes().hasScene("a"));
    EXPECT_EQ(log.back(), "A freed");
}

namespace {
// A scene whose button leaves it from inside its own touch handler.
class Leaving : public Scene {
public:
    Leaving(Runtime& rt, int& touches) : rt_(rt), touches_(touches) {}
    void create(const Json&) override {
        auto r = rt_.newRect(240, 160, 480, 320, &view());
        r->addTouchListener([this](TouchEvent&) {
            rt_.scenes().gotoScene("other");
            ++touches_; // still safe: the scene object lives until the frame ends
            return true;
        });
    }

private:
    Runtime& rt_;
    int& touches_;
};
} // namespace

TEST(Scenes, AHandlerMayLeaveItsOwnScene) {
    int touches = 0;
    std::vector<std::string> log;
    SimRuntime sim;
    sim->scenes().setRecycleOnSceneChange(true);
    sim->scenes().registerScene("leaving", [&] { return std::make_unique<Leaving>(sim.rt(), touches); });
    sim->scenes().registerScene("other", [&] { return std::make_unique<Recording>("O", log); });
    sim->scenes().gotoScene("leaving");
    sim.tap(240, 160);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(sim->scenes().currentName(), "other");
}

namespace {
// A runtime with scenes "a", "b" and "c", whose files are in when the test says so.
struct WaitingForFiles {
    std::vector<std::string> log; // outlives the runtime, which frees the scenes last
    std::set<std::string> arrived{"a", "c"};
    SimRuntime sim;

    WaitingForFiles() {
        for (const char* name : {"a", "b", "c"})
            sim->scenes().registerScene(name, [this, name] {
                return std::make_unique<Recording>(std::string(1, char(std::toupper(*name))), log);
            });
        sim->scenes().setRecycleOnSceneChange(true);
        sim->scenes().setReadiness([this](const std::string& scene) { return arrived.contains(scene); });
        sim->scenes().gotoScene("a");
        log.clear();
    }
    std::vector<std::string> scenesShown() {
        std::vector<std::string> names;
        for (const auto& line : sim.trace("scene"))
            names.push_back(line["name"]);
        return names;
    }
};
} // namespace

TEST(Scenes, AChangeWaitsForItsSceneFilesWithTheScreenAsItWas) {
    WaitingForFiles w;
    SceneOptions o;
    o.params = {{"level", 2}};
    w.sim->scenes().gotoScene("b", o);
    for (int frame = 0; frame < 10; ++frame)
        w.sim->step();
    EXPECT_TRUE(w.log.empty()); // nothing built, nothing left
    EXPECT_EQ(w.sim->scenes().currentName(), "a");
    EXPECT_EQ(w.sim->scenes().waitingFor(), "b");

    w.arrived.insert("b");
    w.sim->step(); // the next frame makes the change, with the options it was asked with
    EXPECT_EQ(w.log, (std::vector<std::string>{"B create {\"level\":2}", "A hide will", "B show will",
                                               "A hide did", "B show did", "A destroy", "A freed"}));
    EXPECT_EQ(w.sim->scenes().waitingFor(), "");
    w.sim->step();
    EXPECT_EQ(w.scenesShown(), (std::vector<std::string>{"a", "b"}));
}

TEST(Scenes, ALaterChangeTakesThePlaceOfAWaitingOne) {
    struct Case {
        const char* then; // asked for while "b" waits
        const char* shown;
    };
    for (const Case& c : {Case{"c", "c"}, Case{"a", "a"}}) {
        SCOPED_TRACE(c.then);
        WaitingForFiles w;
        w.sim->scenes().gotoScene("b");
        w.sim->step();
        w.sim->scenes().gotoScene(c.then);
        w.arrived.insert("b");
        for (int frame = 0; frame < 3; ++frame)
            w.sim->step();
        EXPECT_EQ(w.sim->scenes().currentName(), c.shown);
        EXPECT_EQ(w.sim->scenes().waitingFor(), "");
        for (const std::string& line : w.log)
            EXPECT_EQ(line.find("B "), std::string::npos) << line; // "b" is never built
    }
}
