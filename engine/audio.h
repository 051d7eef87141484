// SPDX-License-Identifier: GPL-3.0-or-later
// Audio on numbered channels (1 to kChannels). The front end here keeps the channel table, the
// trace and the completion queue; a backend's AudioDevice only decodes and mixes.
//
// Completions (a playback ran to its end, or was stopped) are queued and delivered at the start
// of the next frame on the main thread, never from the device's own thread.
#pragma once
#include "engine/assets.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Trace;

// What a device holds for one loaded sound or stream.
class DeviceSound {
public:
    virtual ~DeviceSound() = default;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Decodes (stream = false) or opens for streaming; null when missing or undecodable.
    virtual std::unique_ptr<DeviceSound> load(const std::string& file, bool stream) = 0;
    // Starts a sound on a channel; loops -1 = forever, n = n extra passes. `done` must be
    // called exactly once, from any thread, when the playback ends by itself (completed = true)
    // or is stopped (completed = false). Returns false when it cannot start.
    virtual bool start(DeviceSound& sound, int channel, int loops, double volume,
                       std::function<void(bool completed)> done) = 0;
    virtual void stop(int channel) = 0;
    virtual void setVolume(int channel, double volume) = 0;
    virtual void rewind(DeviceSound& sound) = 0;
    // Called once per frame on the main thread (the sim device ends playbacks here).
    virtual void update(double /*nowMs*/) {}
};

struct Sound {
    std::string path; // as the app named it, relative to the asset folder
    bool stream = false;
    std::unique_ptr<DeviceSound> device; // empty once disposed
};
using SoundHandle = std::shared_ptr<Sound>;

struct AudioCompletion {
    int channel = 0;
    bool completed = false;
};

struct PlayRequest {
    int channel = 0; // 0 = the first free channel
    int loops = 0;   // extra passes; -1 = forever
    std::function<void(const AudioCompletion&)> onComplete;
};

class Audio {
public:
    static constexpr int kChannels = 32;

    Audio(AudioDevice& device, const Assets& assets, Trace& trace);

    SoundHandle loadSound(const std::string& path) { return load(path, false); }
    SoundHandle loadStream(const std::string& path) { return load(path, true); }
    // Returns the channel it plays on, or 0 when nothing plays.
    int play(const SoundHandle& sound, PlayRequest request);
    void stop(int channel); // 0 = every channel
    void setVolume(int channel, double volume);
    double volume(int channel) const;
    void rewind(const SoundHandle& sound);
    // Releases the sound's data; channels still playing it are stopped first.
    void dispose(const SoundHandle& sound);
    // The lowest channel that is not playing, or 0 when all are busy.
    int findFreeChannel() const;
    bool isChannelActive(int channel) const;

    // Delivers the completions that arrived since the last call (start of each frame).
    void deliverCompletions();
    void update(double nowMs) { device_.update(nowMs); }

private:
    SoundHandle load(const std::string& path, bool stream);
    struct Channel {
        bool active = false;
        double volume = 1;
        std::uint64_t playback = 0; // which start the channel's state belongs to
        const Sound* sound = nullptr;
    };
    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }

    AudioDevice& device_;
    const Assets& assets_;
    Trace& trace_;
    std::vector<Channel> channels_;
    std::uint64_t nextPlayback_ = 0;
    std::map<std::uint64_t, std::function<void(const AudioCompletion&)>> callbacks_; // by playback

    struct Done {
        int channel;
        std::uint64_t playback;
        bool completed;
    };
    // Shared with the device's callbacks, which may outlive this object on the device's thread.
    struct CompletionQueue {
        std::mutex mutex;
        std::vector<Done> items;
    };
    std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
};

} // namespace engine
