// SPDX-License-Identifier: GPL-3.0-or-later
// The package carousel, the first mode of scene "package_select": the four package posters in an
// endless horizontal ring, one in the middle and its neighbours cut off at the screen edges. A
// flick of more than 20 points moves the ring one poster (paging, 501 ms, blocks further flicks and
// taps) and the dolphin names the poster that arrives; the star on the middle poster bounces every
// 2 s; a tap on the middle poster is handed on to the game selection.
#pragma once
#include "app/frame/jobs.h"
#include "app/menu/package_select_shared.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app {

class AppScene;

class Carousel {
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

    // The scene owns the carousel, its display and its jobs; onSelect gets the tapped middle poster.
    Carousel(AppScene& scene, PackageSelectState& state, std::function<void(Page&)> onSelect);

    // The ring, starting with the current package when there is one, and the swipe area over it.
    // rotation: the first poster's tilt in degrees, when it is a number; random from -5 to 5 else.
    void build(const engine::Json& rotation);
    void takeTouches();

    // Every 2 s, until a touch on the swipe area or the zoom.
    void armStarBounce();
    // The running bounce is stopped where it is (the zoom moves the star away).
    void stopStarBounce();
    bool bounceArmed() const;

    std::vector<Page>& pages() { return pages_; }
    const std::vector<Page>& pages() const { return pages_; }
    Page& centredPage() { return pages_[centredIndex()]; }
    const Page& centredPage() const { return pages_[centredIndex()]; }
    bool paging() const { return paging_; }

private:
    void addPage(const std::string& packageId, bool first, const engine::Json& rotation);
    void fitSwipeArea();
    void wrapRing(bool reverse);
    std::size_t centredIndex() const;
    void speakCentredName(const Page& page);

    bool swipe(engine::TouchEvent& e);
    void pageStep(int direction);
    bool touchPage(std::size_t index, engine::TouchEvent& e);

    void cancelStarBounce();
    void bounceStep(std::size_t step);

    App& app() const;

    AppScene& scene_;
    PackageSelectState& state_;
    std::function<void(Page&)> onSelect_;
    std::vector<Page> pages_;
    std::shared_ptr<engine::Rect> swipeArea_;
    bool paging_ = false;
    std::set<engine::TouchId>
        flickTouches_; // the fingers down since the last step whose "began" the ring took
    engine::TimerHandle bounceTimer_;
    engine::TransitionHandle bounceTween_;
    engine::DisplayRef bouncingStar_;
};

} // namespace app
