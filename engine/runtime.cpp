// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/runtime.h"

#include "engine/drawn_tree.h"
#include "engine/errors.h"
#include "engine/platform_pack.h"
#include "engine/platform_process.h"
#include "engine/tween_group.h"

#include <cstdio>

namespace engine {

// Drives the app one frame at a time, tying the backend's clock, screen and input to the display
// tree, timers, transitions, scenes, sound and video. Input injected between frames gathers in
// pending_; step joins it with scripted and polled input and hands it to the listeners through
// dispatchInput. Timers, transitions, sprites and media are updated with one clock reading taken
// early in step. run loops on runFrame, which catches what step throws, while advance calls step
// directly and lets errors through. Ending is a matter of state: quit stores an exit code, and the
// loops look at it between frames.
ScreenMetrics ScreenMetrics::fit(int pixelWidth, int pixelHeight, ContentSize content) {
    ScreenMetrics m;
    // At least one pixel each way keeps pixelsPerPoint above zero, since the origins below divide
    // by it.
    m.pixelWidth = std::max(1, pixelWidth);
    m.pixelHeight = std::max(1, pixelHeight);
    m.content = content;
    // The smaller ratio lets the whole content fit. Content of 320 x 480 on 640 x 1136 pixels
    // gives 2 from the width; the height alone would allow more, but would push the sides off the
    // screen.
    m.pixelsPerPoint = std::min(m.pixelWidth / content.width, m.pixelHeight / content.height);
    // Half the spare room, negated, so that the content sits in the middle. In the same example
    // the screen is 320 x 568 points, so originX is 0 and originY is -(568 - 480) / 2 = -44.
    m.originX = -(m.pixelWidth / m.pixelsPerPoint - content.width) / 2;
    m.originY = -(m.pixelHeight / m.pixelsPerPoint - content.height) / 2;
    return m;
}

namespace {
// The picture variant for a content scale: the same thresholds the app uses for its own files.
int variantFactor(double contentScale) {
    // Each limit belongs to the larger factor: exactly 0.5 gives 2, and 0.51 gives 1.
    if (contentScale <= 0.25) return 4;
    if (contentScale <= 0.5) return 2;
    return 1;
}
} // namespace

// Members are built in the order the class declares them, not the order written here. The
// initialisers read config_ and backend_, since the parameters have been moved from by then, and
// scenes_ needs sceneLayer_ to exist already.
Runtime::Runtime(std::unique_ptr<Backend> backend, RuntimeConfig config, Trace& trace)
    : backend_(std::move(backend)), config_(std::move(config)), trace_(trace), assets_(config_.assetDir),
      documentsDir_(config_.documentsDir), images_(assets_, trace_), stage_(Group::create()),
      sceneLayer_(Group::create()), scenes_(*sceneLayer_, trace_),
      audio_(backend_->audioDevice(), assets_, trace_), video_(backend_->videoDevice(), assets_, trace_) {
    // The clock function captures this, so the destructor has to take it back from the trace,
    // which lives outside the runtime.
    trace_.setClock([this] { return now(); });
    stage_->name = "stage";
    sceneLayer_->name = "scenes";
    stage_->insert(sceneLayer_);
    images_.setVariantFactor(variantFactor(backend_->screen().contentScale()));
    scenes_.setReadiness(pack::sceneReady);
    if (config_.traceFiles)
        assets_.watch([this](const std::string& path) { trace_.write("file", {{"path", path}}); });
    // Makes the first frame's delta count from construction instead of from zero.
    lastFrame_ = now();
}

// Scenes go first because clearing them runs their hide and destroy handlers, which may still use
// the sound, the timers and the stage.
Runtime::~Runtime() {
    scenes_.clear();
    audio_.stop(0);
    video_.unload();
    timers_.clear();
    transitions_.clear();
    stage_.reset();
    trace_.setClock(nullptr);
    if (config_.removeDocumentsAtEnd) {
        // With an error code, a file system failure is reported through the argument. An exception
        // leaving a destructor would end the process.
        std::error_code ignored; // what cannot be removed stays in the temporary folder
        std::filesystem::remove_all(documentsDir_, ignored);
    }
}

// [SECTION] The display tree

std::shared_ptr<Group> Runtime::newGroup(Group* parent) {
    // A null parent means the stage, here and in the other creators, so the object is already in
    // the tree when the caller gets it.
    auto g = Group::create();
    (parent ? parent : stage_.get())->insert(g);
    return g;
}

std::shared_ptr<Image> Runtime::newImage(const std::string& path, Group* parent) {
    auto bmp = images_.plain(path);
    // Leaving before the insert means that a missing picture changes nothing in the tree.
    if (!bmp) return nullptr;
    auto img = Image::create(bmp, bmp->width(), bmp->height());
    img->name = path;
    (parent ? parent : stage_.get())->insert(img);
    return img;
}

std::shared_ptr<Image> Runtime::newImageRect(const std::string& path, double width, double height,
                                             Group* parent) {
    auto bmp = images_.fitting(path);
    if (!bmp) return nullptr;
    // The size comes from the caller, not from the bitmap, whose pixel count depends on the
    // variant chosen.
    auto img = Image::create(bmp, width, height);
    img->name = path;
    (parent ? parent : stage_.get())->insert(img);
    return img;
}

std::shared_ptr<Rect> Runtime::newRect(double x, double y, double width, double height, Group* parent) {
    auto r = Rect::create(width, height);
    r->x = x;
    r->y = y;
    (parent ? parent : stage_.get())->insert(r);
    return r;
}

std::shared_ptr<Image> Runtime::newSheetImage(const SheetPtr& sheet, int frame, Group* parent) {
    auto img = Image::create(sheet, frame);
    (parent ? parent : stage_.get())->insert(img);
    return img;
}

std::shared_ptr<Sprite> Runtime::newSprite(const SheetPtr& sheet, std::vector<SpriteSequence> seqs,
                                           Group* parent) {
    auto sp = Sprite::create(sheet, std::move(seqs));
    (parent ? parent : stage_.get())->insert(sp);
    return sp;
}

std::shared_ptr<Image> Runtime::captureScreen(Group* parent) {
    auto bmp = backend_->captureScreen();
    if (!bmp) return nullptr;
    const ScreenMetrics m = backend_->screen();
    // Pixels over pixelsPerPoint give the screen's size in points, margins included: 640 x 1136 at
    // 2 becomes 320 x 568, which may be larger than the content.
    auto img = Image::create(bmp, m.pixelWidth / m.pixelsPerPoint, m.pixelHeight / m.pixelsPerPoint);
    img->name = "screen capture";
    img->x = m.content.width / 2;
    img->y = m.content.height / 2;
    (parent ? parent : stage_.get())->insert(img);
    return img;
}

// [SECTION] Time

TimerHandle Runtime::startTimer(double delayMs, std::function<void()> fn, int iterations) {
    return timers_.start(now(), delayMs, iterations, std::move(fn));
}

TransitionHandle Runtime::transitionTo(const DisplayPtr& object, TransitionParams params) {
    return transitions_.start(now(), object, std::move(params));
}

ListenerId Runtime::addFrameListener(std::function<void(const FrameEvent&)> fn) {
    // The list expects an answer saying whether the event was consumed. This callback has none to
    // give, so the wrapper answers false; the other void listeners below do the same.
    return frame_.add([fn = std::move(fn)](const FrameEvent& e) {
        fn(e);
        return false;
    });
}

// [SECTION] Input and events

ListenerId Runtime::addSystemListener(std::function<void(const SystemEvent&)> fn) {
    return system_.add([fn = std::move(fn)](const SystemEvent& e) {
        fn(e);
        return false;
    });
}

ListenerId Runtime::addMemoryWarningListener(std::function<void()> fn) {
    return memory_.add([fn = std::move(fn)] {
        fn();
        return false;
    });
}

ListenerId Runtime::addEventListener(const std::string& name, std::function<void(const Event&)> fn) {
    const ListenerId id = events_[name].add([fn = std::move(fn)](const Event& e) {
        fn(e);
        return false;
    });
    // Removal is given the id alone, so the name is kept to find the right list again.
    eventNames_[id] = name;
    return id;
}

bool Runtime::removeEventListener(ListenerId id) {
    auto it = eventNames_.find(id);
    if (it == eventNames_.end()) return false;
    // The entry in eventNames_ shows that the list was made by addEventListener, so the subscript
    // finds it. An emptied list stays in events_, and removing the same id twice returns false.
    const bool removed = events_[it->second].remove(id);
    eventNames_.erase(it);
    return removed;
}

void Runtime::dispatchEvent(const Event& e) {
    trace_.event(e.name);
    // An event without listeners is still traced, and find avoids making an empty list for it. The
    // map keeps this list in place even if a listener registers another name meanwhile.
    if (auto it = events_.find(e.name); it != events_.end()) it->second.dispatchAll(e);
}

void Runtime::dispatchInput(const InputEvent& e) {
    if (const auto* t = std::get_if<TouchInput>(&e)) {
        touches_.deliver(*stage_, *t);
    } else if (const auto* k = std::get_if<KeyInput>(&e)) {
        const bool consumed = keys_.dispatchUntilConsumed(k->key);
        // The platform's own answer to an unhandled back key: leave the app (never in a kiosk).
        if (!consumed && !config_.kiosk && k->key.keyName == "back" && k->key.phase == "up") quit(0);
    } else if (const auto* s = std::get_if<SystemInput>(&e)) {
        system_.dispatchAll(s->event);
    } else if (std::holds_alternative<LowMemoryInput>(e)) {
        memory_.dispatchAll();
    } else if (std::holds_alternative<QuitInput>(e)) {
        // The listeners are asked first even in a kiosk, so the app can act on the request there
        // too.
        if (!closeRequests_.dispatchUntilConsumed() && !config_.kiosk) quit(0);
    }
}

void Runtime::openURL(const std::string& url) {
    trace_.url(url);
    backend_->openURL(url);
}

double Runtime::memoryInUseKB() {
    return process::memoryInUseKB();
}

void Runtime::releaseUnusedMemory() {
    images_.purge();
    scenes_.collectGarbage();
}

// [SECTION] The loop

void Runtime::takeScreenshot(const std::string& name) {
    auto bmp = backend_->captureScreen();
    const std::filesystem::path file = std::filesystem::path(config_.screenshotDir) / (name + ".png");
    std::error_code ec;
    // A failure here is not reported on its own; it shows up when the file cannot be written.
    std::filesystem::create_directories(config_.screenshotDir, ec);
    if (!bmp || bmp->width() <= 2) {
        std::fprintf(stderr, "screenshot %s: this backend draws nothing\n", name.c_str());
        return;
    }
    if (!bmp->savePng(file.string()))
        std::fprintf(stderr, "screenshot %s: cannot write %s\n", name.c_str(), file.c_str());
}

std::vector<InputEvent> Runtime::playScript(double t) {
    // The player calls this while it steps, and for Dump and Screenshot only, so anything but a
    // dump is a screenshot.
    ScriptPlayer::Output out = script_->step(t, [this](const ScriptCommand& c) {
        if (c.kind == ScriptCommand::Dump)
            dumpTree();
        else
            takeScreenshot(c.text);
    });
    if (!out.badLine.empty()) {
        trace_.error(out.badLine);
        std::fprintf(stderr, "%s\n", out.badLine.c_str());
    }
    // This only notes the exit code. The input gathered before the quit is still returned and
    // dispatched in this frame.
    if (out.quit) quit(out.exitCode);
    // A member of a local is not moved on return by itself, so without std::move the list would be
    // copied.
    return std::move(out.input);
}

namespace {

// The group passed in is not counted. A stage holding a rectangle and a group of three images
// gives 2 + 3 = 5.
std::size_t objectsIn(const Group& g) {
    std::size_t n = g.children().size();
    for (const auto& c : g.children())
        if (c->kind() == DisplayKind::Group) n += objectsIn(static_cast<const Group&>(*c));
    return n;
}

} // namespace

// Beside the picture, what a long run watches for growth: every object of the tree, drawn or not,
// the timers, transitions and tweens under way, the frame and touch listeners, the channels playing,
// the pictures from files still held.
Json Runtime::counts() const {
    int channels = 0;
    // Channels are numbered from 1, and kChannels itself is a valid one.
    for (int c = 1; c <= Audio::kChannels; ++c)
        channels += audio_.isChannelActive(c) ? 1 : 0;
    return {{"objects", objectsIn(*stage_)},
            {"timers", timers_.size()},
            {"transitions", transitions_.size()},
            {"tweens", Tween::existing()},
            {"frameListeners", frame_.size()},
            {"touchListeners", touches_.appTouchListeners.size() + touches_.appTapListeners.size()},
            {"channels", channels},
            {"pictures", images_.inUse().size()}};
}

void Runtime::dumpTree() {
    // Testing first saves walking the whole tree when nothing would be written.
    if (trace_.enabled())
        trace_.write("tree", {{"objects", drawnObjects(*stage_, video_)}, {"counts", counts()}});
}

void Runtime::advanceSprites(Group& g, double t) {
    // The index and the size are looked up afresh on each pass, because an iterator could dangle
    // once an event changes the children.
    for (std::size_t i = 0; i < g.children().size(); ++i) {
        DisplayPtr c = g.children()[i]; // a sprite event may change the tree
        if (c->kind() == DisplayKind::Sprite)
            static_cast<Sprite&>(*c).advance(t);
        else if (c->kind() == DisplayKind::Group)
            advanceSprites(static_cast<Group&>(*c), t);
    }
}

void Runtime::step() {
    if (!started_) {
        started_ = true;
        // Goes ahead of anything injected before the first frame, so listeners hear of the start
        // before other input.
        pending_.insert(pending_.begin(), SystemInput{SystemEvent{"applicationStart"}});
    }
    const double t = now();
    std::vector<InputEvent> scripted;
    if (script_) scripted = playScript(t);
    // A resized window or a change to full screen may call for other picture variants.
    images_.setVariantFactor(variantFactor(backend_->screen().contentScale()));
    audio_.update(t);
    video_.update(t);
    audio_.deliverCompletions();
    video_.deliverEnd();
    // A change that waited for its scene's files, before the input meant for the screen it brings.
    scenes_.resumeWaiting();

    std::vector<InputEvent> input;
    // Swapping leaves pending_ empty. What a handler injects during dispatch waits for the next
    // frame and cannot grow the list being walked.
    input.swap(pending_);
    input.insert(input.end(), scripted.begin(), scripted.end());
    backend_->pollInput(input);
    for (const InputEvent& e : input)
        dispatchInput(e);

    timers_.update(t);
    transitions_.update(t);
    frame_.dispatchAll(FrameEvent{t, t - lastFrame_});
    // Set after the listeners have run. If an exception ends a frame before this line, the next
    // delta spans both frames.
    lastFrame_ = t;
    advanceSprites(*stage_, t);
    backend_->present(*stage_, video_);
    scenes_.collectGarbage();
    // A screen that went leaves the allocator holding what it freed; the next one need not find it,
    // nor what the new screen does not show once it has settled.
    const bool sceneChanged = scenes_.currentName() != sceneShown_;
    // Stored after the comparison, for the next frame to compare with. Going away and back within
    // one frame counts as no change.
    sceneShown_ = scenes_.currentName();
    // Not traced: what goes differs between a run that paints and one that does not, and a trace is
    // the same on every platform.
    const std::size_t idle = idlePictures_.frameShown(t, sceneChanged);
    if (sceneChanged || idle > 0) process::returnFreeMemory();
}

// When stopOnProgrammingError is off, the run goes on with the next frame; the rest of the failed
// one is skipped.
void Runtime::reportError(const std::string& text) {
    trace_.error(text);
    std::fprintf(stderr, "error: %s\n", text.c_str());
    if (config_.stopOnProgrammingError) quit(70);
}

void Runtime::quit(int exitCode) {
    // The first call wins: quit(2) followed by quit(0) ends with 2.
    if (!quit_) quit_ = exitCode;
}

std::optional<int> Runtime::runFrame() {
    if (quit_) return quit_;
    // Compares the clock's own reading, not the time since construction. It leaves quit_ unset, so
    // quitting() stays false after an end by duration.
    if (config_.durationMs && now() >= *config_.durationMs) return 0;
    try {
        step();
    } catch (const std::exception& e) {
        reportError(e.what());
    }
    if (!quit_) backend_->waitForNextFrame();
    return quit_;
}

int Runtime::run() {
    for (;;)
        if (const std::optional<int> code = runFrame()) return *code;
}

void Runtime::advance(double ms) {
    const double until = now() + ms;
    // The small margin keeps a rounding error from adding a frame. With a clock moving 20 ms per
    // wait, advance(50) runs frames at 20, 40 and 60.
    while (now() + 1e-9 < until && !quit_) {
        // Waits before the step, unlike runFrame, so that each frame runs at the new time. The
        // loop relies on this wait to move the clock.
        backend_->waitForNextFrame();
        step();
    }
}

} // namespace engine
