// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_video.h"

#include "engine/sdl/media_clock.h"
#include "engine/sdl/media_decoder.h"
#include "engine/sdl/sdl_audio_mixer.h"

#include <SDL_audio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace engine {

namespace {

// How far the decoder runs ahead of the picture on screen.
constexpr std::size_t kQueuedPictures = 8;
constexpr double kQueuedSoundMs = 500;
// When the sound runs dry this far behind the pictures already decoded, the track is taken to
// have ended early and the pictures go on by steady time instead of waiting for it.
constexpr double kSoundGoneMs = 500;
// Pictures piled up while waiting for sound beyond this are dropped, oldest first.
constexpr std::size_t kMaxQueuedPictures = 48;

double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool mixableFormat(std::uint16_t format) {
    return format == AUDIO_S16SYS || format == AUDIO_S32SYS || format == AUDIO_F32SYS;
}

} // namespace

// One open file. Three threads meet here, all under `mutex`: the decoder thread fills
// `pictures` and `sound`; the audio thread takes sound and moves the clock; the main thread
// picks the picture due (present) and gives commands.
struct SdlVideoDevice::Session {
    // `sound`: the file has a sound track and the mixer can take it.
    Session(std::string f, std::shared_ptr<SdlMixer> m, MediaAudioFormat format, bool sound,
            std::uint64_t firstSerial)
        : file(std::move(f)), mixer(std::move(m)), audio(format), withSound(sound), clock(withSound),
          serial(firstSerial) {
        thread = std::thread([this] { run(); });
        if (withSound) postmix = mixer->addPostmix([this](std::uint8_t* out, int bytes) { mix(out, bytes); });
    }

