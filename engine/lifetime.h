// SPDX-License-Identifier: GPL-3.0-or-later
// Liveness tokens: a context (a scene, a HUD piece) owns a Lifetime; callbacks it hands to
// long-lived services are wrapped with guard() and become no-ops once the context is gone.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    using Watch = std::weak_ptr<const char>;
    Watch watch() const { return token_; }
    bool alive() const { return token_ != nullptr; }
    // Ends the context early (before its destructor), e.g. in a scene's destroy step.
    void end() { token_.reset(); }

    // Wraps f so that it runs only while this lifetime lasts. A guarded call after the end
    // returns a value-initialised result (false for handlers that report consumption).
    template <class F> auto guard(F f) const {
        return [w = watch(), f = std::move(f)](auto&&... args) {
            using R = std::invoke_result_t<F&, decltype(args)...>;
            if (w.expired()) {
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return R{};
            }
            return f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

// A callback that can only be made bound to a lifetime, and does nothing once that lifetime has
// ended. A service that keeps a caller's callback for later takes one of these, so that there is no
// unguarded way to hand it one.
template <class... Args> class BoundCallback {
public:
    BoundCallback() = default;
    template <class F> BoundCallback(const Lifetime& owner, F f) : fn_(owner.guard(std::move(f))) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(Args... args) const {
        if (fn_) fn_(std::forward<Args>(args)...);
    }

private:
    std::function<void(Args...)> fn_;
};

} // namespace engine
