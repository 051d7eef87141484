// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's events as the engine sees them: the mouse as one finger in content points (letterbox and
// high-DPI included) with a fresh id each press, real fingers with ids of their own, SDL's emulated copies
// dropped, the back key, the system events; and the same through a real window's event queue.
#include "sdl_window.h"

#include "engine/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <variant>

using namespace engine;
using namespace engine::sdl;

namespace {

// Builds a press or release of a mouse button in window pixels. The default `which` of 0 stands
// for a real mouse; passing SDL_TOUCH_MOUSEID instead marks the event as one SDL made from a
// finger, which the mapper has to drop.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Carries a position but sets no button state, so whether a motion is a drag or a hover must come
// from the presses the mapper has already seen.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Positions are fractions of the window from 0 to 1, as SDL reports fingers, not pixels. The
// default device only has to differ from SDL_MOUSE_TOUCHID, which marks touches SDL made from the
// mouse. The fractions whose results are compared (0.25, 0.5, 0.75) are exact in a float, so the
// expected points carry no rounding from here.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Sets the keycode but no scancode, so the tests pin a mapping by keycode. A nonzero `repeat`
// means the key is being held down.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Window events share one type and differ in this inner code, so they need a builder of their own
// beside plain().
SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Window and drawable sizes are passed apart so that a high-DPI screen can be imitated: the
// letterbox is fitted to the drawable, while mouse positions arrive in window pixels. For 1136 x
// 640 the scale is the smaller of 1136/480 and 640/320, so 2 pixels a point; 568 points then span
// the width, 88 more than the content, which puts 44 on each side.
PointerGeometry geometry(int windowW, int windowH, int drawableW, int drawableH) {
    return PointerGeometry{windowW, windowH, ScreenMetrics::fit(drawableW, drawableH, {480, 320})};
}

// Feeds the events in order through one mapper, whose state carries over from event to event and
// from call to call. The result is one flat list: a dropped event leaves no slot, so indices count
// what came out, not what went in.
std::vector<InputEvent> run(InputMapper& mapper, std::initializer_list<SDL_Event> events) {
    std::vector<InputEvent> out;
    for (const SDL_Event& e : events)
        mapper.translate(e, out);
    return out;
}

// Both steps are checked: at() throws past the end and std::get throws when the event is not a
// touch, so a wrong kind of event fails the test. The reference points into `out`, which must
// outlive it and must not grow meanwhile.
const TouchInput& touchAt(const std::vector<InputEvent>& out, std::size_t i) {
    return std::get<TouchInput>(out.at(i));
}

// Goes from window pixels to drawable pixels to points, then takes off the margin. High-DPI
// example: 524 of 568 window pixels is 1048 of 1136 drawable ones, 524 points at 2 pixels a point,
// less 44 gives 480. Positions in the margin are not clamped: at 720 x 540 the top row is 20
// points above the content, so y is -20.
TEST(PointerGeometry, WindowPixelsLandOnContentPoints) {
    struct Case {
        const char* what;
        PointerGeometry g;
        double wx, wy, x, y;
    } cases[] = {
        {"side margins: the content starts 44 points in", geometry(1136, 640, 1136, 640), 88, 0, 0, 0},
        {"side margins: centre", geometry(1136, 640, 1136, 640), 568, 320, 240, 160},
        {"high-DPI: half as many window pixels as drawable ones", geometry(568, 320, 1136, 640), 44, 0, 0, 0},
        {"high-DPI: bottom right of the content", geometry(568, 320, 1136, 640), 524, 320, 480, 320},
        {"top and bottom margins (1.5 pixels a point)", geometry(720, 540, 720, 540), 0, 30, 0, 0},
        {"top and bottom margins: in the margin", geometry(720, 540, 720, 540), 360, 0, 240, -20},
        {"exact fit", geometry(960, 640, 960, 640), 480, 320, 240, 160},
    };
    for (const Case& c : cases) {
        const Point p = c.g.windowToContent(c.wx, c.wy);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
    }
}

// Fractions cover the drawable with its margins, not just the content. The middle is therefore the
// content's middle under any centred letterbox, while (0, 0) is the screen's origin: (-44, 0) for
// the 1136 x 640 drawable and (0, -20) for 720 x 540.
TEST(PointerGeometry, NormalisedFingerPositionsSpanTheWholeDrawable) {
    for (const PointerGeometry& g :
         {geometry(1136, 640, 1136, 640), geometry(568, 320, 1136, 640), geometry(720, 540, 720, 540)}) {
        const Point centre = g.normalisedToContent(0.5, 0.5);
        EXPECT_NEAR(centre.x, 240, 1e-9);
        EXPECT_NEAR(centre.y, 160, 1e-9);
        const Point corner = g.normalisedToContent(0, 0);
        EXPECT_NEAR(corner.x, g.metrics.originX, 1e-9);
        EXPECT_NEAR(corner.y, g.metrics.originY, 1e-9);
    }
}

// Six events go in and three come out: the hover before the press, the right button during it and
// the motion after the release give nothing. The right press in the middle also must not end or
// restart the touch, which the shared id below shows.
TEST(InputMapper, TheMouseIsOneFingerWhileTheLeftButtonIsDown) {
    InputMapper m;
    m.setGeometry(geometry(1136, 640, 1136, 640));
    const auto out = run(m, {
                                mouseMotion(100, 100), // hovering is not touching
                                mouseButton(SDL_MOUSEBUTTONDOWN, 88, 20),
                                mouseMotion(108, 40),
                                mouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_RIGHT),
                                mouseButton(SDL_MOUSEBUTTONUP, 128, 60),
                                mouseMotion(300, 300),
                            });
    ASSERT_EQ(out.size(), 3u);
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
    // Window pixels halved, less the 44 points of margin in x: (88, 20) becomes (0, 10), (108, 40)
    // becomes (10, 20) and (128, 60) becomes (20, 30).
    const Point points[] = {{0, 10}, {10, 20}, {20, 30}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(touchAt(out, i).phase, phases[i]);
        EXPECT_EQ(touchAt(out, i).id, touchAt(out, 0).id) << "one press, one touch";
        EXPECT_DOUBLE_EQ(touchAt(out, i).x, points[i].x);
        EXPECT_DOUBLE_EQ(touchAt(out, i).y, points[i].y);
    }
}

