// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/package_select.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/navigation.h"
#include "app/frame/utilities.h"
#include "app/games/game_catalog.h"
#include "app/hud/hud.h"
#include "app/services/datamanager.h"
#include "app/startup/pelko.h"

namespace app {

using namespace package_select;

// Runs the scene in one of two modes held in state_, which the scene shares with the carousel and
// the game selection. A page picked in the carousel goes to selection_, and its callback brings
// the package's id to startPackage, which changes the mode, the song and the speech. create
// settles the mode and builds both halves; show then starts sound, touches and the exit listener,
// and hide takes the listener and the character callback away again.
const char* modeParam(PackageSelectState::Mode mode) {
    return mode == PackageSelectState::Mode::GameSelect ? "game_select" : "package_select";
}

services::PlayOptions package_select::atHalfVolume() {
    services::PlayOptions o;
    o.volume = 0.5;
    return o;
}

hud::SpeakOptions package_select::keptWithDira() {
    hud::SpeakOptions o;
    o.characterOnScreen = "dolphin_dira";
    o.keepOnScreen = true;
    return o;
}

// Members are made in the header's order, so selection_ can take a reference to a finished
// carousel_. The carousel's callback names selection_ before it exists and must not be called
// until the constructor is done.
PackageSelect::PackageSelect(App& app)
    : AppScene(app), carousel_(*this, state_, [this](Carousel::Page& page) { selection_.select(page); }),
      selection_(*this, state_, carousel_,
                 [this](const std::string& packageId) { startPackage(packageId); }) {}
PackageSelect::~PackageSelect() = default;

void PackageSelect::create(const engine::Json& params) {
    LOG_FUNCTION;
    // Without a params object the mode stays at Carousel, its default.
    if (params.is_object() && params.value("mode", "") == modeParam(Mode::GameSelect)) {
        // The game selection needs a current package, since show dereferences currentPackageId()
        // to name the song.
        if (app().currentPackageId())
            state_.mode = Mode::GameSelect;
        else
            PRINT(app(), "game_select without a package: showing the carousel");
    }

    if (auto back = app().rt().newImageRect("images/menu/song-select-background.jpg", 700, 380, &view())) {
        back->x = kCx;
        back->y = kCy;
    }
    carousel_.build(params.is_object() ? params.value("rotation", engine::Json()) : engine::Json());
    selection_.build();
    // Opened in this mode, the scene starts on the zoomed page; show then plays the package's song
    // and the return line.
    if (state_.mode == Mode::GameSelect) selection_.arrangeZoomedPage();
}

// Once the mode is set here, the exit button leads back to the carousel instead of home. A
// packageId of "x" plays "x_mastered.mp3", the same name show builds on a return.
void PackageSelect::startPackage(const std::string& packageId) {
    LOG_FUNCTION;
    PRINT(app(), "startPackage " + packageId);
    state_.mode = Mode::GameSelect;
    app().pelko().soundmanager->playBackgroundMusic(packageId + "_mastered.mp3", atHalfVolume());
    hud::Hud& hud = *app().pelko().HUD;
    hud.showBubbles();
    hud.setBubblesCornersOnly(true);
    // The number ends the sound's name: 2 gives "dolphin_minigame_select_intro_2".
    const int variant = nonRepeatingRandom(app(), 1, 2, "minigame_select");
    hud.playSpeak(hud::SpeakLine{"dolphin_minigame_select_intro_" + std::to_string(variant), "dolphin", true},
                  *this, keptWithDira());
    // The busy flag falls last, when the mode, song and speech are already those of the game
    // selection.
    state_.isGoingToNextScreen = false;
}

// [SECTION] Show, hide, exit

void PackageSelect::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    hud::Hud& hud = *app().pelko().HUD;
    clearReloadScreenshot(app());
    const bool inCarousel = state_.mode == Mode::Carousel;
    if (inCarousel) {
        hud.hideAndStopCharacters(true);
        hud.showInfoButton("top");
        hud::SpeakOptions options;
        options.characterOnScreen = "none";
        hud.playSpeak(hud::SpeakLine{carousel_.pages().front().soundName, "dolphin", true}, *this, options);
    } else {
        hud.playSpeak(hud::SpeakLine{"dolphin_minigame_select_return_1", "dolphin", true}, *this,
                      keptWithDira());
    }
    unrequireAssignmentModules(app());
    hud.showMenuHUD();
    carousel_.takeTouches();
    hud.showExitButton();
    // Kept in a member because hide needs the same listener to remove it.
    exitListener_ = listener([this](const engine::Event&) { onExit(); });
    addEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    if (inCarousel) {
        carousel_.armStarBounce();
        app().pelko().soundmanager->playBackgroundMusic(kThemeMusic, atHalfVolume());
    } else {
        // The dereference relies on create, which lets this mode through only with a current
        // package.
        app().pelko().soundmanager->playBackgroundMusic(*app().currentPackageId() + "_mastered.mp3",
                                                        atHalfVolume());
    }
    hud.showBubbles();
    hud.setBubblesCornersOnly(true);
    // The callback captures this scene, so hide puts an empty one in its place in the Did phase.
    hud.setCharacterTouchCallback(
        "dira",
        [this](App& a) {
            a.pelko().HUD->playSpeak(hud::SpeakLine{"dira_minigame_select_touch_1", "dira", true}, *this,
                                     keptWithDira());
        },
        *this);
}

void PackageSelect::hide(engine::Phase phase) {
    hud::Hud& hud = *app().pelko().HUD;
    if (phase == engine::Phase::Will) {
        if (exitListener_) removeEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
        // The reset makes a second Will phase skip the removal.
        exitListener_.reset();
        hud.stopCharacters(true);
    } else {
        hud.setCharacterTouchCallback("dira", {}, *this);
    }
}

void PackageSelect::onExit() {
    // Raised before either way out is taken, so both halves, which share state_, already see the
    // scene as busy.
    state_.isGoingToNextScreen = true;
    if (state_.mode == Mode::Carousel) {
        app().pelko().HUD->hideAndStopCharacters(true);
        gotoScene(app(), "home", engine::SceneOptions{.params = {{"skipSplash", true}}});
    } else {
        selection_.returnToCarousel();
    }
}

} // namespace app
