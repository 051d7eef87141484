// SPDX-License-Identifier: GPL-3.0-or-later
// The scene manager: named scenes, each with a view group, and the create / show / hide / destroy
// events. Changing from A to B runs: B create; A hide "will"; B show "will"; (the change);
// A hide "did"; B show "did"; then, when recycling is on, A destroy.
//
// A left scene's C++ object and view are kept until the end of the frame, so that a handler of
// that scene which started the change can still return safely.
//
// A change may have to wait for its scene's files (a page whose pack comes over the network): the
// readiness says whether they are at hand; until it does, the screen stays as it is and the change
// is tried again each frame (`resumeWaiting`). A later change takes the place of a waiting one.
#pragma once
#include "engine/display.h"
#include "engine/json.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Trace;

enum class Phase { Will, Did };

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(const Json& /*params*/) {}
    virtual void show(Phase) {}
    virtual void hide(Phase) {}
    virtual void destroy() {}

    Group& view() const { return *view_; }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    std::shared_ptr<Group> view_;
    std::string name_;
};

struct SceneOptions {
    std::string effect = ""; // empty: immediate
    double time = 0;
    Json params = Json::object();
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    // Whether the named scene's files are at hand, so that it can be built now.
    using Readiness = std::function<bool(const std::string& scene)>;

    SceneManager(Group& layer, Trace& trace) : layer_(layer), trace_(trace) {}

    void registerScene(const std::string& name, Factory factory);
    bool hasScene(const std::string& name) const { return factories_.count(name) > 0; }

    // Builds the scene if no instance exists (create runs with options.params), then changes to
    // it. An unknown name is a programming error. Change effects are shown as immediate changes.
    void gotoScene(const std::string& name, const SceneOptions& options = {});
    // Destroys the instance of the named scene (if it is not the one on screen).
    void removeScene(const std::string& name);
    // Destroys every instance that is not on screen.
    void removeHidden();
    void setRecycleOnSceneChange(bool on) { recycle_ = on; }
    // Without one, every scene is ready at once.
    void setReadiness(Readiness ready) { ready_ = std::move(ready); }
    // Makes the waiting change once its scene is ready (once a frame, before the input).
    void resumeWaiting();
    // The scene a change waits for, or "".
    std::string waitingFor() const;

    std::string currentName() const;
    std::string previousName() const { return previous_; }
    Scene* current() const { return current_.get(); }
    bool loaded(const std::string& name) const { return instances_.count(name) > 0; }

    // Frees what was left during this frame (end of every frame).
    void collectGarbage();
    // Destroys every scene and forgets every factory: at shutdown, or when the app that
    // registered them goes before the runtime.
    void clear();

private:
    struct Change {
        std::string name;
        SceneOptions options;
    };
    void change(const std::string& name, const SceneOptions& options);
    void destroyInstance(std::shared_ptr<Scene> scene);

    Group& layer_;
    Trace& trace_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::shared_ptr<Scene>> instances_;
    std::shared_ptr<Scene> current_;
    std::string previous_;
    bool recycle_ = false;
    Readiness ready_;
    std::optional<Change> waiting_;
    std::vector<std::shared_ptr<Scene>> graveyard_;
    std::vector<std::shared_ptr<Group>> viewGraveyard_;
};

} // namespace engine
