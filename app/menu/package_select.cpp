#include "app/menu/package_select.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/navigation.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/services/datamanager.h"
#include "app/services/soundmanager.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
constexpr double kCx = 240, kCy = 160;
constexpr double kStarY = 120;       // the star below the poster's centre, in the page
constexpr double kStarHiddenY = 270; // the star out of view below the zoomed poster
constexpr const char* kThemeMusic = "sfx_music_theme_track02";

// The plain ease-out and ease-in-out of the zoom; quadratic, like the named ones beside them.
constexpr engine::Easing kEaseOut = engine::easing::outQuad;
constexpr engine::Easing kEaseInOut = engine::easing::inOutQuad;

struct BounceStep {
    double delay, time, dy, rotation;
    engine::Easing easing;
};
// The star's bounce: each step moves it from where the step begins; it ends where it started.
constexpr std::array<BounceStep, 8> kBounce{{
    {0, 300, -50, -15, engine::easing::outQuart},
    {40, 150, 50, -11, engine::easing::inQuad},
    {0, 100, -30, -8, engine::easing::outQuad},
    {20, 100, 30, -5, engine::easing::inQuad},
    {0, 50, -17, -3, engine::easing::outQuad},
    {10, 50, 17, -2, engine::easing::inQuad},
    {0, 20, -7, -1, engine::easing::outQuad},
    {10, 20, 7, 0, engine::easing::inQuad},
}};

services::PlayOptions atHalfVolume() {
    services::PlayOptions o;
    o.volume = 0.5;
    return o;
}

hud::SpeakOptions keptWithDira() {
    hud::SpeakOptions o;
    o.characterOnScreen = "dolphin_dira";
    o.keepOnScreen = true;
    return o;
}
} // namespace

PackageSelect::PackageSelect(App& app) : AppScene(app) {}
PackageSelect::~PackageSelect() = default;

double PackageSelect::zoomScale() const {
    const double h = pages_.empty() || !pages_.front().frame ? 0 : pages_.front().frame->height();
    return h > 0 ? (320 - 20) / h : 1;
}

void PackageSelect::create(const engine::Json& params) {
    LOG_FUNCTION;
    engine::Runtime& rt = app().rt();
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    const std::optional<std::string>& current = app().currentPackageId();

    if (params.is_object() && params.value("mode", "") == "game_select") {
        if (current)
            mode_ = "game_select";
        else
            PRINT(app(), "game_select without a package: showing the carousel");
    }

    if (auto back = rt.newImageRect("images/menu/song-select-background.jpg", 700, 380, &view())) {
        back->x = kCx;
        back->y = kCy;
    }

    std::vector<std::string> ring(services::DataManager::packages.begin(),
                                  services::DataManager::packages.end());
    if (current) {
        auto it = std::find(ring.begin(), ring.end(), *current);
        if (it != ring.end()) std::rotate(ring.begin(), it, ring.end());
    }
    const engine::Json rotation =
        params.is_object() ? params.value("rotation", engine::Json()) : engine::Json();
    for (const std::string& id : ring)
        addPage(id, pages_.empty(), rotation);
    wrapRing(false);

    swipeArea_ = rt.newRect(kCx, kCy, b.width, b.height, &view());
    swipeArea_->alpha = 0;
    swipeArea_->name = "swipe_area";
    addEventListener(app(), this, swipeArea_, "touch",
                     listener([this](engine::TouchEvent& e) { return swipe(e); }));

    // In the order they pop up, each above the one before.
    std::array<const GameEntry*, kGameCount> byPop;
    std::transform(kGames.begin(), kGames.end(), byPop.begin(), [](const GameEntry& g) { return &g; });
    std::stable_sort(byPop.begin(), byPop.end(),
                     [](const GameEntry* a, const GameEntry* b) { return a->popDelay < b->popDelay; });
    for (const GameEntry* game : byPop) {
        GameButton button{game, newImageAtOriginalSize(app(), std::string(game->buttonImage), &view())};
        if (!button.image) continue;
        button.image->x = game->buttonX;
        button.image->y = game->buttonY;
        button.image->isVisible = false;
        button.image->name = "button_" + std::string(game->button);
        const std::size_t index = buttons_.size();
        addEventListener(app(), this, button.image, "touch",
                         listener([this, index](engine::TouchEvent& e) { return touchButton(index, e); }));
        buttons_.push_back(std::move(button));
    }
    if (mode_ == "game_select") arrangeZoomedPage();
}

