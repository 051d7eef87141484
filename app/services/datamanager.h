// SPDX-License-Identifier: GPL-3.0-or-later
// The data manager: the catalogue of packages and games, the games' data kept between runs (in the
// settings store), and the way out of the app to the sister app Skorvel, behind the parental gate.
// Made once the language is known; reached as pelko.datamanager for the rest of the run.
#pragma once
#include "app/services/settings.h"
#include "engine/json.h"
#include "engine/lifetime.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {
class App;
}

namespace app::services {

// What stands between the child and anything outside the app (the HUD's gate). Exactly one of the
// two handlers runs per opening, once the gate has closed.
class ParentalGate {
public:
    virtual ~ParentalGate() = default;
    virtual void showParentalGate(std::function<void()> onSuccess, std::function<void()> onCancel) = 0;
};

class DataManager {
public:
    // In the order of the package carousel; every package is open to the child.
    static constexpr std::array<std::string_view, 4> packages{"bear", "forest", "spider", "star"};

    // Loads the settings; a first run gets "playerCoins" 0 written.
    explicit DataManager(App& app);
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // The gate is asked for when it is needed (the HUD is made after the data manager, and goes
    // before it); a provider that gives null means there is no gate.
    void setParentalGate(std::function<ParentalGate*()> provider) { gate_ = std::move(provider); }

    // The record stored under a game's module id (its row's id in the game catalogue), or an empty
    // one (which is not stored).
    engine::Json getModuleData(std::string_view moduleId) const;
    // Stored at once.
    void setModuleData(std::string_view moduleId, engine::Json record);
    void setDeviceToken(const std::string& token);
    std::optional<std::string> getDeviceToken() const;

    // Behind the gate: Skorvel's store page for the run's PLATFORM and LANGUAGE, or its web site.
    // The callback runs once the gate has closed, passed or not.
    void openSkorvelPageInAppStore(std::function<void()> callback = nullptr);
    void openSkorvelWebsite(std::function<void()> callback = nullptr);

    Settings& settings() { return settings_; }

private:
    void throughGate(std::function<void()> onPassed, std::function<void()> callback);

    App& app_;
    Settings settings_;
    std::function<ParentalGate*()> gate_;
    engine::Lifetime lifetime_; // the gate's handlers do nothing once the data manager is gone
};

} // namespace app::services
