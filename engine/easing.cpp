#include "engine/easing.h"

#include <cmath>
#include <string>
#include <utility>

namespace engine::easing {

namespace {
constexpr double kBack = 1.70158;
double outOf(double (*in)(double), double t) {
    return 1 - in(1 - t);
}
double inOutOf(double (*in)(double), double t) {
    return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
} // namespace

double linear(double t) {
    return t;
}
double inQuad(double t) {
    return t * t;
}
double outQuad(double t) {
    return outOf(inQuad, t);
}
double inOutQuad(double t) {
    return inOutOf(inQuad, t);
}
double inCubic(double t) {
    return t * t * t;
}
double outCubic(double t) {
    return outOf(inCubic, t);
}
double inOutCubic(double t) {
    return inOutOf(inCubic, t);
}
double inQuart(double t) {
    return t * t * t * t;
}
double outQuart(double t) {
    return outOf(inQuart, t);
}
double inOutQuart(double t) {
    return inOutOf(inQuart, t);
}
double inExpo(double t) {
    return t <= 0 ? 0 : std::pow(2, 10 * (t - 1));
}
double outExpo(double t) {
    return outOf(inExpo, t);
}
double inOutExpo(double t) {
    return inOutOf(inExpo, t);
}
double inBack(double t) {
    return t * t * ((kBack + 1) * t - kBack);
}
double outBack(double t) {
    return outOf(inBack, t);
}
double inOutBack(double t) {
    constexpr double s = kBack * 1.525;
    if (t < 0.5) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
    const double u = 2 * t - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}

Easing byName(std::string_view name) {
    static const std::pair<const char*, Easing> table[] = {
        {"linear", linear},         {"inQuad", inQuad},   {"outQuad", outQuad},
        {"inOutQuad", inOutQuad},   {"inCubic", inCubic}, {"outCubic", outCubic},
        {"inOutCubic", inOutCubic}, {"inQuart", inQuart}, {"outQuart", outQuart},
        {"inOutQuart", inOutQuart}, {"inExpo", inExpo},   {"outExpo", outExpo},
        {"inOutExpo", inOutExpo},   {"inBack", inBack},   {"outBack", outBack},
        {"inOutBack", inOutBack},
    };
    for (const auto& [n, fn] : table)
        if (name == n) return fn;
    return nullptr;
}

} // namespace engine::easing