void PackageSelect::addPage(const std::string& packageId, bool first, const engine::Json& rotation) {
    engine::Runtime& rt = app().rt();
    const std::string& lang = app().pelko().LANGUAGE;
    const std::optional<std::string>& current = app().currentPackageId();

    Page page;
    page.packageId = packageId;
    page.soundName = "dolphin_song_select_" + packageId;
    page.group = rt.newGroup(&view());
    page.group->name = "page_" + packageId;
    page.frame = newImageAtOriginalSize(
        app(), "images_" + lang + "/menu/" + packageId + "-page-" + lang + ".png", page.group.get());
    if (page.frame)
        page.frame->rotation =
            first && rotation.is_number() ? rotation.get<double>() : app().random().between(-5, 5);
    page.group->x = kCx + static_cast<double>(pages_.size()) * kPageStep;
    page.group->y = kCy - 20;
    if (current && *current != packageId) {
        page.group->alpha = 0.01;
        startTransition(app(), page.group, {.to = {{"alpha", 1}}, .time = 300}, this);
    }
    page.availableLabel =
        newImageAtOriginalSize(app(), "images/menu/purchase-song-star-button.png", page.group.get());
    if (page.availableLabel) page.availableLabel->y = kStarY;

    const std::size_t index = pages_.size();
    addEventListener(app(), this, page.group, "touch",
                     listener([this, index](engine::TouchEvent& e) { return touchPage(index, e); }));
    pages_.push_back(std::move(page));
}

// [SECTION] The ring

void PackageSelect::wrapRing(bool reverse) {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    const double ringLength = kPageStep * static_cast<double>(pages_.size());
    auto moveBy = [](Page& p, double dx) {
        p.group->x += dx;
        if (p.xStart) *p.xStart += dx;
    };
    auto leftPass = [&] {
        for (Page& p : pages_)
            if (p.group->x < b.xMin - kPageWidth) moveBy(p, ringLength);
    };
    auto rightPass = [&] {
        for (Page& p : pages_)
            if (p.group->x > b.xMax + kPageWidth) moveBy(p, -ringLength);
    };
    if (reverse) {
        rightPass();
        leftPass();
    } else {
        leftPass();
        rightPass();
    }
}

std::size_t PackageSelect::centredIndex() const {
    auto nearer = [](const Page& a, const Page& c) {
        return std::abs(a.group->x - kCx) < std::abs(c.group->x - kCx);
    };
    // The first of equals.
    return static_cast<std::size_t>(std::min_element(pages_.begin(), pages_.end(), nearer) - pages_.begin());
}

void PackageSelect::speakCentredName(const Page& page) {
    app().pelko().HUD->playSpeak(hud::SpeakLine{page.soundName, "dolphin", true}, *this);
}

// [SECTION] Flicks and taps

bool PackageSelect::swipe(engine::TouchEvent& e) {
    using engine::TouchPhase;
    cancelStarBounce();
    const bool released = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
    // Every finger is forgotten when it lifts, whatever the ring is doing then.
    const bool sawStart = released && flickTouches_.erase(e.id) > 0;
    if (paging_ || isGoingToNextScreen_ || mode_ == "game_select") return false;
    switch (e.phase) {
    case TouchPhase::Began:
        for (Page& p : pages_)
            p.xStart = p.group->x;
        flickTouches_.insert(e.id);
        return true;
    case TouchPhase::Moved:
        return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
        const double dx = e.x - e.xStart;
        if (std::abs(dx) <= kFlickDistance) return false; // a tap, for the page below
        // A flick whose start the ring did not see (it began while the ring was paging, or
        // before the step of another finger) would step from the positions of an earlier touch.
        if (sawStart) pageStep(dx < 0 ? -1 : 1);
        return true;
    }
    }
    return false;
}

void PackageSelect::pageStep(int direction) {
    paging_ = true;
    flickTouches_.clear(); // the fingers still down began before this step
    wrapRing(direction < 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Page& p = pages_[i];
        const double to = p.xStart.value_or(p.group->x) + kPageStep * direction;
        startTransition(app(), p.group,
                        {.to = {{"x", to}},
                         .time = 300,
                         .transition = kEaseInOut,
                         .onComplete =
                             [this, i] {
                                 if (centredIndex() == i) speakCentredName(pages_[i]);
                             }},
                        this);
    }
    startTimer(
        app(), kPagingMs,
        [this] {
            paging_ = false;
            wrapRing(false);
            armStarBounce();
        },
        std::nullopt, this);
}

bool PackageSelect::touchPage(std::size_t index, engine::TouchEvent& e) {
    Page& page = pages_[index];
    if (centredIndex() != index) return false;
    if (e.phase != engine::TouchPhase::Ended) return true;
    if (isGoingToNextScreen_ || paging_ || mode_ == "game_select") return true;
    app().pelko().soundmanager->loadPlayDispose("sfx_tap_poster");
    select(page);
    return true;
}

// [SECTION] The star