// A capture or a focus entry that an earlier press left behind must not catch the next one.
TEST(InputMapper, EveryPressOfTheMouseIsATouchOfItsOwn) {
    InputMapper m;
    m.setGeometry(geometry(1136, 640, 1136, 640));
    std::vector<InputEvent> out = run(m, {
                                             mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100),
                                             mouseButton(SDL_MOUSEBUTTONUP, 100, 100),
                                             mouseButton(SDL_MOUSEBUTTONDOWN, 200, 100),
                                             mouseMotion(210, 100),
                                             mouseButton(SDL_MOUSEBUTTONUP, 210, 100),
                                             finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f),
                                             mouseButton(SDL_MOUSEBUTTONDOWN, 300, 100),
                                         });
    // Appends to the same list, so the cancellations follow the seven touches already there: two
    // touches are still down, the finger and the third press, which makes nine.
    m.cancelAll(out); // the app loses the screen while the third press is down
    ASSERT_EQ(out.size(), 9u);
    // Slots by order of arrival: 0 and 1 are the first press, 2 to 4 the second with its motion, 5
    // the finger, 6 the third press.
    const TouchId first = touchAt(out, 0).id, second = touchAt(out, 2).id, fingerId = touchAt(out, 5).id,
                  third = touchAt(out, 6).id;
    EXPECT_EQ(touchAt(out, 1).id, first);
    EXPECT_EQ(touchAt(out, 3).id, second);
    EXPECT_EQ(touchAt(out, 4).id, second);
    EXPECT_NE(second, first);
    EXPECT_NE(fingerId, first);
    EXPECT_NE(fingerId, second);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_NE(third, fingerId);
    // Phase and id are compared as pairs and in order: the mouse is cancelled before the finger. A
    // change of that order in cancelAll fails here even if both touches are still cancelled.
    std::vector<std::pair<TouchPhase, TouchId>> cancelled;
    for (std::size_t i = 7; i < out.size(); ++i)
        cancelled.emplace_back(touchAt(out, i).phase, touchAt(out, i).id);
    EXPECT_EQ(cancelled, (std::vector<std::pair<TouchPhase, TouchId>>{{TouchPhase::Cancelled, third},
                                                                      {TouchPhase::Cancelled, fingerId}}))
        << "the press that is down is cancelled under its own id";
}

// SDL can report one contact twice, as a finger and as a mouse, in either direction. Letting both
// through would turn one touch into two, so the copy is recognised by its reserved mouse or touch
// id.
TEST(InputMapper, SdlsEmulatedCopiesAreDropped) {
    InputMapper m;
    m.setGeometry(geometry(1136, 640, 1136, 640));
    const auto out = run(m, {
                                mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID),
                                mouseMotion(20, 20, SDL_TOUCH_MOUSEID),
                                mouseButton(SDL_MOUSEBUTTONUP, 20, 20, SDL_TOUCH_MOUSEID),
                                finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
                                finger(SDL_FINGERUP, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
                            });
    EXPECT_TRUE(out.empty());
}

