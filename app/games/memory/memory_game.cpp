// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/memory/memory_game.h"

#include "app/frame/app.h"
#include "app/frame/app_config.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/services/datamanager.h"
#include "app/services/math.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <numeric>

namespace app::memory {

namespace {
// Runs a game of finding pairs. The cards fly in face down, their pictures are dealt out a second
// time, and a preview turns each card up and back before turn_ opens the input. A touch then goes
// through turn_, which tells whether it is refused or the second of a pair; compare either keeps
// the pair open or turns it back. Cards are known by their index in cards_, which timers and
// tweens carry. After the last pair, or on a press of a level button, the scene reloads with the
// level to play in its params.
constexpr double kCx = kContentCentre.x, kCy = kContentCentre.y;
constexpr double kDealMs = 1000;
constexpr double kButtonSize = 50;
constexpr double kFlipMs = 200;          // each half of a card's turn
constexpr double kPreviewStepMs = 400;   // between one card of the preview and the next
constexpr double kTurnBackMs = 1000;     // a missed pair stays face up this long
constexpr double kMatchPauseMs = 1000;   // from a found pair to its celebration
constexpr double kCompleteLineMs = 1000; // from the last pair to the dolphin's line
constexpr double kSlideOutMs = 1000;
constexpr double kFlyOutMs = 500;
constexpr double kEdgeScale = 0.0001; // a card standing on its edge
constexpr double kBackStretch = 1.2;  // the back grows this tall as it turns away
constexpr double kPopScale = 1.6;     // a found pair jumps to this size
constexpr engine::Color kPressedTint{220 / 255.f, 220 / 255.f, 220 / 255.f, 1};
constexpr const char* kFacePath = "images/memory/in-game/card-front.png";
constexpr const char* kFlipSound = "sfx_card_flip";

// A card's side growing back to the card's scale after its midpoint.
Transition widen(double scale, std::function<void()> then = {}) {
    // outExpo starts fast and slows down, while the narrowing half uses inExpo and ends fast, so
    // the two halves join into one movement at the card's edge.
    return {.to = {{"xScale", scale}, {"yScale", scale}},
            .time = kFlipMs,
            .transition = engine::easing::outExpo,
            .onComplete = std::move(then)};
}

services::PlayOptions atVolume(double volume) {
    services::PlayOptions o;
    o.volume = volume;
    return o;
}
} // namespace

MemoryGame::MemoryGame(App& app, const GameEntry& entry) : GameScene(app, entry) {}
MemoryGame::~MemoryGame() = default;

// [SECTION] Create

// Along the right edge of the visible screen.
double MemoryGame::levelButtonX() const {
    // The x is the button's centre: half its width plus a margin of 10. With xMax at 480 it is 480
    // - 25 - 10 = 445.
    return app().pelko().SCREEN_BOUNDS.xMax - kButtonSize / 2 - 10;
}

void MemoryGame::build(const engine::Json& params) {
    LOG_FUNCTION;
    engine::Runtime& rt = app().rt();

    if (auto back = rt.newImageRect("images/memory/in-game/background.jpg", 700, 380, &view())) {
        back->x = kCx;
        back->y = kCy;
    }
    // The cards lie under the level buttons, also while they fly in and out across them.
    cardLayer_ = rt.newGroup(&view());
    cardLayer_->name = "cards";

    // One height for each level number, read below at number - 1, so the numbers in kLevels must
    // stay within 1 to 3 unless this array grows with them.
    constexpr double kButtonY[] = {kCy - 80, kCy - 30, kCy + 20};
    for (const memory::Level& level : memory::kLevels) {
        auto image = rt.newImageRect(level.buttonImage, kButtonSize, kButtonSize, &view());
        if (!image) continue;
        image->x = levelButtonX();
        image->y = kButtonY[level.number - 1];
        image->name = "level_button_" + std::to_string(level.number);
        // The place this button is about to take in buttons_, which is not always number - 1: if
        // the image of level 1 fails to load, level 2 gets index 0.
        const std::size_t index = buttons_.size();
        addEventListener(app(), this, image, "touch", listener([this, index](engine::TouchEvent& e) {
                             return touchLevelButton(index, e);
                         }));
        buttons_.push_back({&level, image});
    }

    // The type is tested before the value is read. A missing, non-integer or unknown level leaves
    // level_ as it was.
    const engine::Json level = params.value("level", engine::Json());
    const memory::Level* found = level.is_number_integer() ? memory::findLevel(level.get<int>()) : nullptr;
    if (found)
        level_ = found;
    else
        PRINT(app(), "no level " + level.dump() + ": level 1");
    const engine::Json skip = params.value("skipIntroSpeak", engine::Json());
    // Only a JSON true skips the intro; a number or a string counts as false.
    skipIntroSpeak_ = skip.is_boolean() && skip.get<bool>();
    const std::optional<std::string>& current = app().currentPackageId();
    packageId_ = current.value_or(std::string(services::DataManager::packages.front()));
    if (!current) PRINT(app(), "no package chosen: " + packageId_);
    setIdlePrompt({"dolphin_memory_idle_", "memory_idle"});

    // Picture numbers start at 1, as picturePath puts them into the file names. The shuffled order
    // is what deal hands to pairedPictures.
    pictureOrder_.resize(memory::kPictures);
    std::iota(pictureOrder_.begin(), pictureOrder_.end(), 1);
    memory::shuffleCards(pictureOrder_, [this](int lo, int hi) { return app().random().between(lo, hi); });
}

std::string MemoryGame::picturePath(int number) const {
    return "images/memory/" + packageId_ + "/" + packageId_ + "-memory-" + std::to_string(number) + ".png";
}

engine::DisplayPtr MemoryGame::cardImage(const std::string& path) {
    engine::Runtime& rt = app().rt();
    if (auto image = rt.newImageRect(path, memory::kCardWidth, memory::kCardHeight, cardLayer_.get()))
        return image;
    // A plain card in its place, so that the game can still be played.
    auto standIn = rt.newRect(0, 0, memory::kCardWidth, memory::kCardHeight, cardLayer_.get());
    standIn->fill = {0.85f, 0.85f, 0.85f, 1};
    standIn->name = path;
    return standIn;
}

// The cards lie in the content's middle, and those on their way in or out move between the
// screen's corners and their places there: only the level buttons keep to an edge.
void MemoryGame::followScreen() {
    for (const LevelButton& button : buttons_)
        button.image->x = levelButtonX();
}

// [SECTION] Show: the deal, the pictures, the preview

void MemoryGame::didShow() {
    LOG_FUNCTION;
    // Must come before the loop below, which puts a listener on the back of each dealt card. The
    // index stays right later, because placePictures exchanges only pictures and leaves the backs
    // where they are.
    deal();
    pairsLeft_ = level_->pairs();
    turn_ = {};
    PRINT(app(), "enter");
    after(kDealMs, [this] { placePictures(); });
    for (std::size_t i = 0; i < cards_.size(); ++i)
        addEventListener(app(), this, cards_[i].back, "touch",
                         listener([this, i](engine::TouchEvent& e) { return touchCard(i, e); }));
}

void MemoryGame::deal() {
    const ScreenBounds& screen = app().pelko().SCREEN_BOUNDS;
    const double scale = level_->cardScale;
    const std::vector<int> pictures = memory::pairedPictures(*level_, pictureOrder_);
    for (int i = 0; i < level_->cards; ++i) {
        Card card;
        card.grid = memory::gridPosition(*level_, i);
        // Face and back share one tilt, and placePictures gives it to the picture too, so the
        // three images of a card lie exactly on each other.
        card.tilt = app().random().between(-5, 5);
        card.face = cardImage(kFacePath);
        card.back = cardImage(level_->backImage);
        card.picture = cardImage(picturePath(pictures[static_cast<std::size_t>(i)]));
        card.pictureNumber = pictures[static_cast<std::size_t>(i)];
        card.face->name = "card_" + std::to_string(i + 1) + "_face";
        card.back->name = "card_" + std::to_string(i + 1) + "_back";
        card.picture->name = picturePath(card.pictureNumber); // it moves to another card later
        const engine::Point from = memory::offscreenCorner(card.grid, screen);
        for (const engine::DisplayPtr& image : {card.face, card.back, card.picture}) {
            image->x = from.x;
            image->y = from.y;
            image->xScale = image->yScale = scale;
        }
        card.face->rotation = card.back->rotation = card.tilt;
        // Only the back is seen flying in. The face flies along hidden, and the picture stays at
        // the corner until placePictures lays it on a card.
        card.face->isVisible = card.picture->isVisible = false;
        for (const engine::DisplayPtr& image : {card.face, card.back})
            tween(image, {.to = {{"x", card.grid.x}, {"y", card.grid.y}},
                          .time = kDealMs,
                          .transition = engine::easing::outExpo});
        cards_.push_back(std::move(card));
    }
    // Due after the same 1000 ms as placePictures, but the first card needs a further 400 ms
    // before it begins to turn, so the pictures are in place by then.
    previewStart_ = after(kDealMs, [this] { startPreview(); });
}

void MemoryGame::placePictures() {
    // The second shuffle: which place shows which picture.
    std::vector<std::pair<engine::DisplayPtr, int>> pictures;
    // Image and number travel as a pair through the shuffle. If they came apart, compare would
    // judge by a number other than that of the picture on show.
    for (const Card& card : cards_)
        pictures.emplace_back(card.picture, card.pictureNumber);
    memory::shuffleCards(pictures, [this](int lo, int hi) { return app().random().between(lo, hi); });
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Card& card = cards_[i];
        std::tie(card.picture, card.pictureNumber) = pictures[i];
        card.picture->x = card.grid.x; // where the face has landed
        card.picture->y = card.grid.y;
        card.picture->rotation = card.tilt;
    }
    // The pictures have changed cards, so the stacking is built anew: within a card the face lies
    // lowest, then the picture, then the back that covers both.
    for (const Card& card : cards_) {
        card.face->toFront();
        card.picture->toFront();
        card.back->toFront();
    }
}