    ~Session() {
        if (postmix) mixer->removePostmix(postmix); // not with `mutex` held: mix() takes it
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // [SECTION] Decoder thread

    bool wantsMore() const {
        const bool picturesFull = pictures.size() >= kQueuedPictures;
        const bool soundFull =
            !withSound || soundBytes >= kQueuedSoundMs / 1000.0 * audio.frequency * audio.bytesPerFrame();
        return !(picturesFull && soundFull);
    }

    void run() {
        // Opening probes the streams and starts the codec's threads: milliseconds that the main
        // thread does not wait for.
        std::string error;
        decoder = MediaDecoder::open(file, withSound ? &audio : nullptr, error);
        std::vector<MediaPicture> newPictures;
        std::vector<MediaSound> newSound;
        std::unique_lock lock(mutex);
        if (!decoder) {
            // The header looked right but the rest does not decode: a video that ends at once.
            failure = error;
            decoderDone = true;
            clock.soundFinished(steadyMs());
        } else if (withSound && !decoder->hasAudio()) {
            clock.soundFinished(steadyMs());
        }
        while (!stopping) {
            if (seekPending && !decoder) seekPending = false;
            if (seekPending) {
                seekPending = false;
                decoderDone = false;
                lock.unlock();
                decoder->seekToStart();
                lock.lock();
                continue;
            }
            if (!decoderDone) {
                if (!wantsMore()) {
                    wake.wait(lock);
                    continue;
                }
                for (auto& buffer : spare)
                    decoder->recycle(std::move(buffer));
                spare.clear();
                lock.unlock();
                const bool more = decoder->step(newPictures, newSound);
                lock.lock();
                if (!seekPending && !stopping) accept(newPictures, newSound, more);
                newPictures.clear();
                newSound.clear();
                continue;
            }
            // Everything is decoded: the end comes when the clock gets there.
            const double now = steadyMs();
            if (playing && !endedFired && clock.position(now) >= endMs) {
                endedFired = true;
                playing = false;
                present(now);
                clock.stop(now);
                auto fn = std::move(ended);
                ended = nullptr;
                lock.unlock();
                if (fn) fn();
                lock.lock();
                continue;
            }
            if (playing && !endedFired)
                wake.wait_for(lock, std::chrono::milliseconds(5));
            else
                wake.wait(lock);
        }
    }

    void accept(std::vector<MediaPicture>& newPictures, std::vector<MediaSound>& newSound, bool more) {
        for (auto& picture : newPictures) {
            lastPictureEndMs = std::max(lastPictureEndMs, picture.ptsMs + decoder->frameMs());
            pictures.push_back(std::move(picture));
            if (pictures.size() > kMaxQueuedPictures) {
                recycle(std::move(pictures.front().rgba));
                pictures.pop_front();
            }
        }
        for (auto& chunk : newSound) {
            if (chunk.samples.empty()) continue;
            soundBytes += chunk.samples.size();
            lastSoundEndMs = std::max(lastSoundEndMs, chunk.ptsMs + bytesToMs(chunk.samples.size()));
            sound.push_back(std::move(chunk));
        }
        const double now = steadyMs();
        if (withSound && soundBytes == 0 && (!more || lastPictureEndMs > lastSoundEndMs + kSoundGoneMs))
            clock.soundFinished(now);
        if (!more) {
            decoderDone = true;
            endMs = std::max(lastPictureEndMs, lastSoundEndMs);
        }
        if (!shownSinceSeek) present(now);
    }

    // [SECTION] Audio thread

    double bytesToMs(std::size_t bytes) const {
        return 1000.0 * static_cast<double>(bytes) / audio.bytesPerFrame() / audio.frequency;
    }

    void mix(std::uint8_t* out, int bytes) {
        std::size_t taken = 0;
        {
            std::lock_guard lock(mutex);
            if (!playing || !clock.running()) return; // the sound starts with the first picture
            const double now = steadyMs();
            const std::size_t frame = static_cast<std::size_t>(audio.bytesPerFrame());
            const std::size_t want = static_cast<std::size_t>(bytes) / frame * frame;
            scratch.resize(want);
            const double ptsMs = sound.empty() ? 0 : sound.front().ptsMs + bytesToMs(soundOffset);
            while (taken < want && !sound.empty()) {
                auto& front = sound.front().samples;
                const std::size_t n = std::min(want - taken, front.size() - soundOffset);
                std::memcpy(scratch.data() + taken, front.data() + soundOffset, n);
                taken += n;
                soundOffset += n;
                if (soundOffset == front.size()) {
                    sound.pop_front();
                    soundOffset = 0;
                }
            }
            soundBytes -= taken;
            if (taken > 0) clock.soundTaken(ptsMs, bytesToMs(taken), now, mixer->bufferMs());
            if (decoderDone && soundBytes == 0) clock.soundFinished(now);
            if (!decoderDone && wantsMore()) wake.notify_one();
        }
        if (taken > 0)
            SDL_MixAudioFormat(out, scratch.data(), mixer->format(), static_cast<Uint32>(taken),
                               SDL_MIX_MAXVOLUME);
    }

    // [SECTION] Main thread (all with `mutex` held)

    void recycle(std::vector<std::uint8_t>&& buffer) {
        if (buffer.capacity() > 0 && spare.size() < 4) spare.push_back(std::move(buffer));
    }

    // Moves the picture due now (the first one after a seek at once) to `latest`.
    void present(double now) {
        const double position = clock.position(now);
        bool moved = false;
        while (!pictures.empty() && (!shownSinceSeek || pictures.front().ptsMs <= position + 1)) {
            recycle(std::move(latest.rgba));
            MediaPicture& next = pictures.front();
            latest.rgba = std::move(next.rgba);
            latest.width = next.width;
            latest.height = next.height;
            latest.ptsMs = next.ptsMs;
            latest.serial = ++serial;
            fresh = true;
            if (!shownSinceSeek && playing) clock.start(now);
            shownSinceSeek = true;
            pictures.pop_front();
            moved = true;
        }
        if (moved) wake.notify_one();
    }

    void seek(double now) {
        seekPending = true;
        for (auto& picture : pictures)
            recycle(std::move(picture.rgba));
        pictures.clear();
        sound.clear();
        soundBytes = 0;
        soundOffset = 0;
        lastPictureEndMs = lastSoundEndMs = 0;
        shownSinceSeek = false;
        fresh = false; // a picture of the old place is not worth showing any more
        endedFired = false;
        clock.stop(now); // runs again from the first picture of the new place
        clock.reset(0, now);
        wake.notify_all();
    }

    const std::string file;
    std::unique_ptr<MediaDecoder> decoder; // the decoder thread's
    std::string failure;                   // why the decoder thread could not open the file
    std::shared_ptr<SdlMixer> mixer;
    const MediaAudioFormat audio;
    const bool withSound;
    int postmix = 0;

    std::mutex mutex;
    std::condition_variable wake; // the decoder thread waits on it
    std::deque<MediaPicture> pictures;
    std::deque<MediaSound> sound;
    std::size_t soundOffset = 0, soundBytes = 0;
    std::vector<std::uint8_t> scratch; // the audio thread's
    std::vector<std::vector<std::uint8_t>> spare;
    SdlVideoFrame latest;
    bool fresh = false; // `latest` has not been taken yet
    MediaClock clock;
    std::uint64_t serial;
    bool playing = false, decoderDone = false, seekPending = false, stopping = false;
    bool endedFired = false, shownSinceSeek = false;
    double lastPictureEndMs = 0, lastSoundEndMs = 0, endMs = 0;
    std::function<void()> ended;
    std::thread thread;
};

SdlVideoDevice::SdlVideoDevice(std::shared_ptr<SdlMixer> mixer) : mixer_(std::move(mixer)) {}

std::unique_ptr<SdlVideoDevice> SdlVideoDevice::sharingTheOutputFromItsFirstVideo() {
    auto device = std::make_unique<SdlVideoDevice>(nullptr);
    device->mixerAtFirstOpen_ = true;
    return device;
}

SdlVideoDevice::~SdlVideoDevice() {
    close();
}

bool SdlVideoDevice::open(const std::string& file) {
    close();
    std::string error;
    if (std::exchange(mixerAtFirstOpen_, false)) {
        mixer_ = SdlMixer::acquire(error);
        if (!mixer_) std::fprintf(stderr, "sdl: videos play without sound: %s\n", error.c_str());
    }
    const auto streams = MediaDecoder::peek(file, error);
    if (!streams) {
        lastError_ = error;
        return false;
    }
    MediaAudioFormat format;
    const bool sound = streams->sound && mixer_ && mixableFormat(mixer_->format());
    if (sound) format = {mixer_->frequency(), mixer_->channels(), mixer_->format()};
    session_ = std::make_unique<Session>(file, mixer_, format, sound, lastSerial_);
    return true;
}

void SdlVideoDevice::close() {
    if (!session_) return;
    {
        std::lock_guard lock(session_->mutex);
        lastSerial_ = session_->serial;
    }
    session_.reset();
}

void SdlVideoDevice::play(std::function<void()> ended) {
    if (!session_) return;
    Session& s = *session_;
    std::lock_guard lock(s.mutex);
    const double now = steadyMs();
    if (s.endedFired) s.seek(now);
    s.ended = std::move(ended);
    if (!s.playing) {
        s.playing = true;
        // Until the first picture is decoded the clock waits, so that a slow start skips nothing.
        if (s.shownSinceSeek) s.clock.start(now);
    }
    s.wake.notify_all();
}

void SdlVideoDevice::pause() {
    if (!session_) return;
    std::lock_guard lock(session_->mutex);
    session_->playing = false;
    session_->clock.stop(steadyMs());
}

void SdlVideoDevice::seekToStart() {
    if (!session_) return;
    std::lock_guard lock(session_->mutex);
    session_->seek(steadyMs());
}

void SdlVideoDevice::update(double /*nowMs*/) {
    // The engine's clock is not the one the sound runs on; pictures follow the sound.
    if (!session_) return;
    std::lock_guard lock(session_->mutex);
    session_->present(steadyMs());
}

bool SdlVideoDevice::takeFrame(SdlVideoFrame& frame) {
    if (!session_) return false;
    {
        Session& s = *session_;
        std::lock_guard lock(s.mutex);
        s.present(steadyMs());
        if (!s.fresh || s.latest.serial <= frame.serial) return false;
        std::swap(frame.rgba, s.latest.rgba);
        frame.width = s.latest.width;
        frame.height = s.latest.height;
        frame.ptsMs = s.latest.ptsMs;
        frame.serial = s.latest.serial;
        s.fresh = false;
    }
    if (takenListener_) takenListener_(frame);
    return true;
}

void SdlVideoDevice::setTakenListener(std::function<void(const SdlVideoFrame&)> listener) {
    takenListener_ = std::move(listener);
}

bool SdlVideoDevice::takeFrame(std::vector<std::uint8_t>& rgba, int& width, int& height,
                               std::uint64_t& serial) {
    SdlVideoFrame frame;
    frame.rgba = std::move(rgba);
    frame.serial = serial;
    const bool taken = takeFrame(frame);
    rgba = std::move(frame.rgba);
    if (taken) {
        width = frame.width;
        height = frame.height;
        serial = frame.serial;
    }
    return taken;
}

bool SdlVideoDevice::isOpen() const {
    return session_ != nullptr;
}

bool SdlVideoDevice::hasSound() const {
    return session_ && session_->withSound;
}

std::string SdlVideoDevice::lastError() const {
    return lastError_;
}

std::unique_ptr<SdlVideoDevice> createSdlVideoDevice(std::string& error) {
    auto mixer = SdlMixer::acquire(error);
    if (!mixer) error = "videos play without sound: " + error;
    return std::make_unique<SdlVideoDevice>(std::move(mixer));
}

} // namespace engine
