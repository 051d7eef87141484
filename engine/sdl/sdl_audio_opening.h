// SPDX-License-Identifier: GPL-3.0-or-later
// The window's audio device while its sound output is still opening (SdlMixer::openAhead). Asking
// the sound servers and drivers in turn can take longer than the app's whole start (over 100 ms
// where no sound card answers and ALSA's device watch has to be waited for), and the first frame
// need not wait for it: the app only loads sounds at its start and plays its first one later.
//   - A sound loaded before the output is open is decoded once it is: at the first frame that
//     finds it open, or at its first start, which waits for the output.
//   - A missing file loads as nothing at once, as it does on an open output; one that cannot be
//     decoded is found at that decode, and then does not start.
//   - Where no output at all can be opened, not even SDL's dummy driver, nothing plays (said once
//     on standard error).
// All on the main thread; a playback's `done` comes as the sdl audio device gives it.
#pragma once
#include "engine/audio.h"

#include <functional>
#include <memory>

namespace engine {

// `opened` tells whether the output can be taken up without waiting (SdlMixer::openedAhead).
std::unique_ptr<AudioDevice> createOpeningSdlAudioDevice(std::function<bool()> opened);

} // namespace engine
