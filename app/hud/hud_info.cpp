// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_info.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/utilities.h"
#include "app/hud/hud_press.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

namespace app::hud {

using engine::TouchPhase;

// Shows an info button on the HUD and, when it is released, lays a page with a picture in the
// current language over the screen. Opening builds the page's objects in one go, then fades in the
// backdrop and after it the picture; closing runs the fades in reverse and only then removes
// everything. The page record exists from opening until that last step, and together with the
// closing flag it keeps a second opening or closing from starting in between.
InfoButton::InfoButton(App& app) : HudPiece(app, "info"), button_(engine::Group::create()) {
    button_->name = "infoButton";
    view_->insert(button_);
    components::newImageAtOriginalSizeOrStandIn(app_, "images/hud/button-info.png", *button_);
    // Visible at the layer's origin until the first screen places or hides it.
    handleTouches(button_, [this](engine::TouchEvent& e) { return touch(e); });
}

// The old place is noted before placing, so a visible button pops in again only if it really
// moved; asking for the same position twice changes nothing on screen.
void InfoButton::show(const std::string& position) {
    const double x = button_->x, y = button_->y;
    place(position);
    const bool moved = x != button_->x || y != button_->y;
    if (button_->isVisible && !moved) return;
    popIn(button_);
}

// Any position other than "bottom" means the top right. The offsets are for the button's centre:
// at the bottom, a button 40 wide gets x 24, which leaves a margin of 4. The position is
// remembered so that a resize can place the button again.
void InfoButton::place(const std::string& position) {
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const double w = button_->width(), h = button_->height();
    const bool bottom = position == "bottom";
    button_->x = bottom ? w / 2 + 4 : screen.width - 75;
    button_->y = bottom ? screen.height - h / 2 - 4 : h / 2 + 4;
    position_ = position;
}

void InfoButton::followEdges(engine::Point kept) {
    if (position_) place(*position_);
    if (!page_) return;
    const engine::DisplayPtr cover = page_->cover.lock(), backdrop = page_->backdrop.lock();
    // The cover doubles as the backdrop when the backdrop image is missing; listed twice, it would
    // shift by twice the distance. The back button is left out because it keeps to the top-left
    // corner.
    for (const engine::DisplayPtr& o : {cover, backdrop == cover ? nullptr : backdrop, page_->picture.lock()})
        if (o) {
            o->x += kept.x;
            o->y += kept.y;
        }
}

void InfoButton::hide(bool immediately) {
    if (immediately) {
        button_->isVisible = false;
        return;
    }
    if (!button_->isVisible) return;
    shrinkOut(button_);
}

bool InfoButton::touch(engine::TouchEvent& e) {
    if (e.phase != TouchPhase::Ended) return false;
    app_.pelko().soundmanager->loadPlayDispose("sfx_button_01");
    startPressAnimation(app_, this, button_);
    openPage(); // at once, not after the press animation
    return true;
}

namespace {

// Fades an object; a missing picture waits the same time, so that the page's steps always go on.
void fade(App& app, JobContext* context, const engine::DisplayPtr& object, double alpha,
          std::function<void()> then) {
    if (object)
        startTransition(app, object, {.to = {{"alpha", alpha}}, .time = 500, .onComplete = std::move(then)},
                        context);
    else if (then)
        startTimer(app, 500, std::move(then), 1, context);
}

} // namespace

void InfoButton::openPage() {
    if (page_) return; // one page at a time; it covers the button while it is there
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const std::string& L = app_.pelko().LANGUAGE;
    // The layer's origin is the screen's corner, so the content centre is shifted by the screen's
    // minimum: a centre x of 240 with xMin -40 gives 280.
    const double cx = kContentCentre.x - screen.xMin, cy = kContentCentre.y - screen.yMin;
    engine::Runtime& rt = app_.rt();

    // Nothing below the page reacts while it is open, whatever pictures there are: its cover takes
    // every touch and tap on its area, and shows in place of a backdrop that is missing.
    auto cover =
        components::newModalCover(*view_, cx, cy, 700, 380, [](engine::TouchEvent&) { return true; });
    engine::DisplayPtr backdrop = rt.newImageRect("images/parental_gate/fade.png", 700, 380, view_.get());
    if (!backdrop) {
        cover->isVisible = true;
        backdrop = cover;
    }
    auto picture = rt.newImageRect("images_" + L + "/menu/info-screen-" + L + ".jpg", 700, 380, view_.get());
    for (const engine::DisplayPtr& p : {backdrop, engine::DisplayPtr(picture)})
        if (p) {
            p->x = cx;
            p->y = cy;
            p->alpha = 0.01;
        }
    // Added last, so it lies above the cover and gets its touches before the cover takes them.
    auto back = components::newImageOrStandIn(app_, "images/hud/back-button.png", 41, 42, *view_);

    page_ = std::make_unique<Page>();
    page_->cover = cover;
    page_->backdrop = backdrop;
    page_->picture = picture;
    page_->back = back;
    // Held weakly: the picture may have failed to load or be gone when the backdrop's 500 ms are
    // over, and its fade is then skipped.
    const engine::DisplayRef pictureRef = picture;
    fade(app_, this, backdrop, 1, [this, pictureRef] {
        if (auto p = pictureRef.lock()) fade(app_, this, p, 1, nullptr);
    });

    back->x = back->width() / 2 + 4;
    back->y = back->height() / 2 + 4;
    const engine::DisplayRef backRef = back;
    handleTouches(back, [this, backRef](engine::TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) {
            app_.pelko().soundmanager->loadPlayDispose("sfx_button_01");
            if (auto b = backRef.lock()) startPressAnimation(app_, this, b, [this] { closePage(); });
        }
        return true;
    });
    // The back key is still consumed while the page fades out: closePage() then does nothing, but
    // the key goes no further.
    page_->keyListener = listener([this](const engine::KeyEvent& e) {
        if (e.keyName != "back" || e.phase != "up") return false;
        closePage();
        return true;
    });
    addEventListener(app_, this, appWide, "key", page_->keyListener);
}

// The back button shrinks while the picture fades, then the backdrop takes another 500 ms. The
// cover stays until the end, so for about 1000 ms nothing below can be touched.
void InfoButton::closePage() {
    if (!page_ || closing_) return; // once per opening
    closing_ = true;
    if (auto back = page_->back.lock())
        startTransition(app_, back,
                        {.to = {{"alpha", 0.01}, {"xScale", 0.01}, {"yScale", 0.01}}, .time = 500}, this);
    const engine::DisplayRef backdropRef = page_->backdrop;
    fade(app_, this, page_->picture.lock(), 0.01, [this, backdropRef] {
        fade(app_, this, backdropRef.lock(), 0.01, [this] {
            stopHandlingTouches(page_->back.lock());
            // Must come before the page is reset, since the page holds the listener needed to
            // unregister it.
            removeEventListener(app_, this, appWide, "key", page_->keyListener);
            for (const auto& ref : {page_->cover, page_->backdrop, page_->back, page_->picture})
                if (auto o = ref.lock()) o->removeSelf();
            page_.reset();
            closing_ = false;
        });
    });
}

} // namespace app::hud
