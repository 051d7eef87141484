// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_audio.h"

#include "engine/sdl/sdl_audio_mixer.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {

int mixVolume(double volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
}

bool validChannel(int channel) {
    return channel >= 1 && channel <= Audio::kChannels;
}

} // namespace

// Which playback each engine channel holds. Every start installs its `done` here before the
// mixer can finish it; whoever takes it out (the mixer's callback, a stop, a release) calls it,
// so it runs exactly once. Mix_ functions are never called with `mutex` held: the mixer's
// callbacks take it with the mixer locked.
class SdlAudioDevice::Impl {
public:
    explicit Impl(std::shared_ptr<SdlMixer> m) : mixer(std::move(m)) {}

    struct Playback {
        std::function<void(bool)> done;
        const DeviceSound* sound = nullptr;
    };

    // Stops whatever plays on `channel` and reports it as stopped.
    void halt(int channel) {
        std::function<void(bool)> done;
        bool music = false;
        {
            std::lock_guard lock(mutex);
            done = std::move(playing[channel].done);
            playing[channel] = {};
            if (musicChannel == channel) {
                musicChannel = 0;
                music = true;
            }
        }
        // Halting also waits for a callback of this channel that the audio thread may be running.
        if (music) Mix_HaltMusic();
        Mix_HaltChannel(channel - 1);
        if (done) done(false);
    }

    void chunkFinished(int mixChannel) {
        int channel = mixChannel + 1;
        if (!validChannel(channel)) return;
        std::function<void(bool)> done;
        {
            std::lock_guard lock(mutex);
            if (channel == musicChannel) return;
            done = std::move(playing[channel].done);
            playing[channel] = {};
        }
        if (done) done(true);
    }

    void musicFinished() {
        std::function<void(bool)> done;
        {
            std::lock_guard lock(mutex);
            if (musicChannel == 0) return;
            done = std::move(playing[musicChannel].done);
            playing[musicChannel] = {};
            musicChannel = 0;
        }
        if (done) done(true);
    }

    // A sound is going away: the channels that play it stop first.
    void releasing(const DeviceSound* sound) {
        std::vector<int> channels;
        {
            std::lock_guard lock(mutex);
            for (int c = 1; c <= Audio::kChannels; ++c)
                if (playing[c].sound == sound) channels.push_back(c);
        }
        for (int c : channels)
            halt(c);
    }

    bool playsMusic(const DeviceSound* sound) const {
        std::lock_guard lock(mutex);
        return musicChannel != 0 && playing[musicChannel].sound == sound;
    }

    std::shared_ptr<SdlMixer> mixer;
    mutable std::mutex mutex;
    std::array<Playback, Audio::kChannels + 1> playing; // index: engine channel
    int musicChannel = 0;                               // engine channel of the stream, 0 = none
    std::string lastError;
};

namespace {

class MixSound final : public DeviceSound {
public:
    MixSound(std::shared_ptr<SdlAudioDevice::Impl> owner, Mix_Chunk* chunk, Mix_Music* music)
        : owner_(std::move(owner)), chunk_(chunk), music_(music) {}
    ~MixSound() override {
        owner_->releasing(this);
        if (chunk_) Mix_FreeChunk(chunk_);
        if (music_) Mix_FreeMusic(music_);
    }
    MixSound(const MixSound&) = delete;
    MixSound& operator=(const MixSound&) = delete;

    Mix_Chunk* chunk() const { return chunk_; }
    Mix_Music* music() const { return music_; }

private:
    std::shared_ptr<SdlAudioDevice::Impl> owner_; // keeps the mixer open while the sound exists
    Mix_Chunk* chunk_;
    Mix_Music* music_;
};

} // namespace

SdlAudioDevice::SdlAudioDevice(std::shared_ptr<SdlMixer> mixer)
    : impl_(std::make_shared<Impl>(std::move(mixer))) {
    Impl* impl = impl_.get(); // unregistered in the destructor, before impl_ can go
    impl_->mixer->onChannelFinished([impl](int mixChannel) { impl->chunkFinished(mixChannel); });
    impl_->mixer->onMusicFinished([impl] { impl->musicFinished(); });
}

SdlAudioDevice::~SdlAudioDevice() {
    for (int c = 1; c <= Audio::kChannels; ++c)
        impl_->halt(c);
    impl_->mixer->onChannelFinished(nullptr);
    impl_->mixer->onMusicFinished(nullptr);
}

std::unique_ptr<DeviceSound> SdlAudioDevice::load(const std::string& file, bool stream) {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    if (stream)
        music = Mix_LoadMUS(file.c_str());
    else
        chunk = Mix_LoadWAV(file.c_str());
    if (!chunk && !music) {
        std::lock_guard lock(impl_->mutex);
        impl_->lastError = Mix_GetError();
        return nullptr;
    }
    return std::make_unique<MixSound>(impl_, chunk, music);
}

bool SdlAudioDevice::start(DeviceSound& sound, int channel, int loops, double volume,
                           std::function<void(bool completed)> done) {
    auto* mix = dynamic_cast<MixSound*>(&sound);
    if (!mix || !validChannel(channel)) return false;

    impl_->halt(channel);
    if (mix->music()) {
        // SDL_mixer plays one stream at a time: a stream on another channel ends here.
        int previous;
        {
            std::lock_guard lock(impl_->mutex);
            previous = impl_->musicChannel;
        }
        if (previous != 0) impl_->halt(previous);
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->playing[channel] = {std::move(done), mix};
        if (mix->music()) impl_->musicChannel = channel;
    }

    bool started;
    if (mix->chunk()) {
        Mix_Volume(channel - 1, mixVolume(volume));
        started = Mix_PlayChannel(channel - 1, mix->chunk(), loops) >= 0;
    } else {
        Mix_VolumeMusic(mixVolume(volume));
        // Mix_PlayMusic counts passes, not repeats.
        started = Mix_PlayMusic(mix->music(), loops < 0 ? -1 : loops + 1) == 0;
    }
    if (!started) {
        std::lock_guard lock(impl_->mutex);
        impl_->lastError = Mix_GetError();
        impl_->playing[channel] = {};
        if (impl_->musicChannel == channel) impl_->musicChannel = 0;
    }
    return started;
}

void SdlAudioDevice::stop(int channel) {
    if (validChannel(channel)) impl_->halt(channel);
}

void SdlAudioDevice::setVolume(int channel, double volume) {
    if (!validChannel(channel)) return;
    bool music;
    {
        std::lock_guard lock(impl_->mutex);
        music = impl_->musicChannel == channel;
    }
    Mix_Volume(channel - 1, mixVolume(volume));
    if (music) Mix_VolumeMusic(mixVolume(volume));
}

void SdlAudioDevice::rewind(DeviceSound& sound) {
    // A stream that is not playing starts from its beginning anyway, and so does every chunk.
    auto* mix = dynamic_cast<MixSound*>(&sound);
    if (mix && mix->music() && impl_->playsMusic(mix)) Mix_RewindMusic();
}

std::string SdlAudioDevice::driver() const {
    return impl_->mixer->driver();
}

const SdlMixer& SdlAudioDevice::mixer() const {
    return *impl_->mixer;
}

std::string SdlAudioDevice::lastError() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastError;
}

std::unique_ptr<AudioDevice> createSdlAudioDevice(std::string& error) {
    auto mixer = SdlMixer::acquire(error);
    if (!mixer) return nullptr;
    return std::make_unique<SdlAudioDevice>(std::move(mixer));
}

} // namespace engine
