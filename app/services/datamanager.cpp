// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/datamanager.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/datamanager_links.h"

#include <algorithm>

namespace app::services {

namespace {

// Keeps game records and the device token in the settings store, and opens the sister app's
// addresses once the parental gate is passed. The constructor loads the settings first, as the
// getters and setters work on the loaded values. Both ways out go through throughGate, which looks
// up and opens an address only after success. These helpers pick the address from the link table.
const SkorvelLinks* linksFor(std::string_view language) {
    const auto it = std::find_if(kSkorvelLinks.begin(), kSkorvelLinks.end(),
                                 [&](const SkorvelLinks& l) { return l.language == language; });
    return it == kSkorvelLinks.end() ? nullptr : &*it;
}

std::optional<std::string> storeAddress(std::string_view platform, std::string_view language) {
    // Tested before the fallback below, which would otherwise give this language the fallback's
    // page.
    if (language == kSkorvelNoStoreLanguage) return std::nullopt;
    const SkorvelLinks* links = linksFor(language);
    // A language without a row, say "de" on "ios", gets the "dk" App Store page; websiteAddress
    // has no such fallback.
    if (!links) links = linksFor(kSkorvelFallbackLanguage);
    if (platform == "ios") return std::string(links->iosStore);
    if (platform == "android") return std::string(links->androidStore);
    return std::nullopt;
}

std::optional<std::string> websiteAddress(std::string_view language) {
    const SkorvelLinks* links = linksFor(language);
    return links ? std::optional<std::string>(links->website) : std::nullopt;
}

} // namespace

DataManager::DataManager(App& app) : app_(app), settings_(app) {
    LOG_FUNCTION;
    PRINT(app_, "init settings...");
    settings_.load();
    // A count that is not a number is as good as none.
    if (!settings_.get("playerCoins").is_number()) settings_.set("playerCoins", 0);
}

engine::Json DataManager::getModuleData(std::string_view moduleId) const {
    engine::Json stored = settings_.get(std::string(moduleId));
    return stored.is_object() ? stored : engine::Json::object();
}

void DataManager::setModuleData(std::string_view moduleId, engine::Json record) {
    // A null record removes the key instead of storing null.
    settings_.set(std::string(moduleId), std::move(record));
}

void DataManager::setDeviceToken(const std::string& token) {
    settings_.set("device_token", token);
}

std::optional<std::string> DataManager::getDeviceToken() const {
    const engine::Json token = settings_.get("device_token");
    return token.is_string() ? std::optional<std::string>(token.get<std::string>()) : std::nullopt;
}

void DataManager::openSkorvelPageInAppStore(std::function<void()> callback) {
    LOG_FUNCTION;
    throughGate(
        [this] {
            PRINT(app_, "SUCEEDED!!!!!!!!!!!!!"); // spelled as the log has always had it
            const RunConstants& p = app_.constants();
            if (const auto url = storeAddress(p.PLATFORM, p.LANGUAGE)) app_.rt().openURL(*url);
        },
        std::move(callback));
}

void DataManager::openSkorvelWebsite(std::function<void()> callback) {
    throughGate(
        [this] {
            if (const auto url = websiteAddress(app_.constants().LANGUAGE)) app_.rt().openURL(*url);
        },
        std::move(callback));
}

void DataManager::throughGate(std::function<void()> onPassed, std::function<void()> callback) {
    LOG_FUNCTION;
    // The callback is copied here and again into onSuccess, as either handler may be the one that
    // runs.
    auto onCancel = [this, callback] {
        PRINT(app_, "CANCELLED!!!!!!!!!!!!!!!!!!");
        if (callback) callback();
    };
    // Asked for at each opening, so a gate that was made or removed since the last one is noticed.
    ParentalGate* gate = gate_ ? gate_() : nullptr;
    if (!gate) { // nobody can pass a gate that is not there: nothing opens
        onCancel();
        return;
    }
    // The address is opened first and the callback runs after it, even when no address was found.
    auto onSuccess = [onPassed = std::move(onPassed), callback] {
        onPassed();
        if (callback) callback();
    };
    gate->showParentalGate(lifetime_.guard(std::move(onSuccess)), lifetime_.guard(std::move(onCancel)));
}

} // namespace app::services
