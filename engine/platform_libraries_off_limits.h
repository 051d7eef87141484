// SPDX-License-Identifier: GPL-3.0-or-later
// Forced into every file of the layers above the engine (engine_boundary in CMakeLists.txt): they
// reach the platform through engine/'s interfaces only. Every header of SDL and of FFmpeg passes
// through one of these include guards, so including one stops the build at once.
#pragma once
#pragma GCC poison SDL_stdinc_h_ SDL_platform_h_ AVUTIL_ATTRIBUTES_H AVUTIL_MACROS_H
