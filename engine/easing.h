// Easing curves as pure functions of progress t in [0, 1]; classic (Penner) formulas.
#pragma once
#include <string_view>

namespace engine {

using Easing = double (*)(double);

namespace easing {
double linear(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double inCubic(double t);
double outCubic(double t);
double inOutCubic(double t);
double inQuart(double t);
double outQuart(double t);
double inOutQuart(double t);
double inExpo(double t);
double outExpo(double t);
double inOutExpo(double t);
double inBack(double t);
double outBack(double t);
double inOutBack(double t);

// "linear", "inQuad", "outCubic", "inOutBack", ...; null for an unknown name.
Easing byName(std::string_view name);
} // namespace easing

} // namespace engine
