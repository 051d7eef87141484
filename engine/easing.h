// SPDX-License-Identifier: GPL-3.0-or-later
// Easing curves as pure functions of progress t in [0, 1], and the two ways the app names them:
// the platform transitions' names ("outQuad", the classic Penner formulas) and the tween library's
// ("quadout", which shares the polynomial curves and has an expo and a back of its own).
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

// The tween library's names: "linear", and "quad", "cubic", "quart", "quint", "expo", "sine",
// "circ", "back" each with "in", "out" or "inout" after it ("quadout", "backin"). An "out" form is
// 1 - in(1 - t). Its expo-in is 2^(10 (t - 1)), which starts just above 0, and its back-in is
// t * t * (2.7 * t - 1.7). Null for an unknown name.
Easing byTweenName(std::string_view name);
} // namespace easing

} // namespace engine
