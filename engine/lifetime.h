// Liveness tokens: a context (a scene, a HUD piece) owns a Lifetime; callbacks it hands to
// long-lived services are wrapped with guard() and become no-ops once the context is gone.
#pragma once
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

} // namespace engine
