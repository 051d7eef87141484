// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::easing {

namespace {

constexpr double kBack = 1.70158;

// Runs the curve backwards in both time and value: for inQuad at 0.25 it gives 1 - 0.75 * 0.75 =
// 0.4375. The curve is a template argument, so each instance is a plain function that fits the
// name tables.
template <Easing In> double out(double t) {
    return 1 - In(1 - t);
}
template <Easing In> double inOut(double t) {
    return t < 0.5 ? In(2 * t) / 2 : 1 - In(2 - 2 * t) / 2;
}

// The tween library's curves that the transitions do not name, or draw otherwise.
double inQuint(double t) {
    return t * t * t * t * t;
}
double inSine(double t) {
    return 1 - std::cos(t * std::numbers::pi / 2);
}
double inCirc(double t) {
    // The clamp keeps a t slightly past 1 from taking the root of a negative number, which would
    // yield NaN.
    return 1 - std::sqrt(std::max(0.0, 1 - t * t));
}
// Has no special case for 0, unlike inExpo: it starts at 2^-10, about 0.001.
double inTweenExpo(double t) {
    return std::pow(2.0, 10 * (t - 1));
}
double inTweenBack(double t) {
    return t * t * (2.7 * t - 1.7);
}

struct NamedEasing {
    std::string_view name;
    Easing fn;
};

// Matches exactly, case included. An unknown name gives nullptr, so callers must check before
// calling the result.
Easing find(std::string_view name, const auto& table) {
    for (const NamedEasing& e : table)
        if (e.name == name) return e.fn;
    return nullptr;
}

} // namespace

double linear(double t) {
    return t;
}
double inQuad(double t) {
    return t * t;
}
double outQuad(double t) {
    return out<inQuad>(t);
}
double inOutQuad(double t) {
    return inOut<inQuad>(t);
}
double inCubic(double t) {
    return t * t * t;
}
double outCubic(double t) {
    return out<inCubic>(t);
}
double inOutCubic(double t) {
    return inOut<inCubic>(t);
}
double inQuart(double t) {
    return t * t * t * t;
}
double outQuart(double t) {
    return out<inQuart>(t);
}
double inOutQuart(double t) {
    return inOut<inQuart>(t);
}
// The power alone never reaches 0, so the start is pinned. Through the mirroring, this also makes
// outExpo and inOutExpo end at exactly 1.
double inExpo(double t) {
    return t <= 0 ? 0 : std::pow(2, 10 * (t - 1));
}
double outExpo(double t) {
    return out<inExpo>(t);
}
double inOutExpo(double t) {
    return inOut<inExpo>(t);
}
// Dips below 0 until t is about 0.63, then climbs to 1: at 0.5 it gives about -0.088. Users of the
// value must accept results outside 0 to 1.
double inBack(double t) {
    return t * t * ((kBack + 1) * t - kBack);
}
double outBack(double t) {
    return out<inBack>(t);
}
// Not inOut<inBack>, because the overshoot factor is larger here, about 2.59. Both halves still
// meet at 0.5: there u is -1, and (-(s + 1) + s + 2) / 2 is 0.5.
double inOutBack(double t) {
    constexpr double s = kBack * 1.525;
    if (t < 0.5) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
    const double u = 2 * t - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}

Easing byName(std::string_view name) {
    static constexpr NamedEasing table[] = {
        {"linear", linear},         {"inQuad", inQuad},   {"outQuad", outQuad},
        {"inOutQuad", inOutQuad},   {"inCubic", inCubic}, {"outCubic", outCubic},
        {"inOutCubic", inOutCubic}, {"inQuart", inQuart}, {"outQuart", outQuart},
        {"inOutQuart", inOutQuart}, {"inExpo", inExpo},   {"outExpo", outExpo},
        {"inOutExpo", inOutExpo},   {"inBack", inBack},   {"outBack", outBack},
        {"inOutBack", inOutBack},
    };
    return find(name, table);
}

// The quad, cubic and quart curves are shared with byName, but expo and back are not, so "backin"
// and "inBack" give slightly different values.
Easing byTweenName(std::string_view name) {
    static constexpr NamedEasing table[] = {
        {"linear", linear},
        {"quadin", inQuad},
        {"quadout", outQuad},
        {"quadinout", inOutQuad},
        {"cubicin", inCubic},
        {"cubicout", outCubic},
        {"cubicinout", inOutCubic},
        {"quartin", inQuart},
        {"quartout", outQuart},
        {"quartinout", inOutQuart},
        {"quintin", inQuint},
        {"quintout", out<inQuint>},
        {"quintinout", inOut<inQuint>},
        {"expoin", inTweenExpo},
        {"expoout", out<inTweenExpo>},
        {"expoinout", inOut<inTweenExpo>},
        {"sinein", inSine},
        {"sineout", out<inSine>},
        {"sineinout", inOut<inSine>},
        {"circin", inCirc},
        {"circout", out<inCirc>},
        {"circinout", inOut<inCirc>},
        {"backin", inTweenBack},
        {"backout", out<inTweenBack>},
        {"backinout", inOut<inTweenBack>},
    };
    return find(name, table);
}

} // namespace engine::easing
