// SPDX-License-Identifier: GPL-3.0-or-later
// "splash": the logo inside a circle that opens and closes while the dolphin speaks the intro line,
// shown over the home screen on its first visit of a run. A touch on the picture cuts the opening
// short; the closing circle then calls the scene's splashEnded, once.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"

#include <memory>

namespace app {

class App;
class Home;

class Splash : public JobContext {
public:
    explicit Splash(App& app) : app_(app) {}
    ~Splash();
    Splash(const Splash&) = delete;
    Splash& operator=(const Splash&) = delete;

    void show(Home& scene);
    void dispose();

    bool outroStarted() const { return outroStarted_; }
    const std::shared_ptr<engine::Group>& maskedGroup() const { return masked_; }
    const std::shared_ptr<engine::Image>& background() const { return background_; }

private:
    void startOutro();
    void stopRays();
    void letGoOfPictures();

    App& app_;
    Home* scene_ = nullptr;
    std::shared_ptr<engine::Image> cover_, background_, rays_, logo_;
    std::shared_ptr<engine::Group> masked_;
    engine::TransitionHandle opening_{};
    Listener raysTurner_, skipTouch_, skipTap_;
    bool skipped_ = false;
    bool outroStarted_ = false;
};

} // namespace app