// SDL may use a finger id again after the finger is lifted, as finger 0 does here, so the mapper
// cannot pass SDL's ids on. Of the eight events two vanish, the repeated down and the motion after
// the lift, which leaves six.
TEST(InputMapper, FingersGetTheirOwnIdsNeverTheMouses) {
    InputMapper m;
    m.setGeometry(geometry(1136, 640, 1136, 640));
    const auto out = run(m, {
                                finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f),
                                finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f),
                                finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f), // repeated down: ignored
                                finger(SDL_FINGERMOTION, 0, 0.75f, 0.5f),
                                finger(SDL_FINGERUP, 0, 0.75f, 0.5f),
                                finger(SDL_FINGERMOTION, 0, 0.1f, 0.1f), // no longer down
                                finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f),   // a new touch
                                mouseButton(SDL_MOUSEBUTTONDOWN, 568, 320),
                            });
    ASSERT_EQ(out.size(), 6u);
    const TouchInput& first = touchAt(out, 0);
    const TouchInput& second = touchAt(out, 1);
    EXPECT_NE(first.id, second.id);
    EXPECT_DOUBLE_EQ(first.x, 240);
    // The drawable is 568 points wide and the content starts 44 in, so a quarter of the way across
    // is 142 - 44 = 98; three quarters, below, is 426 - 44 = 382.
    EXPECT_DOUBLE_EQ(second.x, 0.25 * 568 - 44);
    EXPECT_EQ(touchAt(out, 2).phase, TouchPhase::Moved);
    EXPECT_EQ(touchAt(out, 2).id, first.id);
    EXPECT_DOUBLE_EQ(touchAt(out, 2).x, 0.75 * 568 - 44);
    EXPECT_EQ(touchAt(out, 3).phase, TouchPhase::Ended);
    EXPECT_EQ(touchAt(out, 3).id, first.id);
    EXPECT_EQ(touchAt(out, 4).phase, TouchPhase::Began);
    EXPECT_NE(touchAt(out, 4).id, first.id) << "a finger that was lifted comes back as a new touch";
    EXPECT_NE(touchAt(out, 4).id, second.id);
    for (const TouchInput* f : {&first, &second, &touchAt(out, 4)})
        EXPECT_NE(touchAt(out, 5).id, f->id) << "the mouse is never one of the fingers";
}