void MemoryGame::startPreview() {
    if (leaving()) return;
    if (skipIntroSpeak_)
        restartIdle();
    else
        say("dolphin_memory_intro", [this] { restartIdle(); });
    const std::size_t n = cards_.size();
    // Long enough for the whole set to lie open together. With 8 cards it is 400 + 8 * 400 = 3600
    // ms: the last card is fully open at 3200 + 400 = 3600, while the first, half turned at 600,
    // starts back at 600 + 3600 = 4200. That overlap of 600 ms is the same for any number of
    // cards.
    const double shownFor = kPreviewStepMs + kPreviewStepMs * static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        turnUp(i, {.delay = kPreviewStepMs * static_cast<double>(i + 1),
                   .atMidpoint = [this, i, last, shownFor] {
                       playEffect(kFlipSound);
                       turnDown(i, {.delay = shownFor, .atMidpoint = [this, last] {
                                        playEffect(kFlipSound);
                                        // The characters answer touches from the first card turned
                                        // back. The later cards install the same callbacks again,
                                        // which changes nothing.
                                        installCharacterCallbacks();
                                        // Cards turn back in the order they opened, so the last
                                        // one's midpoint is the first moment when no face is
                                        // showing and play can begin.
                                        if (last) turn_.openInput();
                                    }});
                   }});
    }
}

