// SPDX-License-Identifier: GPL-3.0-or-later
// The parental gate: before the app sends anyone out of itself, an adult swipes two fingers in a
// direction the gate picks at random and shows in the current language. It closes with the success
// callback 1000 ms after an accepted swipe, or with the cancel callback on its back button or the
// back key; exactly one of the two runs per opening.
//
// A layer of the HUD, drawn above everything else in it; its group is empty while it is closed.
// It is the data manager's gate (services::ParentalGate).
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_piece.h"
#include "app/services/datamanager.h"
#include "engine/display.h"
#include "engine/input.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace app {

class App;

namespace hud {

class ParentalGate : public services::ParentalGate, public HudPiece {
public:
    // Its group is added to parent; without a parent the owner inserts view() where the gate belongs.
    explicit ParentalGate(App& app);
    ParentalGate(App& app, engine::Group& parent);
    ~ParentalGate() override;

    // Opens the gate with the callbacks of this opening (either may be empty). A gate that is still
    // open closes first, as cancelled, so that its opening too gets its one callback.
    void show(std::function<void()> successCallback, std::function<void()> cancelCallback);
    bool isOpen() const { return open_ != nullptr; }
    // After a resize: the open gate keeps its place on screen (`kept`, in layer points, makes up for
    // the layer's move); its back button stays in the corner.
    void followEdges(engine::Point kept);

    // The data manager's interface: show(). The HUD's own showParentalGate also sends the
    // characters off screen.
    void showParentalGate(std::function<void()> onSuccess, std::function<void()> onCancel) override {
        show(std::move(onSuccess), std::move(onCancel));
    }

    // Angles in degrees, 0 to the right, 90 up: into -180 to 180, and the gap between two, 0 to 180.
    static double normalize(double angle);
    static double difference(double a, double b);

private:
    enum class Status { successful = 0, failed = 1, undetermined = 2 };
    struct Finger {
        double x = 0, y = 0, xStart = 0, yStart = 0;
        engine::TouchPhase phase = engine::TouchPhase::Began;
        Status status = Status::undetermined;
    };
    // Everything of one opening; its jobs and subscriptions end with it.
    struct Opening : JobContext {
        std::function<void()> success, cancel;
        double target = 0;
        bool passed = false;
        std::map<engine::TouchId, Finger> touches;
        std::vector<engine::TouchId> active; // in the order the fingers went down
        std::shared_ptr<engine::Rect> cover; // holds the gate's touches, whatever pictures there are
        // Decoration may be missing (null); the direction and the back button are always there,
        // as their pictures or as stand-ins.
        std::shared_ptr<engine::Image> backdrop, headline, boxBegin, boxSwipe, boxComplete, direction, back;
    };

    void build(Opening& o);
    bool gesture(engine::TouchEvent& e);
    void evaluate(Opening& o);
    void forgetTouches(Opening& o);
    bool backPressed(engine::TouchEvent& e);
    void close(bool passed);
    void discard(Opening& o);

    std::unique_ptr<Opening> open_;
};

} // namespace hud
} // namespace app
