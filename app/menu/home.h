// SPDX-License-Identifier: GPL-3.0-or-later
// "home": the home screen. An underwater picture with four fish swimming between its back and front
// layers, the home dolphin and Dira and Zidar, the song button, two invisible touch areas that lead
// to "package_select", and the sister-app icon behind the parental gate. On the first visit of a run
// the splash opens it; with params.skipSplash it is idle at once.
#pragma once
#include "app/frame/scene.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

namespace services {
class AnimationSet;
}
class Splash;

class Home : public AppScene {
public:
    struct Fish {
        std::shared_ptr<engine::Sprite> sprite;
        double speed = 0; // points per frame; positive swims right
        double oscilationY = 90;
        double amplitude = 10; // points
        double frequency = 0;  // radians per ms
        double scale = 0.7;
        bool isAnimating = false;
        SequencePtr currentTransition; // the touch pulse
        double pulse = 1;              // the pulse's factor on top of scale
    };

    explicit Home(App& app);
    ~Home() override;

    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;
    void hide(engine::Phase phase) override;

    // Called by the splash once its circle has closed.
    void splashEnded();

    // For the tests.
    bool skipSplash() const { return skipSplash_; }
    Splash* splash() const { return splash_.get(); }
    const std::vector<Fish>& fish() const { return fish_; }
    const std::shared_ptr<engine::Group>& fishLayer() const { return fishLayer_; }
    const std::shared_ptr<engine::Sprite>& homeDolphin() const { return homeDolphin_; }
    const std::shared_ptr<engine::Sprite>& diraZidar() const { return diraZidar_; }
    const std::shared_ptr<engine::Image>& skorvelIcon() const { return skorvelIcon_; }

protected:
    void dispose() override;

private:
    void placeSkorvelIcon();
    void addFish(const std::string& sequence);
    void drawLooks(Fish& f);
    void moveFish(const engine::FrameEvent& e);
    bool touchFish(std::size_t index, engine::TouchEvent& e);
    bool start(engine::TouchEvent& e);
    double swimSpeed();

    bool skipSplash_ = false;
    std::unique_ptr<Splash> splash_;
    std::vector<Fish> fish_;
    std::shared_ptr<engine::Group> fishLayer_;
    std::shared_ptr<engine::Sprite> homeDolphin_, diraZidar_;
    std::shared_ptr<engine::Image> skorvelIcon_;
    std::shared_ptr<services::AnimationSet> fishSet_, dolphinSet_, diraZidarSet_;
    Listener mover_;
};

} // namespace app