// [SECTION] Turning a card over

void MemoryGame::turnUp(std::size_t index, Flip flip) {
    const Card& card = cards_[index];
    // The first half of the turn narrows the back to its edge. The completion then swaps the
    // images and starts the second half, so a turn takes 2 * 200 = 400 ms after its delay.
    tween(card.back, {.to = {{"xScale", kEdgeScale}, {"yScale", kBackStretch}},
                      .time = kFlipMs,
                      .delay = flip.delay,
                      .transition = engine::easing::inExpo,
                      .onComplete = [this, index, flip] {
                          // Looked up by index at the midpoint, so a picture exchanged by
                          // placePictures since the tween was set up is the one shown.
                          const Card& card = cards_[index];
                          const double scale = level_->cardScale;
                          card.back->isVisible = false;
                          card.face->isVisible = card.picture->isVisible = true;
                          card.face->xScale = kEdgeScale;
                          card.picture->xScale = 0.01;
                          card.face->yScale = card.picture->yScale = kBackStretch * scale;
                          card.face->tint = kPressedTint;
                          // The reference does not keep the face alive: if the image is gone after
                          // 100 ms, the tint is left alone.
                          after(100, [face = engine::DisplayRef(card.face)] {
                              if (auto f = face.lock()) f->tint = {};
                          });
                          tween(card.face, widen(scale));
                          // Only the picture's tween carries atEnd. The face widens over the same
                          // time, and giving it the callback too would run it twice.
                          tween(card.picture, widen(scale, flip.atEnd));
                          if (flip.atMidpoint) flip.atMidpoint();
                      }});
}

