// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime: one thread runs everything, in this order every frame:
//   0. the script's commands that are due (what they look at is the frame on screen, the last
//      one drawn; a streamed headless script may wait here for its next line);
//   1. audio and video completions that arrived since the last frame;
//   2. input events (injected first, then the script's, then the backend's) in arrival order;
//   3. due timers; 4. platform transitions; 5. per-frame listeners in the order added;
//   6. sprites advance; 7. the frame is drawn; 8. objects left during the frame are freed.
#pragma once
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/idle_pictures.h"
#include "engine/image_loader.h"
#include "engine/input.h"
#include "engine/listeners.h"
#include "engine/scenes.h"
#include "engine/script.h"
#include "engine/timers.h"
#include "engine/trace.h"
#include "engine/transitions.h"
#include "engine/video.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

struct FrameEvent {
    double time = 0;  // clock ms at this frame
    double delta = 0; // ms since the previous frame
};

struct RuntimeConfig {
    std::string assetDir;
    std::string documentsDir;
    bool removeDocumentsAtEnd = false; // a folder made for this run alone
    std::string screenshotDir = "screenshots";
    std::optional<double> durationMs;
    bool stopOnProgrammingError = true; // headless runs end on the first programming error
    // A kiosk: a back key nobody answers leaves the app running, and so does a close request
    // nobody answers (the app answers it with whatever must come before the end).
    bool kiosk = false;
    // The trace names every file of the pack the app opens (what a page must fetch first).
    bool traceFiles = false;
};

class Runtime {
public:
    Runtime(std::unique_ptr<Backend> backend, RuntimeConfig config, Trace& trace);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // [SECTION] The display tree
    // The stage holds, from the bottom: the scene layer (scene views), then whatever the app adds.
    Group& stage() { return *stage_; }
    Group& sceneLayer() { return *sceneLayer_; }
    std::shared_ptr<Group> newGroup(Group* parent = nullptr);
    // A picture at its natural size, from the plain file; null when missing.
    std::shared_ptr<Image> newImage(const std::string& path, Group* parent = nullptr);
    // A picture at width x height points, from the variant that fits the screen; null when missing.
    std::shared_ptr<Image> newImageRect(const std::string& path, double width, double height,
                                        Group* parent = nullptr);
    std::shared_ptr<Rect> newRect(double x, double y, double width, double height, Group* parent = nullptr);
    std::shared_ptr<Image> newSheetImage(const SheetPtr& sheet, int frame, Group* parent = nullptr);
    std::shared_ptr<Sprite> newSprite(const SheetPtr& sheet, std::vector<SpriteSequence> seqs,
                                      Group* parent = nullptr);
    // The last frame as an image of the whole screen, centred on the content centre.
    std::shared_ptr<Image> captureScreen(Group* parent = nullptr);
    ImageLoader& images() { return images_; }

    // [SECTION] Time
    double now() const { return backend_->now(); }
    TimerHandle startTimer(double delayMs, std::function<void()> fn, int iterations = 1);
    bool cancelTimer(TimerHandle h) { return timers_.cancel(h); }
    TransitionHandle transitionTo(const DisplayPtr& object, TransitionParams params);
    bool cancelTransition(TransitionHandle h) { return transitions_.cancel(h); }
    ListenerId addFrameListener(std::function<void(const FrameEvent&)> fn);
    bool removeFrameListener(ListenerId id) { return frame_.remove(id); }
    Timers& timers() { return timers_; }
    Transitions& transitions() { return transitions_; }

    // [SECTION] Input and events
    TouchDispatcher& touches() { return touches_; }
    ListenerId addTouchListener(std::function<bool(TouchEvent&)> fn) {
        return touches_.appTouchListeners.add(std::move(fn));
    }
    bool removeTouchListener(ListenerId id) { return touches_.appTouchListeners.remove(id); }
    ListenerId addKeyListener(std::function<bool(const KeyEvent&)> fn) { return keys_.add(std::move(fn)); }
    bool removeKeyListener(ListenerId id) { return keys_.remove(id); }
    ListenerId addSystemListener(std::function<void(const SystemEvent&)> fn);
    bool removeSystemListener(ListenerId id) { return system_.remove(id); }
    // The window's close request (its close button, Alt+F4, the script's `close`): a listener that
    // returns true has answered it and the run goes on; unanswered, it ends the run, except in a
    // kiosk, where it is ignored.
    ListenerId addCloseRequestListener(std::function<bool()> fn) { return closeRequests_.add(std::move(fn)); }
    bool removeCloseRequestListener(ListenerId id) { return closeRequests_.remove(id); }
    ListenerId addMemoryWarningListener(std::function<void()> fn);
    bool removeMemoryWarningListener(ListenerId id) { return memory_.remove(id); }
    // Named app-wide events; every dispatch is on the trace.
    ListenerId addEventListener(const std::string& name, std::function<void(const Event&)> fn);
    bool removeEventListener(ListenerId id);
    void dispatchEvent(const Event& e);
    // Puts input into the queue as if the platform had reported it (tests, scripts).
    void inject(InputEvent e) { pending_.push_back(std::move(e)); }

