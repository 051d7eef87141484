// SPDX-License-Identifier: GPL-3.0-or-later
// Facts about the running process that each platform finds its own way (engine/posix/process.cpp
// on Linux, engine/web/process.cpp in WebAssembly).
#pragma once
#include <string>

namespace engine::process {

// The memory the process holds, in KB, as the platform counts it (resident pages on Linux, the
// heap in WebAssembly); 0 when it cannot be told.
double memoryInUseKB();
// The program's own file, for what is installed beside it; "" when there is none.
std::string executablePath();
// Lets every block of a megabyte or more go back to the system when it is freed (where the
// allocator would keep it otherwise).
void returnLargeBlocksWhenFreed();
// Gives the memory the allocator holds free back to the system (after a screen has gone, whose
// pictures and scratch leave holes in the heaps of the threads that made them).
void returnFreeMemory();

// Whether the leak checker runs at the end of this build's runs (AddressSanitizer): such a run
// frees everything it made before it ends, so that only a leak is left for the checker to see.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeakCheckedAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLeakCheckedAtExit = true;
#else
inline constexpr bool kLeakCheckedAtExit = false;
#endif
#else
inline constexpr bool kLeakCheckedAtExit = false;
#endif

} // namespace engine::process