void MemoryGame::turnDown(std::size_t index, Flip flip) {
    const Card& card = cards_[index];
    const double scale = level_->cardScale;
    const Transition narrow{.to = {{"xScale", kEdgeScale}, {"yScale", scale}},
                            .time = kFlipMs,
                            .delay = flip.delay,
                            .transition = engine::easing::inExpo};
    tween(card.face, narrow);
    Transition narrowPicture = narrow;
    // Face and picture narrow in step, but only the picture's tween has the completion, so the
    // swap to the back and both callbacks happen once for a card.
    narrowPicture.onComplete = [this, index, flip] {
        const Card& card = cards_[index];
        const double scale = level_->cardScale;
        card.face->isVisible = card.picture->isVisible = false;
        card.back->isVisible = true;
        card.back->xScale = kEdgeScale;
        // The back appears taller than at rest and shrinks as it widens: at a card scale of 0.5 it
        // starts 1.2 * 0.5 = 0.6 high and settles at 0.5.
        card.back->yScale = kBackStretch * scale;
        tween(card.back, widen(scale, flip.atEnd));
        if (flip.atMidpoint) flip.atMidpoint();
    };
    tween(card.picture, std::move(narrowPicture));
}

// Lifts a touched card above its neighbours. The order of the calls matters, since the last image
// raised ends on top: the back must cover the picture, and the picture the face.
void MemoryGame::raise(const Card& card) {
    card.face->toFront();
    card.picture->toFront();
    card.back->toFront();
}

// [SECTION] Turns

bool MemoryGame::touchCard(std::size_t index, engine::TouchEvent& e) {
    // Set by changeLevel once the cards fly out. This method does not look at leaving(), so the
    // lock is what keeps a flying card from being turned.
    if (cardsLocked_) return false;
    idleTouch();
    if (e.phase != engine::TouchPhase::Ended || !turn_.inputOpen()) return false;
    // A card turns for a touch that began on it, as a tap does, not for one that only ends there.
    if (!services::Math::hitTestPoint(*cards_[index].back, e.xStart, e.yStart)) return false;
    // turn_ decides what the touch means. A refused one is used up without a sound; the first card
    // touched again gets the click and is raised, but must not reach turnUp, which would start a
    // second turn over the running one.
    const memory::Turn::Touch touch = turn_.touch(static_cast<int>(index));
    if (touch == memory::Turn::Touch::Refused) return true;
    playEffect(kFlipSound);
    raise(cards_[index]);
    if (touch == memory::Turn::Touch::FirstCardAgain) return true; // its back is still turning away

    services::PlayOptions caught = atVolume(0.3);
    // The effect is quiet; its channel is back at full volume for whatever plays there next.
    caught.onComplete = {lifetime, [&app = app()](const engine::AudioCompletion& done) {
                             // The volume is left alone when another sound already plays on the
                             // channel, so that sound is not made louder midway.
                             if (!app.rt().audio().isChannelActive(done.channel))
                                 app.rt().audio().setVolume(done.channel, 1);
                         }};
    app().pelko().soundmanager->loadPlayDispose("sfx_game_fishing_fish_caught.mp3", std::move(caught));
    turnUp(index, {});
    if (touch == memory::Turn::Touch::Second) compare(static_cast<std::size_t>(*turn_.firstCard()), index);
    return true;
}

