// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

// SDL_mixer's callbacks are plain functions without user data, so the listeners live here.
struct Listeners {
    std::mutex mutex; // taken with the mixer locked (see the header's lock order)
    std::function<void(int)> channelFinished;
    std::function<void()> musicFinished;
    std::vector<std::pair<int, SdlMixer::Postmix>> postmix;
    int nextPostmixId = 1;
};

Listeners& listeners() {
    static Listeners l;
    return l;
}

std::mutex& openMutex() {
    static std::mutex m;
    return m;
}

std::weak_ptr<SdlMixer>& openMixer() {
    static std::weak_ptr<SdlMixer> m;
    return m;
}

void SDLCALL channelFinished(int channel) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    if (l.channelFinished) l.channelFinished(channel);
}

void SDLCALL musicFinished() {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    if (l.musicFinished) l.musicFinished();
}

void SDLCALL postmixEffect(int /*channel*/, void* stream, int bytes, void* /*udata*/) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    for (auto& [id, fn] : l.postmix)
        fn(static_cast<std::uint8_t*>(stream), bytes);
}

bool openDevice(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // Only the rate may differ from what we ask: the video's sound is converted to the rate the
    // device runs at, and a fixed sample format keeps the mixing of that sound simple.
    if (Mix_OpenAudioDevice(SdlMixer::kFrequency, AUDIO_S16SYS, 2, SdlMixer::kBufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The first try at the default device, under way on its own thread or done and not yet taken up.
// An SDL thread: SDL gives back what it keeps per thread (its error message) when one of its own
// ends, and not for a thread it did not make.
struct Opening {
    SDL_Thread* thread = nullptr;
    bool ok = false;
    std::string why;
    std::atomic<bool> done = false; // ok and why are written
    void finish() {
        if (thread) SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    }
    ~Opening() { finish(); }
};

int SDLCALL openInTheBackground(void* opening) {
    auto& o = *static_cast<Opening*>(opening);
    o.ok = openDevice(o.why);
    o.done = true;
    return 0;
}

std::unique_ptr<Opening>& pendingOpening() {
    static std::unique_ptr<Opening> o;
    return o;
}

} // namespace

void SdlMixer::openAhead() {
    std::lock_guard lock(openMutex());
    if (!openMixer().expired() || pendingOpening()) return;
    auto opening = std::make_unique<Opening>();
    opening->thread = SDL_CreateThread(openInTheBackground, "audio open", opening.get());
    // Without a thread the next acquire opens the device itself.
    if (opening->thread) pendingOpening() = std::move(opening);
}

bool SdlMixer::openedAhead() {
    std::lock_guard lock(openMutex());
    return !pendingOpening() || pendingOpening()->done;
}

void SdlMixer::dropOpenedAhead() {
    std::lock_guard lock(openMutex());
    const std::unique_ptr<Opening> opening = std::move(pendingOpening());
    if (!opening) return;
    opening->finish();
    if (!opening->ok) return; // it closed itself
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<SdlMixer> SdlMixer::acquire(std::string& error) {
    std::lock_guard lock(openMutex());
    if (auto open = openMixer().lock()) return open;

    std::string why;
    bool opened;
    if (const std::unique_ptr<Opening> opening = std::move(pendingOpening())) {
        opening->finish();
        opened = opening->ok;
        why = opening->why;
    } else {
        opened = openDevice(why);
    }
    if (!opened) {
        // No usable device: the dummy driver consumes samples at the real rate, so playbacks
        // still end after their duration and nothing else has to know.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string dummyWhy;
        bool ok = openDevice(dummyWhy);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            error = "cannot open audio: " + why + "; dummy driver: " + dummyWhy;
            return nullptr;
        }
    }

    std::shared_ptr<SdlMixer> mixer(new SdlMixer);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    mixer->frequency_ = frequency;
    mixer->channels_ = channels;
    mixer->format_ = format;
    const char* driver = SDL_GetCurrentAudioDriver();
    mixer->driver_ = driver ? driver : "";

    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kMixChannels);
    Mix_ChannelFinished(channelFinished);
    Mix_HookMusicFinished(musicFinished);
    Mix_RegisterEffect(MIX_CHANNEL_POST, postmixEffect, nullptr, nullptr);
    openMixer() = mixer;
    return mixer;
}

SdlMixer::~SdlMixer() {
    std::lock_guard lock(openMutex());
    Mix_UnregisterEffect(MIX_CHANNEL_POST, postmixEffect);
    {
        auto& l = listeners();
        std::lock_guard listenersLock(l.mutex);
        l.channelFinished = nullptr;
        l.musicFinished = nullptr;
        l.postmix.clear();
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixer::onChannelFinished(std::function<void(int)> fn) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    l.channelFinished = std::move(fn);
}

void SdlMixer::onMusicFinished(std::function<void()> fn) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    l.musicFinished = std::move(fn);
}

int SdlMixer::addPostmix(Postmix fn) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    int id = l.nextPostmixId++;
    l.postmix.emplace_back(id, std::move(fn));
    return id;
}

void SdlMixer::removePostmix(int id) {
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.postmix, [id](const auto& entry) { return entry.first == id; });
}

} // namespace engine
