// SPDX-License-Identifier: GPL-3.0-or-later
// A toddler at the menus: up to five fingers pressing, wandering, flicking and lifting at random all
// over the screen and a little beyond, most presses on the spots that do something (the middle of
// home, the middle poster, the four game buttons, the exit, music and info buttons, the sister-app
// icon), the back key, system events and low-memory warnings mixed in, for twenty minutes of the
// app's time over home, the carousel, the game selection and the four games. Seeded: every run is
// the same run.
//
// It must reach every screen again and again (a screen it cannot leave would show as screens not
// reached in the last minutes), never hit a programming error, never get past the parental gate,
// never reach what lies below the gate or the info page, and leave nothing behind per visit: the
// display tree, the timers, transitions and sequences, the touch listeners and the sound channels
// stay as they were in the first minutes.
#include "app/games/memory/memory_game.h"
#include "app/games/puzzle/puzzle_game.h"
#include "app/hud/hud.h"
#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_music.h"
#include "app/hud/hud_parental_gate.h"
#include "app/menu/home.h"
#include "app/menu/package_select.h"
#include "app/services/tweenmanager.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app_testing::AppOptions;
using app_testing::AppRun;
using engine::TouchPhase;

constexpr unsigned kSeed = 20240917;
constexpr int kMinutes = 20;
constexpr int kFramesPerSecond = 60;
constexpr int kFrames = kMinutes * 60 * kFramesPerSecond;
constexpr int kWindow = kFrames / 4; // the first and the last quarter are compared

const std::vector<std::string> kScenes{"home",        "package_select", "shape_matching",
                                       "puzzle_game", "play_song",      "memory_game"};