void PackageSelect::armStarBounce() {
    app().rt().cancelTimer(bounceTimer_);
    bounceTimer_ = startTimer(
        app(), kBounceEveryMs,
        [this] {
            bouncingStar_ = pages_[centredIndex()].availableLabel;
            bounceStep(0);
            armStarBounce();
        },
        std::nullopt, this);
}

void PackageSelect::cancelStarBounce() {
    app().rt().cancelTimer(bounceTimer_);
    bounceTimer_ = {};
}

bool PackageSelect::bounceArmed() const {
    return app().rt().timers().pending(bounceTimer_);
}

void PackageSelect::bounceStep(std::size_t step) {
    auto star = std::dynamic_pointer_cast<engine::Image>(bouncingStar_.lock());
    if (!star || step >= kBounce.size()) return;
    const BounceStep& s = kBounce[step];
    bounceTween_ = startTransition(app(), star,
                                   {.to = {{"y", star->y + s.dy}, {"rotation", s.rotation}},
                                    .time = s.time,
                                    .delay = s.delay,
                                    .transition = s.easing,
                                    .onComplete = [this, step] { bounceStep(step + 1); }},
                                   this);
}

// [SECTION] Game selection

void PackageSelect::select(Page& page) {
    isGoingToNextScreen_ = true;
    for (Page& p : pages_)
        if (&p != &page) startTransition(app(), p.group, {.to = {{"alpha", 0.01}}, .time = 500}, this);
    app().rt().cancelTransition(bounceTween_);
    if (page.frame)
        startTransition(app(), page.frame, {.to = {{"rotation", 0}}, .time = 150, .transition = kEaseOut},
                        this);
    startTransition(app(), page.group, {.to = {{"y", kCy}}, .time = 150, .transition = kEaseOut}, this);
    if (page.availableLabel)
        startTransition(app(), page.availableLabel,
                        {.to = {{"y", kStarHiddenY}}, .time = 400, .transition = engine::easing::inQuad},
                        this);
    for (GameButton& b : buttons_) {
        b.image->isVisible = true;
        b.image->xScale = b.image->yScale = 0.01;
    }
    app().pelko().HUD->hideInfoButton();
    if (!page.frame) return popButtons(page);
    const double s = zoomScale() + 0.2;
    startTransition(app(), page.frame,
                    {.to = {{"xScale", s}, {"yScale", s}},
                     .time = 150,
                     .transition = kEaseInOut,
                     .onComplete = [this, &page] { popButtons(page); }},
                    this);
}

void PackageSelect::popButtons(Page& page) {
    auto grow = [](double to, double delay, std::function<void()> then) {
        return Transition{.to = {{"xScale", to}, {"yScale", to}},
                          .time = 150,
                          .delay = delay,
                          .transition = kEaseInOut,
                          .onComplete = std::move(then)};
    };
    for (GameButton& b : buttons_) {
        const bool last = &b == &buttons_.back(); // the last to pop up
        const std::string packageId = page.packageId;
        auto image = b.image;
        startTransition(app(), image,
                        grow(1.2, b.game->popDelay,
                             [this, grow, image, last, packageId] {
                                 startTransition(app(), image,
                                                 grow(1, 0,
                                                      [this, last, packageId] {
                                                          if (!last) return;
                                                          app().currentPackageId() = packageId;
                                                          startPackage(packageId);
                                                      }),
                                                 this);
                             }),
                        this);
    }
    if (page.frame) startTransition(app(), page.frame, grow(zoomScale(), 0, {}), this);
}

void PackageSelect::startPackage(const std::string& packageId) {
    LOG_FUNCTION;
    PRINT(app(), "startPackage " + packageId);
    mode_ = "game_select";
    app().pelko().soundmanager->playBackgroundMusic(packageId + "_mastered.mp3", atHalfVolume());
    hud::Hud& hud = *app().pelko().HUD;
    hud.showBubbles();
    hud.setBubblesCornersOnly(true);
    const int variant = nonRepeatingRandom(app(), 1, 2, "minigame_select");
    hud.playSpeak(hud::SpeakLine{"dolphin_minigame_select_intro_" + std::to_string(variant), "dolphin", true},
                  *this, keptWithDira());
    isGoingToNextScreen_ = false;
}

bool PackageSelect::touchButton(std::size_t index, engine::TouchEvent& e) {
    using engine::TouchPhase;
    if (isGoingToNextScreen_) return false;
    GameButton& b = buttons_[index];
    if (e.phase == TouchPhase::Began) {
        app().pelko().HUD->hideInfoButton();
        b.image->xScale = b.image->yScale = 0.85;
        app().pelko().soundmanager->loadPlayDispose("sfx_tap_bubble");
    } else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
        isGoingToNextScreen_ = true;
        const engine::Json params = b.game->startParams(app());
        startTransition(app(), b.image,
                        {.to = {{"xScale", 1}, {"yScale", 1}},
                         .time = 300,
                         .transition = engine::easing::outCubic,
                         .onComplete =
                             [this, scene = std::string(b.game->scene), params] {
                                 engine::SceneOptions options;
                                 options.params = params;
                                 gotoScene(app(), scene, options);
                             }},
                        this);
    }
    return false; // the swipe area below sees it too, and ignores it in this mode
}

