// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scenes.h"

#include "engine/errors.h"
#include "engine/trace.h"

namespace engine {

void SceneManager::registerScene(const std::string& name, Factory factory) {
    factories_[name] = std::move(factory);
}

std::string SceneManager::currentName() const {
    return current_ ? current_->name_ : std::string();
}

void SceneManager::gotoScene(const std::string& name, const SceneOptions& options) {
    if (!factories_.contains(name)) throw ProgrammingError("no scene named " + name);
    waiting_.reset();                                // the latest change is the one the child asked for
    if (current_ && current_->name_ == name) return; // already on screen
    if (ready_ && !ready_(name)) {
        waiting_ = Change{name, options};
        return;
    }
    change(name, options);
}

void SceneManager::resumeWaiting() {
    if (!waiting_ || (ready_ && !ready_(waiting_->name))) return;
    const Change next = std::move(*waiting_);
    waiting_.reset();
    change(next.name, next.options);
}

std::string SceneManager::waitingFor() const {
    return waiting_ ? waiting_->name : std::string();
}

void SceneManager::change(const std::string& name, const SceneOptions& options) {
    auto factory = factories_.find(name);

    std::shared_ptr<Scene> next;
    if (auto it = instances_.find(name); it != instances_.end()) {
        next = it->second;
    } else {
        next = std::shared_ptr<Scene>(factory->second());
        next->name_ = name;
        next->view_ = Group::create();
        next->view_->name = name;
        instances_[name] = next;
        next->create(options.params);
    }

    std::shared_ptr<Scene> prev = current_;
    if (prev) prev->hide(Phase::Will);
    next->show(Phase::Will);
    // The change itself: the new view goes on screen, the old one comes off.
    layer_.insert(next->view_);
    if (prev) prev->view_->removeSelf();
    current_ = next;
    if (prev) {
        previous_ = prev->name_;
        prev->hide(Phase::Did);
    }
    trace_.scene(name);
    next->show(Phase::Did);
    if (prev && recycle_ && prev != current_) removeScene(prev->name_);
}

void SceneManager::removeScene(const std::string& name) {
    auto it = instances_.find(name);
    if (it == instances_.end() || it->second == current_) return;
    std::shared_ptr<Scene> scene = it->second;
    instances_.erase(it);
    destroyInstance(std::move(scene));
}

void SceneManager::removeHidden() {
    std::vector<std::string> hidden;
    for (const auto& [name, scene] : instances_)
        if (scene != current_) hidden.push_back(name);
    for (const auto& name : hidden)
        removeScene(name);
}

void SceneManager::destroyInstance(std::shared_ptr<Scene> scene) {
    scene->destroy();
    // The view and the object may still be on the call stack (a handler that changed scenes):
    // keep them until the frame ends.
    viewGraveyard_.push_back(scene->view_);
    graveyard_.push_back(std::move(scene));
}

void SceneManager::collectGarbage() {
    // Free the objects before their views: a scene's destructor may still refer to its view.
    graveyard_.clear();
    for (auto& v : viewGraveyard_)
        v->removeSelf();
    viewGraveyard_.clear();
}

void SceneManager::clear() {
    if (current_) {
        current_->hide(Phase::Will);
        current_->hide(Phase::Did);
    }
    std::shared_ptr<Scene> cur = std::move(current_);
    for (auto& [name, scene] : instances_)
        destroyInstance(scene);
    instances_.clear();
    factories_.clear();
    waiting_.reset();
    collectGarbage();
}

} // namespace engine