void MemoryGame::compare(std::size_t first, std::size_t second) {
    LOG_FUNCTION;
    Card &a = cards_[first], &b = cards_[second];
    if (memory::isMatch(static_cast<int>(first), a.pictureNumber, static_cast<int>(second),
                        b.pictureNumber)) {
        PRINT(app(), "we have a match!");
        a.matched = b.matched = true;
        // Counted down now and not at the celebration 1000 ms later, so that celebrateMatch
        // already finds 0 after the last pair.
        --pairsLeft_;
        checkCompletion();
        // Counted from the second card's touch. Its turn takes 400 ms, so the pair lies fully open
        // for about 600 ms before the celebration.
        after(kMatchPauseMs, [this, first, second] { celebrateMatch(first, second); });
        return;
    }
    PRINT(app(), "no match");
    playEffect("sfx_wrong_answer");
    say("dolphin_memory_wrong_" + std::to_string(nonRepeatingRandom(app(), 1, 4, "memory_wrong")));
    // Only the first card's turn back reports to turn_, so each step is reported once for the
    // pair. Counted from here, narrowing starts at 1000 ms, closeCards comes at 1200 and finish at
    // 1400.
    turnDown(first, {.delay = kTurnBackMs,
                     .atMidpoint = [this] { turn_.closeCards(); },
                     .atEnd = [this] { turn_.finish(); }});
    turnDown(second, {.delay = kTurnBackMs});
}

void MemoryGame::celebrateMatch(std::size_t first, std::size_t second) {
    playEffect("sfx_correct_answer");
    // After the last pair no praise is said: the completion line is due at the same time, and the
    // two would compete for the dolphin.
    if (pairsLeft_ >= 1)
        say("dolphin_memory_correct_" + std::to_string(nonRepeatingRandom(app(), 1, 4, "memory_correct")));
    const double scale = level_->cardScale;
    for (std::size_t index : {first, second})
        for (const engine::DisplayPtr& image : {cards_[index].face, cards_[index].picture}) {
            // The size jumps at once, and only the way back to the card's scale is animated.
            image->xScale = image->yScale = kPopScale;
            tween(image, {.to = {{"xScale", scale}, {"yScale", scale}}, .time = 500});
        }
    // The turn ends as the pop begins, so the next one need not wait for the 500 ms of shrinking.
    turn_.finish();
}

void MemoryGame::checkCompletion() {
    if (pairsLeft_ > 0) return;
    // Nothing is left to find, so the prompts stop before the pause and the completion line.
    holdIdle();
    after(kCompleteLineMs, [this] {
        say("dolphin_memory_complete", [this] {
            // A level button pressed during the line has already sent the cards away.
            if (leaving()) return;
            app().pelko().HUD->showLevelComplete([this] { levelComplete(); }, *this);
        });
    });
}

void MemoryGame::levelComplete() {
    if (leaving()) return;
    // From here the exit and the level buttons are ignored, so nothing else can send the game
    // elsewhere while the cards slide out.
    setLeaving();
    // The backs are left out: each card has been matched by now, so its back was hidden when it
    // turned up.
    for (const Card& card : cards_)
        for (const engine::DisplayPtr& image : {card.face, card.picture})
            tween(image, {.to = {{"x", image->x - 1000}, {"alpha", 0}},
                          .time = kSlideOutMs,
                          .transition = engine::easing::inCubic});
    after(kSlideOutMs, [this] {
        app().pelko().HUD->stopCelebration();
        reloadScene(app(),
                    engine::SceneOptions{.params = {{"level", level_->number}, {"skipIntroSpeak", true}}});
    });
}

