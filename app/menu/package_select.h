// "package_select": the four package posters in an endless horizontal ring (the carousel), and the
// game selection of one package (the same scene in mode "game_select").
//
// Carousel: one poster in the middle, its neighbours cut off at the screen edges. A flick of more
// than 20 points moves the ring one poster (paging, 501 ms, blocks further flicks and taps) and the
// dolphin names the poster that arrives; the star on the middle poster bounces every 2 s; a tap on
// the middle poster zooms into its game selection. The exit button leads home.
//
// Game selection: the zoomed poster with four game buttons around it and the package's song. Each
// button starts its game, and every game comes back with params.mode = "game_select". The exit
// button turns the zoomed poster back into the carousel.
//
// params: mode ("package_select" when absent, or "game_select"), rotation (the first poster's tilt
// in degrees; random from -5 to 5 when absent).
#pragma once
#include "app/frame/scene.h"
#include "app/games/game_catalog.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app {

class PackageSelect : public AppScene {
public:
    static constexpr double kPageWidth = 285;
    static constexpr double kPageStep = kPageWidth + 10;
    static constexpr double kFlickDistance = 20; // points; a release this close is a tap
    static constexpr double kPagingMs = 501;
    static constexpr double kBounceEveryMs = 2000;

    struct Page {
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Image> frame;          // the poster, tilted
        std::shared_ptr<engine::Image> availableLabel; // the star, 120 points below the centre
        std::string packageId;
        std::string soundName;             // the dolphin's line naming the package
        std::optional<double> xStart = {}; // x when the current touch began
    };

    struct GameButton {
        const GameEntry* game; // its row in the catalogue
        std::shared_ptr<engine::Image> image;
    };

    explicit PackageSelect(App& app);
    ~PackageSelect() override;

    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;
    void hide(engine::Phase phase) override;

    // For the tests.
    const std::string& mode() const { return mode_; }
    const std::vector<Page>& pages() const { return pages_; }
    const std::vector<GameButton>& gameButtons() const { return buttons_; }
    const Page& centredPage() const { return pages_[centredIndex()]; }
    bool isGoingToNextScreen() const { return isGoingToNextScreen_; }
    bool paging() const { return paging_; }
    bool bounceArmed() const;
    // The zoomed poster's scale: the poster 20 points less high than the content.
    double zoomScale() const;

private:
    void addPage(const std::string& packageId, bool first, const engine::Json& rotation);
    void wrapRing(bool reverse);
    std::size_t centredIndex() const;
    void speakCentredName(const Page& page);

    bool swipe(engine::TouchEvent& e);
    void pageStep(int direction);
    bool touchPage(std::size_t index, engine::TouchEvent& e);

    void armStarBounce();
    void cancelStarBounce();
    void bounceStep(std::size_t step);

    void select(Page& page);
    void popButtons(Page& page);
    void startPackage(const std::string& packageId);
    bool touchButton(std::size_t index, engine::TouchEvent& e);
    void arrangeZoomedPage();
    void returnToCarousel();

    void onExit();

    std::string mode_ = "package_select";
    std::vector<Page> pages_;
    std::vector<GameButton> buttons_;
    std::shared_ptr<engine::Rect> swipeArea_;
    bool paging_ = false;
    bool isGoingToNextScreen_ = false;
    std::set<engine::TouchId>
        flickTouches_; // the fingers down since the last step whose "began" the ring took
    engine::TimerHandle bounceTimer_;
    engine::TransitionHandle bounceTween_;
    engine::DisplayRef bouncingStar_;
    Listener exitListener_;
};

} // namespace app