    // [SECTION] Scenes, audio, video, system
    SceneManager& scenes() { return scenes_; }
    Audio& audio() { return audio_; }
    VideoView& video() { return video_; }
    const Assets& assets() const { return assets_; }
    Trace& trace() { return trace_; }
    std::string platformName() const { return backend_->platformName(); }
    bool isSimulator() const { return backend_->isSimulator(); }
    ScreenMetrics screen() const { return backend_->screen(); }
    // Created by whoever writes there first.
    const std::filesystem::path& documentsDir() const { return documentsDir_; }
    void openURL(const std::string& url);
    void hideStatusBar() { backend_->hideStatusBar(); }
    // Just before the process ends with the run (app::Run::exitWithTheProcess).
    void leaveTheScreen() { backend_->leaveTheScreen(); }
    // Memory in use by the process, in kilobytes.
    static double memoryInUseKB();
    // Releases cached data nothing uses any more (after a low-memory warning).
    void releaseUnusedMemory();

    // [SECTION] The loop
    void setScript(std::vector<ScriptCommand> commands) { setScript(ScriptPlayer(std::move(commands))); }
    void setScript(ScriptPlayer player) { script_.emplace(std::move(player)); }
    // Runs one frame.
    void step();
    // One frame of the run as run() runs it (an error in it reported, the duration kept), and the
    // backend's wait for the next one (which moves a fixed or virtual clock on), for a platform
    // whose loop is not ours: a browser calls it from its frame callback, since it must get
    // control back after each frame, and its backend's wait returns at once. The exit code once
    // the run has ended; nothing before.
    std::optional<int> runFrame();
    // Runs frames until quit, the duration, or a programming error, waiting for each next frame
    // between them; returns the exit code.
    int run();
    // Runs frames until the clock has moved on by ms (tests).
    void advance(double ms);
    void quit(int exitCode = 0);
    bool quitting() const { return quit_.has_value(); }
    // Reports an error that reached the top: trace, standard error, and (headless) the end.
    void reportError(const std::string& text);

private:
    void dispatchInput(const InputEvent& e);
    // Runs the script's due commands; returns the input they make for this frame.
    std::vector<InputEvent> playScript(double now);
    void takeScreenshot(const std::string& name);
    // One trace line listing what the screen shows (drawn_tree.h) and how much is alive.
    void dumpTree();
    Json counts() const;
    void advanceSprites(Group& g, double now);

    std::unique_ptr<Backend> backend_;
    RuntimeConfig config_;
    Trace& trace_;
    Assets assets_;
    std::filesystem::path documentsDir_;
    ImageLoader images_;
    IdlePictures idlePictures_{images_};
    std::shared_ptr<Group> stage_;
    std::shared_ptr<Group> sceneLayer_;
    Timers timers_;
    Transitions transitions_;
    ListenerList<const FrameEvent&> frame_;
    TouchDispatcher touches_;
    ListenerList<const KeyEvent&> keys_;
    ListenerList<const SystemEvent&> system_;
    ListenerList<> memory_;
    ListenerList<> closeRequests_;
    std::map<ListenerId, std::string> eventNames_;
    std::map<std::string, ListenerList<const Event&>> events_;
    SceneManager scenes_;
    Audio audio_;
    VideoView video_;
    std::optional<ScriptPlayer> script_;
    std::vector<InputEvent> pending_;
    double lastFrame_ = 0;
    std::string sceneShown_; // the scene of the last frame
    bool started_ = false;
    std::optional<int> quit_;
};

} // namespace engine