engine::Point centre(const engine::DisplayObject& object) {
    const engine::Bounds b = object.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// What the test keeps of the trace; nothing else is kept, so twenty minutes cost no memory.
struct Watch {
    bool late = false; // in the last quarter
    std::map<std::string, int> shown, shownLate;
    std::vector<std::string> urls, errors;
    std::set<std::string> packagesSelected; // "startPackage <id>"
    int gateOpenings = 0;
    struct Playback {
        std::string path;
        int loops = 0;
    };
    std::map<int, Playback> lastPlay; // by channel: what it plays while it is active

    void see(const engine::Json& j) {
        const std::string ev = j.value("ev", "");
        if (ev == "scene") {
            const std::string name = j.value("name", "");
            ++shown[name];
            if (late) ++shownLate[name];
        } else if (ev == "url") {
            urls.push_back(j.value("url", ""));
        } else if (ev == "error") {
            errors.push_back(j.value("text", ""));
        } else if (ev == "log") {
            const std::string text = j.value("text", "");
            if (const auto at = text.find("startPackage "); at != std::string::npos)
                packagesSelected.insert(text.substr(at + 13));
            if (text.find("correct angle: ") != std::string::npos) ++gateOpenings;
        } else if (ev == "sound" && j.value("op", "") == "play") {
            lastPlay[j.value("channel", 0)] = {j.value("path", ""), j.value("loops", 0)};
        }
    }
    // The channels playing, and those of them that loop for ever.
    int playing(const engine::Audio& audio, bool loopingOnly = false) const {
        int n = 0;
        for (int c = 1; c <= engine::Audio::kChannels; ++c) {
            const auto it = lastPlay.find(c);
            if (audio.isChannelActive(c) && (!loopingOnly || (it != lastPlay.end() && it->second.loops < 0)))
                ++n;
        }
        return n;
    }
};

class Toddler {
public:
    Toddler(AppRun& run, unsigned seed) : run_(run), random_(seed) {}

    // One frame's worth of mashing; true when it pressed the back key.
    bool play(int frame) {
        frame_ = frame;
        if (fingers_.size() < kMaxFingers && chance(0.07)) press();
        for (auto it = fingers_.begin(); it != fingers_.end();) {
            Finger& f = it->second;
            if (--f.life <= 0 || chance(0.003)) {
                inject(chance(0.05) ? TouchPhase::Cancelled : TouchPhase::Ended, it->first, f.p);
                it = fingers_.erase(it);
                continue;
            }
            switch (f.kind) {
            case Kind::Tap:
                if (chance(0.3)) wander(it->first, f, 1.5);
                break;
            case Kind::Flick:
                move(it->first, f, f.vx, between(-3, 3));
                break;
            case Kind::Wander:
                if (chance(0.6)) wander(it->first, f, 24);
                break;
            }
            ++it;
        }
        const bool back = chance(0.002);
        if (back) {
            key("down");
            key("up");
        }
        if (chance(0.001)) {
            const char* type = chance(0.5) ? "applicationSuspend" : "applicationResume";
            note(std::string("system ") + type);
            run_.rt().inject(engine::SystemInput{{type}});
        }
        if (chance(0.0005)) {
            note("lowmemory");
            testing_support::injectLowMemory(run_.rt());
        }
        return back;
    }

    void liftAll() {
        for (const auto& [id, f] : fingers_)
            inject(TouchPhase::Ended, id, f.p);
        fingers_.clear();
    }

    // The last inputs, one a line in the app's script syntax, with their frames: a failure's report.
    std::string recent() const {
        std::ostringstream out;
        for (const auto& line : recent_)
            out << line << "\n";
        return out.str();
    }

private:
    static constexpr std::size_t kMaxFingers = 5;
    enum class Kind { Tap, Flick, Wander };
    struct Finger {
        engine::Point p;
        Kind kind;
        int life; // frames until it lifts
        double vx = 0;
    };

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    int frames(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Where a press lands: mostly where something can happen, the rest anywhere.
    engine::Point where(bool& onSpot) {
        const app::ScreenBounds& b = run_.app().pelko().SCREEN_BOUNDS;
        app::hud::Hud& hud = *run_.app().pelko().HUD;
        std::vector<std::pair<engine::Point, double>> spots{
            {{240, 145}, 4},  // the middle of home, the middle poster
            {{375, 50}, 1.5}, // the game buttons
            {{400, 140}, 1.5},
            {{80, 145}, 1.5},
            {{340, 220}, 1.5},
            {centre(*hud.exitButton().view()), 2},
            {centre(*hud.musicButton().view()), 0.6},
            {centre(*hud.infoButton().button()), 0.6},
            {{b.xMax - 20, b.yMax - 20}, 1.5}, // the sister-app icon
        };
        onSpot = chance(0.6);
        if (!onSpot) return {between(b.xMin - 20, b.xMax + 20), between(b.yMin - 15, b.yMax + 15)};
        double total = 0;
        for (const auto& s : spots)
            total += s.second;
        double pick = between(0, total);
        for (const auto& [p, w] : spots) {
            if ((pick -= w) <= 0) return {p.x + between(-8, 8), p.y + between(-8, 8)};
        }
        return spots.front().first;
    }

    void press() {
        // Ids come back as on Android: the lowest one that is free.
        engine::TouchId id = 1;
        while (fingers_.count(id))
            ++id;
        bool onSpot = false;
        Finger f{where(onSpot), Kind::Tap, frames(1, 8)};
        const double r = between(0, 1);
        if (r < (onSpot ? 0.15 : 0.35)) {
            f.kind = Kind::Flick;
            f.life = frames(2, 7);
            const double speed = between(8, 40);
            f.vx = chance(0.5) ? speed : -speed;
        } else if (r < (onSpot ? 0.35 : 0.75)) {
            f.kind = Kind::Wander;
            f.life = frames(10, 200);
        }
        fingers_[id] = f;
        inject(TouchPhase::Began, id, f.p);
    }
    // A step of up to `reach` points each way; drawn one after the other, so that every compiler
    // makes the same run (the order in which a call's arguments are worked out is not fixed).
    void wander(engine::TouchId id, Finger& f, double reach) {
        const double dx = between(-reach, reach);
        const double dy = between(-reach, reach);
        move(id, f, dx, dy);
    }
    void move(engine::TouchId id, Finger& f, double dx, double dy) {
        f.p.x += dx;
        f.p.y += dy;
        inject(TouchPhase::Moved, id, f.p);
    }
    void inject(TouchPhase phase, engine::TouchId id, engine::Point p) {
        std::ostringstream line;
        line << "touch " << id << " " << engine::toString(phase) << " " << p.x << " " << p.y;
        note(line.str());
        run_.rt().inject(engine::TouchInput{phase, id, p.x, p.y});
    }
    void key(const char* phase) {
        note(std::string("key back ") + phase);
        run_.rt().inject(engine::KeyInput{{"back", phase}});
    }
    void note(std::string line) {
        recent_.push_back("frame " + std::to_string(frame_) + ": " + std::move(line));
        if (recent_.size() > 150) recent_.pop_front();
    }

    AppRun& run_;
    std::mt19937 random_;
    std::map<engine::TouchId, Finger> fingers_;
    std::deque<std::string> recent_;
    int frame_ = 0;
};

// The screen and what is open over it: the display tree has one size per state.
std::string state(AppRun& run) {
    engine::Scene* scene = run.rt().scenes().current();
    app::hud::Hud& hud = *run.app().pelko().HUD;
    std::string key = run.rt().scenes().currentName();
    if (auto* ps = dynamic_cast<app::PackageSelect*>(scene))
        key += std::string("/") + app::modeParam(ps->mode());
    if (auto* memory = dynamic_cast<app::memory::MemoryGame*>(scene))
        key += "/level " + std::to_string(memory->level().number); // 4, 6 or 8 cards
    if (auto* puzzle = dynamic_cast<app::puzzle::PuzzleGame*>(scene))
        key += "/" + std::to_string(puzzle->grade().pieces()) + " pieces";
    if (auto* home = dynamic_cast<app::Home*>(scene); home && !home->skipSplash()) key += "/first visit";
    if (hud.parentalGate()->isOpen()) key += " +gate";
    if (hud.infoButton().isPageOpen()) key += " +info page";
    return key;
}

// The largest of each figure in the first and in the last quarter of the run.
struct Figures {
    std::map<std::string, int> first, last;
    void note(bool late, const std::string& name, int value) {
        int& m = (late ? last : first)[name];
        m = std::max(m, value);
    }
};

class MenuToddlerTest : public testing_support::PackTest {};

TEST_F(MenuToddlerTest, TwentyMinutesOfMashingReachEveryScreenAgainWithoutErrorsUrlsOrGrowth) {
    Watch watch; // before the run: the trace writes into it to the end
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.seed = kSeed;
    AppRun run(o);
    run.rt().trace().setSink([&watch](const engine::Json& j) { watch.see(j); });
    run.frames(2);
    app::App& app = run.app();
    engine::Runtime& rt = run.rt();
    app::hud::Hud& hud = *app.pelko().HUD;

    Toddler toddler(run, kSeed);
    Figures objects; // the display tree without the HUD's bubbles, per state
    Figures jobs;    // timers, transitions, sequences, tweens, touch listeners, sound channels
    int mostChannels = 0, mostLooping = 0;
    int offRing = 0; // seconds with the carousel at rest and a poster off its place in the ring
    // Gate openings while the gate itself or the info page covered the screen: something below them
    // took the toddler's tap.
    int throughGate = 0, throughInfoPage = 0;
    std::string firstThrough;
    for (int frame = 0; frame < kFrames; ++frame) {
        watch.late = frame >= kFrames - kWindow;
        const bool backKey = toddler.play(frame);
        const bool gateOpen = hud.parentalGate()->isOpen(), pageOpen = hud.infoButton().isPageOpen();
        const int openings = watch.gateOpenings;
        try {
            run.frames(1);
        } catch (const std::exception& e) {
            rt.reportError(e.what()); // as the app's loop does: on the trace
        }
        std::string fault;
        if (!watch.errors.empty())
            fault = "a programming error: " + watch.errors.front();
        else if (!watch.urls.empty())
            fault = "the gate let the toddler out to " + watch.urls.front();
        else if (rt.quitting())
            fault = "the app quit";
        if (!fault.empty()) {
            FAIL() << fault << " at frame " << frame << " (seed " << kSeed << ", on "
                   << rt.scenes().currentName() << "); the last input:\n"
                   << toddler.recent();
        }
        if ((gateOpen || pageOpen) && !backKey && watch.gateOpenings > openings) {
            if (firstThrough.empty())
                firstThrough = "frame " + std::to_string(frame) + (pageOpen ? ", info page" : ", gate") +
                               " open, after:\n" + toddler.recent();
            ++(pageOpen ? throughInfoPage : throughGate);
        }

        if (frame % kFramesPerSecond != kFramesPerSecond - 1) continue;
        const int channels = watch.playing(rt.audio());
        mostChannels = std::max(mostChannels, channels);
        mostLooping = std::max(mostLooping, watch.playing(rt.audio(), true));
        if (auto* ps = dynamic_cast<app::PackageSelect*>(rt.scenes().current());
            ps && ps->mode() == app::PackageSelect::Mode::Carousel && !ps->carousel().paging() &&
            !ps->isGoingToNextScreen()) {
            for (const auto& p : ps->carousel().pages())
                if (std::fmod(p.group->x - 240 + 4 * app::Carousel::kPageStep, app::Carousel::kPageStep) !=
                    0) {
                    ++offRing;
                    break;
                }
        }
        if (frame >= kWindow && !watch.late) continue;
        const bool late = watch.late;
        objects.note(late, state(run),
                     testing_support::countObjects(rt.stage()) -
                         testing_support::countObjects(*hud.bubbles().view()));
        jobs.note(late, "timers", static_cast<int>(rt.timers().size()));
        jobs.note(late, "transitions", static_cast<int>(rt.transitions().size()));
        jobs.note(late, "sequences", static_cast<int>(app.sequences().size()));
        jobs.note(late, "active tweens", app.pelko().fluxTweenManager->getActiveTweensCount());
        jobs.note(
            late, "touch listeners",
            static_cast<int>(rt.touches().appTouchListeners.size() + rt.touches().appTapListeners.size()));
        jobs.note(late, "sound channels", channels);
    }

    // It went everywhere, and still did in the last minutes: no screen held it.
    for (const auto& name : kScenes) {
        EXPECT_GE(watch.shown[name], 10) << name;
        EXPECT_GE(watch.shownLate[name], 1) << name << " not reached in the last quarter";
    }
    EXPECT_GT(watch.packagesSelected.size(), 1u);
    EXPECT_GE(watch.gateOpenings, 5) << "the gate was hardly tried";
    EXPECT_EQ(offRing, 0);
    // The info page and the gate hold off taps as well as touches: the sister-app icon below them
    // never opens the gate over the page, nor closes and reopens an open gate.
    EXPECT_EQ(throughGate + throughInfoPage, 0) << throughGate << " through the gate, " << throughInfoPage
                                                << " through the info page; the first at " << firstThrough;

    // Nothing stays behind per visit: the last quarter is no bigger than the first.
    for (const auto& [key, most] : objects.last) {
        if (const auto first = objects.first.find(key); first != objects.first.end()) {
            EXPECT_LE(most, first->second) << "objects on " << key;
        }
    }
    for (const auto& [name, most] : jobs.last)
        EXPECT_LE(most, 2 * jobs.first[name] + 10) << name; // a leak per visit would add hundreds

    // The sounds: a few at a time, and never more than the one music track looping.
    EXPECT_LE(mostChannels, 8);
    EXPECT_LE(mostLooping, 1);
    toddler.liftAll();
    run.advance(30000);
    EXPECT_LE(watch.playing(rt.audio(), true), 1);
    EXPECT_LE(watch.playing(rt.audio()), 2);
    EXPECT_TRUE(watch.errors.empty());
}

} // namespace