// The keys the app hears, by name: the back key (Escape, Backspace, the system's back), and the
// digits and Enter (a kiosk's code); no other key, and no repeat.
TEST(InputMapper, BackDigitAndEnterKeys) {
    struct Case {
        SDL_Event e;
        const char* name; // nullptr: nothing
        const char* phase;
    } cases[] = {
        {key(SDL_KEYDOWN, SDLK_ESCAPE), "back", "down"},
        {key(SDL_KEYUP, SDLK_ESCAPE), "back", "up"},
        {key(SDL_KEYDOWN, SDLK_BACKSPACE), "back", "down"},
        {key(SDL_KEYUP, SDLK_BACKSPACE), "back", "up"},
        {key(SDL_KEYDOWN, SDLK_AC_BACK), "back", "down"},
        {key(SDL_KEYUP, SDLK_AC_BACK), "back", "up"},
        {key(SDL_KEYDOWN, SDLK_0), "0", "down"},
        {key(SDL_KEYUP, SDLK_9), "9", "up"},
        {key(SDL_KEYDOWN, SDLK_KP_0), "0", "down"},
        {key(SDL_KEYDOWN, SDLK_KP_1), "1", "down"},
        {key(SDL_KEYDOWN, SDLK_KP_9), "9", "down"},
        {key(SDL_KEYDOWN, SDLK_RETURN), "enter", "down"},
        {key(SDL_KEYUP, SDLK_KP_ENTER), "enter", "up"},
        {key(SDL_KEYDOWN, SDLK_ESCAPE, 1), nullptr, nullptr}, // held down: the key repeats
        {key(SDL_KEYDOWN, SDLK_5, 1), nullptr, nullptr},
        {key(SDL_KEYDOWN, SDLK_a), nullptr, nullptr},
        {key(SDL_KEYDOWN, SDLK_KP_PLUS), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new mapper for each case, so a key going up is translated with no key down before it:
        // releases are reported on their own, not matched to a press.
        InputMapper m;
        std::vector<InputEvent> out;
        m.translate(c.e, out);
        // Must come before the checks below, which read out[0] and compare against a name that is
        // null in these cases.
        if (!c.name) {
            EXPECT_TRUE(out.empty()) << SDL_GetKeyName(c.e.key.keysym.sym);
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << SDL_GetKeyName(c.e.key.keysym.sym);
        const KeyEvent& k = std::get<KeyInput>(out[0]).key;
        EXPECT_EQ(k.keyName, c.name);
        EXPECT_EQ(k.phase, c.phase);
    }
}

// Reduces an event to a word so that whole sequences compare as lists. Ids, positions and key
// names are lost, so a test that cares about them has to look at the event itself. Whatever is not
// matched above the last line counts as "key".
std::string describe(const InputEvent& e) {
    if (auto* s = std::get_if<SystemInput>(&e)) return s->event.type;
    if (std::holds_alternative<LowMemoryInput>(e)) return "lowMemory";
    if (std::holds_alternative<QuitInput>(e)) return "quit";
    if (auto* t = std::get_if<TouchInput>(&e)) return std::string("touch ") + toString(t->phase);
    return "key";
}

// SDL announces each change twice, as about to happen and as done, and a minimised window may go
// to the background as well. The app must hear one suspend and one resume, so the mapper remembers
// whether it is suspended: a second suspend gives nothing, nor does a restore with no suspend
// before it. A finger is cancelled before the suspend, and its later release is then silent.
TEST(InputMapper, SystemEvents) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    } cases[] = {
        {"background and foreground",
         {plain(SDL_APP_WILLENTERBACKGROUND), plain(SDL_APP_DIDENTERBACKGROUND),
          plain(SDL_APP_WILLENTERFOREGROUND), plain(SDL_APP_DIDENTERFOREGROUND)},
         {"applicationSuspend", "applicationResume"}},
        {"minimise and restore",
         {window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_RESTORED)},
         {"applicationSuspend", "applicationResume"}},
        {"restoring a window that was only maximised", {window(SDL_WINDOWEVENT_RESTORED)}, {}},
        {"minimised and then sent to the background",
         {window(SDL_WINDOWEVENT_MINIMIZED), plain(SDL_APP_DIDENTERBACKGROUND)},
         {"applicationSuspend"}},
        {"terminating", {plain(SDL_APP_TERMINATING)}, {"applicationExit"}},
        {"low memory", {plain(SDL_APP_LOWMEMORY)}, {"lowMemory"}},
        {"window closed", {plain(SDL_QUIT)}, {"quit"}},
        {"a finger down when the app goes away is cancelled first",
         {finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), plain(SDL_APP_WILLENTERBACKGROUND),
          finger(SDL_FINGERUP, 3, 0.5f, 0.5f)},
         {"touch began", "touch cancelled", "applicationSuspend"}},
    };
    for (const Case& c : cases) {
        // Fresh for each case, or a case that ends suspended would swallow the next one's suspend.
        // No geometry is set, since describe() ignores positions.
        InputMapper m;
        std::vector<InputEvent> out;
        for (const SDL_Event& e : c.events)
            m.translate(e, out);
        std::vector<std::string> got;
        for (const InputEvent& e : out)
            got.push_back(describe(e));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Through a real window: what is pushed on SDL's queue comes out of pollInput, in the window's
// own letterbox; F11 belongs to the backend.
TEST(SdlBackendInput, PushedEventsComeOutInContentPoints) {
    SDL_TEST_OPEN_WINDOW(backend, 1136, 640, "");
    // Kept apart from `out` below, so that events from opening the window cannot shift the exact
    // list expected there.
    std::vector<InputEvent> drain;
    backend->pollInput(drain); // the window's own start-up events

    const ScreenMetrics m = backend->screen();
    // Xvfb has no high-DPI scaling: window coordinates are drawable pixels.
    const int cx = int((240 - m.originX) * m.pixelsPerPoint);
    const int cy = int((160 - m.originY) * m.pixelsPerPoint);
    // Copied out of the list because SDL_PushEvent takes a pointer to a non-const event. It
    // returns 1 only when the event was queued; 0 means a filter dropped it and a negative value
    // an error.
    for (SDL_Event e :
         {mouseButton(SDL_MOUSEBUTTONDOWN, cx, cy), mouseButton(SDL_MOUSEBUTTONUP, cx, cy),
          mouseButton(SDL_MOUSEBUTTONDOWN, cx, cy, SDL_TOUCH_MOUSEID), key(SDL_KEYDOWN, SDLK_F11),
          key(SDL_KEYUP, SDLK_F11), key(SDL_KEYDOWN, SDLK_ESCAPE), plain(SDL_QUIT)})
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();

    std::vector<InputEvent> out;
    backend->pollInput(out);
    std::vector<std::string> got;
    for (const InputEvent& e : out)
        got.push_back(describe(e));
    // Seven events were pushed and four come out: the emulated press is dropped and neither the
    // press nor the release of F11 reaches the app.
    EXPECT_EQ(got, (std::vector<std::string>{"touch began", "touch ended", "key", "quit"}));
    // The comparison above does not stop the test when it fails, so the size is asserted before
    // each index is used.
    ASSERT_GE(out.size(), 1u);
    const TouchInput& t = std::get<TouchInput>(out[0]);
    // The pixel position was cut to a whole number, which can move it by almost a pixel, hence the
    // tolerance of one point.
    EXPECT_NEAR(t.x, 240, 1);
    EXPECT_NEAR(t.y, 160, 1);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(std::get<TouchInput>(out[1]).id, t.id);
}

} // namespace
