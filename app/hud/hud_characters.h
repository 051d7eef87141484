// SPDX-License-Identifier: GPL-3.0-or-later
// The two characters of the HUD, Dira (bottom right) and the dolphin (bottom left), and their
// speech: a speak is an ordered list of recorded lines played one after another; one speak is
// active at a time and one more may wait behind it. They slide in to speak, idle with small random
// animations, smile for a won level, slide out, and react to touches: on their own visible pixels
// only, and never where an element of the screen (a card, a piece, a button) lies under the finger.
//
// Owned by the HUD for the whole run. Every callback a caller hands over (a speak's onComplete, a
// touch callback) comes with the caller's job context and never runs once that context is gone.
// A speak belongs to its caller too: when the screen that asked for it is gone, it ends with it,
// heard no further, whether it was playing or still waiting.
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_piece.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/timers.h"
#include "engine/transitions.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

class App;

namespace services {
class AnimationSet;
}

namespace hud {

// A sound name (resolved into the current language's folder by the sound manager) or a loaded sound.
using SpeakSound = std::variant<std::string, engine::SoundHandle>;

struct SpeakLine {
    SpeakSound sound;
    std::string speaker;   // "dira" or "dolphin"; anything else is the dolphin
    bool skippable = true; // a touch on a character then cuts the whole speak short
};

struct SpeakOptions {
    // "dolphin", "dira", "dolphin_dira" or "none" (which also stands for anything else).
    std::string characterOnScreen = "none";
    // Stay on screen and idle after the speak instead of sliding out.
    bool keepOnScreen = false;
    // When the speak ends: the completion event of its last playback, none when it was stopped
    // before a line started. A speak replaced while it waited behind another ends too, unheard: as
    // not completed, on channel 0.
    std::function<void(const std::optional<engine::AudioCompletion>&)> onComplete{};
};

// Handed the App, so that a callback reaches the services without holding anything of its own.
using CharacterTouchCallback = std::function<void(App&)>;

class Characters : public HudPiece {
public:
    // Builds both characters off screen in their own group, added to parent; without a parent the
    // owner inserts view() where the characters belong.
    explicit Characters(App& app);
    Characters(App& app, engine::Group& parent);
    ~Characters();

    // The caller is the job context (a scene) that options.onComplete belongs to. A speak made while
    // another plays stops that one and waits for its end; a speak that was already waiting then is
    // dropped, and its onComplete runs as for a stopped line.
    void speak(std::vector<SpeakLine> lines, const JobContext& caller, SpeakOptions options = {});
    void speak(SpeakLine line, const JobContext& caller, SpeakOptions options = {});
    void speak(const engine::SoundHandle& sound, const JobContext& caller, SpeakOptions options = {});
    // Ends the active speak (a pending one still starts after it); suppress drops its onComplete.
    void stopSpeak(bool suppress = false);
    // Both characters slide out; a speak that was waiting for one of them to come in is heard off
    // screen.
    void hide();
    void celebrate();
    void stopCelebration();
    // The sound of the line being spoken; none between lines and when nothing is spoken.
    std::optional<SpeakSound> getCurrentSpeakSound() const;
    void ignoreCharacterTouches(bool flag) { ignoreTouches_ = flag; }
    // "dolphin" or "dira"; an empty callback clears it. The callback runs only while its context
    // lives.
    void setCharacterTouchCallback(const std::string& character, CharacterTouchCallback callback,
                                   const JobContext& context);

    // After a resize: both keep to the bottom edge, Dira to the right one as well; a character on its
    // way sets off again for its new place.
    void followEdges(engine::Point grown);

    // What each character is on screen: its sprite, or an empty stand-in when its sheet is missing.
    const engine::DisplayPtr& dolphinView() const { return characters_[kDolphin].view; }
    const engine::DisplayPtr& diraView() const { return characters_[kDira].view; }

private:
    static constexpr std::size_t kDolphin = 0, kDira = 1;

    struct Character {
        std::string name{}; // "dolphin" or "dira", as the touch callbacks are keyed
        std::shared_ptr<services::AnimationSet> set{};
        engine::DisplayPtr view{};
        std::shared_ptr<engine::Sprite> sprite{}; // null when the sheet is missing: no animations
        std::vector<std::string> idleAnims{};
        std::string neutralFrameAnim{};
        engine::Point in{}, out{};
        engine::TimerHandle idleTimer{};
        engine::TransitionHandle currentTrans{};
        bool goingIn = false; // where currentTrans takes it
        CharacterTouchCallback touchCallback{};
    };

    struct Speak {
        engine::Lifetime::Watch caller{};
        std::vector<SpeakLine> lines{};
        SpeakOptions options{};
        std::optional<std::size_t> nextSpeak{}; // none until the first line starts
        bool forceStopped = false;
        bool suppressSpeakEndedCallback = false;
        bool waitingForEntrance = false;
    };
    using SpeakPtr = std::shared_ptr<Speak>;

    // [SECTION] One character
    void transition(std::size_t who, bool in);
    void cancelTransition(std::size_t who);
    void entranceEnded(std::size_t who);
    void talk(std::size_t who);
    void smile(std::size_t who);
    void idle(std::size_t who);
    void switchTo(std::size_t who, const std::string& sequence);
    void cancelIdleTimer(std::size_t who);

    // [SECTION] Speech
    void startSpeak(SpeakPtr speak);
    void playLine(const SpeakPtr& speak, std::size_t index);
    void lineCompleted(const SpeakPtr& speak, const engine::AudioCompletion& event);
    void endSpeak(const std::optional<engine::AudioCompletion>& event);
    void endUnheard(const SpeakPtr& speak);
    void stopLineChannel();
    void endSpeaksOfGoneCallers();

    bool touched(std::size_t who, engine::TouchEvent& e);
    bool screenElementBeneath(const Character& c, engine::Point p) const;

    std::array<Character, 2> characters_;

    SpeakPtr active_;
    SpeakPtr pending_;
    bool recentKeepOnScreen_ = false; // of the most recent speak started; it stays after the speak
    std::optional<int> channel_;      // of the line being played
    std::optional<SpeakSound> currentSound_;
    bool ignoreTouches_ = false;
    engine::ListenerId sceneChangeHook_ = 0;
};

} // namespace hud
} // namespace app