// [SECTION] Level buttons

bool MemoryGame::touchLevelButton(std::size_t index, engine::TouchEvent& e) {
    return touchButton(buttons_[index].image, e, [this, index] { changeLevel(index); });
}

void MemoryGame::changeLevel(std::size_t buttonIndex) {
    const LevelButton& button = buttons_[buttonIndex];
    const memory::Level& level = *button.level;
    // Whatever the cards were doing (the deal, the preview, a turn, the lines and prompts that
    // were due) stops here: only the flight out and the level's line follow.
    disposeOfUnfinishedJobsIn(app(), this);
    // This tween, the flight out and the level's line all belong to the scene, so they must start
    // after the disposal above, which would otherwise stop them too.
    releaseButton(button.image);
    holdIdle();
    cardsLocked_ = true;
    flyOut();
    // The reload waits for the line to end, which gives the cards time to fly out. The level's
    // number is copied into the callback and passed on as the new scene's level.
    say("dolphin_memory_" + std::to_string(level.cards) + "_pieces", [this, number = level.number] {
        reloadScene(app(), engine::SceneOptions{.params = {{"level", number}, {"skipIntroSpeak", true}}});
    });
    setLeaving();
}

void MemoryGame::flyOut() {
    const ScreenBounds& screen = app().pelko().SCREEN_BOUNDS;
    for (const Card& card : cards_) {
        // The corner is worked out as in deal but from the present screen bounds, so a window
        // resized since then still has the cards leave its visible part.
        const engine::Point to = memory::offscreenCorner(card.grid, screen);
        for (const engine::DisplayPtr& image : {card.face, card.back, card.picture})
            // Gone from sight once out, so that a wider window later cannot bring it back into view
            // while the level's line goes on.
            tween(image, {.to = {{"x", to.x}, {"y", to.y}},
                          .time = kFlyOutMs,
                          .transition = engine::easing::inQuad,
                          .onComplete = [out = engine::DisplayRef(image)] {
                              if (auto card = out.lock()) card->isVisible = false;
                          }});
    }
}

// [SECTION] The characters

void MemoryGame::installCharacterCallbacks() {
    onCharacterTouch("dolphin", [this] { dolphinTouched(); });
    onCharacterTouch("dira", [this] { say("dira_touch_" + std::to_string(app().random().between(1, 2))); });
}

void MemoryGame::dolphinTouched() {
    holdIdle();
    // With false the completion of the line cut off still runs. Were it silenced, a touch during
    // dolphin_memory_complete would keep showLevelComplete from being called and the round would
    // not end.
    app().pelko().HUD->stopCharacters(false);
    say("dolphin_memory_touch_" + std::to_string(nextTouchLine_), [this] { restartIdle(); });
    // Alternates the two lines: 3 - 1 = 2 and 3 - 2 = 1.
    nextTouchLine_ = 3 - nextTouchLine_;
}

void MemoryGame::playEffect(const std::string& name) {
    app().pelko().soundmanager->loadPlayDispose(name);
}

// [SECTION] Leaving

void MemoryGame::onExit() {
    if (leaving()) return;
    // An exit in the first 1000 ms, while the cards still fly in, takes away the preview and its
    // intro line before they begin.
    app().rt().cancelTimer(previewStart_);
    leaveToGameSelection();
}

void MemoryGame::willHide() {
    // Turns, pauses and the preview may still be due when the scene hides. They are stopped here
    // so that none of them goes on to speak or open the input afterwards.
    disposeOfUnfinishedJobsIn(app(), this);
    removeEventListenersIn(app(), this);
}

} // namespace app::memory