void PackageSelect::arrangeZoomedPage() {
    Page& page = pages_.front();
    for (Page& p : pages_)
        p.group->isVisible = &p == &page;
    if (page.frame) {
        page.frame->rotation = 0;
        page.frame->xScale = page.frame->yScale = zoomScale();
    }
    page.group->y = kCy;
    if (page.availableLabel) page.availableLabel->y = kStarHiddenY;
    for (GameButton& b : buttons_)
        b.image->isVisible = true;
}

void PackageSelect::returnToCarousel() {
    Page& page = pages_[centredIndex()];
    if (page.availableLabel) {
        page.availableLabel->y = kStarHiddenY;
        startTransition(app(), page.availableLabel,
                        {.to = {{"y", kStarY}}, .time = 400, .transition = engine::easing::outQuad}, this);
    }
    for (GameButton& b : buttons_) {
        b.image->xScale = b.image->yScale = 1.3;
        // Shrunk away, the buttons are hidden again, as the carousel made them: a button left on
        // screen at a hundredth of its size would still start its game from the carousel.
        startTransition(app(), b.image,
                        {.to = {{"xScale", 0.01}, {"yScale", 0.01}},
                         .time = 300,
                         .delay = 50,
                         .transition = kEaseInOut,
                         .onComplete = [image = b.image] { image->isVisible = false; }},
                        this);
    }
    if (page.frame)
        startTransition(app(), page.frame,
                        {.to = {{"xScale", 1}, {"yScale", 1}, {"rotation", app().random().between(-5, 5)}},
                         .time = 450,
                         .transition = engine::easing::inOutQuad},
                        this);
    startTransition(app(), page.group,
                    {.to = {{"y", kCy - 20}},
                     .time = 450,
                     .transition = engine::easing::inOutQuad,
                     .onComplete =
                         [this] {
                             hud::Hud& hud = *app().pelko().HUD;
                             hud.showExitButton();
                             hud.showInfoButton("top");
                             mode_ = "package_select";
                             isGoingToNextScreen_ = false;
                             app().pelko().soundmanager->playBackgroundMusic(kThemeMusic, atHalfVolume());
                         }},
                    this);
    for (Page& p : pages_) {
        p.group->isVisible = true;
        if (&p == &page) continue;
        p.group->alpha = 0.01;
        startTransition(app(), p.group, {.to = {{"alpha", 1}}, .time = 300, .delay = 200}, this);
    }
    app().pelko().HUD->hideAndStopCharacters(true);
}

// [SECTION] Show, hide, exit

void PackageSelect::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    hud::Hud& hud = *app().pelko().HUD;
    clearReloadScreenshot(app());
    const bool carousel = mode_ == "package_select";
    if (carousel) {
        hud.hideAndStopCharacters(true);
        hud.showInfoButton("top");
        hud::SpeakOptions options;
        options.characterOnScreen = "none";
        hud.playSpeak(hud::SpeakLine{pages_.front().soundName, "dolphin", true}, *this, options);
    } else {
        hud.playSpeak(hud::SpeakLine{"dolphin_minigame_select_return_1", "dolphin", true}, *this,
                      keptWithDira());
    }
    app().pelko().datamanager->unrequireAssignmentModules();
    hud.showMenuHUD();
    swipeArea_->isHitTestable = true;
    hud.showExitButton();
    exitListener_ = listener([this](const engine::Event&) { onExit(); });
    addEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    if (carousel) {
        armStarBounce();
        app().pelko().soundmanager->playBackgroundMusic(kThemeMusic, atHalfVolume());
    } else {
        app().pelko().soundmanager->playBackgroundMusic(*app().currentPackageId() + "_mastered.mp3",
                                                        atHalfVolume());
    }
    hud.showBubbles();
    hud.setBubblesCornersOnly(true);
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
        exitListener_.reset();
        hud.stopCharacters(true);
    } else {
        hud.setCharacterTouchCallback("dira", {}, *this);
    }
}

void PackageSelect::onExit() {
    isGoingToNextScreen_ = true;
    if (mode_ == "package_select") {
        app().pelko().HUD->hideAndStopCharacters(true);
        gotoScene(app(), "home", engine::SceneOptions{.params = {{"skipSplash", true}}});
    } else {
        returnToCarousel();
    }
}

} // namespace app
