// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/soundmanager.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"

namespace app::services {

namespace {

// The length of one fade. A change of track runs two in a row, so about 1000 ms pass between the
// request and full volume.
constexpr double kFadeMs = 500;

} // namespace

SoundManager::SoundManager(App& app) : app_(app) {}

SoundManager::~SoundManager() {
    // The fade is ended through app_, which must therefore outlive the manager. A change of track
    // that was waiting for the fade is dropped with it.
    stopFade();
}

// [SECTION] Names and handles

std::string SoundManager::soundPath(const std::string& name, const std::string& language) {
    // Only the first slash splits the name; further ones stay in the base.
    const auto slash = name.find('/');
    const bool hasFolder = slash != std::string::npos;
    std::string base = hasFolder ? name.substr(slash + 1) : name;
    std::string folder = "sounds";
    // The prefix is tested after the folder is cut off, so "songs/sfx_wind" is a shared sound as
    // well and becomes "sounds/songs/sfx_wind.mp3".
    if (!startsWith(base, "sfx")) {
        folder += "_" + language;
        base = language + "_" + base;
    }
    std::string path = folder + "/" + (hasFolder ? name.substr(0, slash) + "/" : "") + base;
    if (!endsWith(base, ".mp3")) path += ".mp3";
    return path;
}

std::string SoundManager::soundPath(const std::string& name) const {
    return soundPath(name, app_.constants().LANGUAGE);
}

engine::SoundHandle SoundManager::loadSound(const std::string& name) {
    return app_.rt().audio().loadSound(soundPath(name));
}

engine::SoundHandle SoundManager::loadStream(const std::string& name) {
    return app_.rt().audio().loadStream(soundPath(name));
}

void SoundManager::dispose(const engine::SoundHandle& sound) {
    app_.rt().audio().dispose(sound);
}

// [SECTION] Playing

int SoundManager::play(const engine::SoundHandle& sound, PlayOptions& options) {
    // Returns before anything is written into options, so a channel read from them afterwards is
    // only what the caller had put there.
    if (!sound) return 0;
    engine::Audio& audio = app_.rt().audio();
    if (!options.volume) options.volume = 1;
    if (!options.channel) {
        // The search starts at the channel the platform offers and steps upwards past those still
        // active.
        int channel = audio.findFreeChannel();
        while (audio.isChannelActive(channel))
            ++channel;
        options.channel = channel;
    }
    // The volume belongs to the channel, not the sound. It is set before playing so that the sound
    // does not begin at the level left by an earlier one.
    audio.setVolume(*options.channel, *options.volume);
    return audio.play(sound, {*options.channel, options.loops.value_or(0), options.onComplete});
}

int SoundManager::play(const engine::SoundHandle& sound) {
    PlayOptions options;
    return play(sound, options);
}

PlayAndForget SoundManager::loadPlayDispose(const std::string& name, PlayOptions options) {
    return playAndForget(loadSound(name), true, std::move(options));
}

PlayAndForget SoundManager::loadPlayDispose(const engine::SoundHandle& sound, PlayOptions options) {
    return playAndForget(sound, false, std::move(options));
}

// The handler has to exist before play() is called, but the channel is known only afterwards. That
// is why the channel sits in the shared Ending, filled in after the start, and is not captured by
// value.
PlayAndForget SoundManager::playAndForget(engine::SoundHandle sound, bool owned, PlayOptions options) {
    // Shared by the platform's copy of the handler and the caller's record, so that whichever runs
    // first does the work once.
    struct Ending {
        SoundCompletion callback;
        // Set only for a sound loaded by name; null when the handle stays the caller's, so that
        // the handler does not release it.
        engine::SoundHandle owned;
        int channel = 0;
        // Weak, because the info holds the wrapped handler and the handler holds this record: a
        // shared pointer here would close a circle and neither would be freed.
        std::weak_ptr<ChannelInfo> info;
    };
    auto info = std::make_shared<ChannelInfo>();
    auto ending =
        std::make_shared<Ending>(Ending{std::move(options.onComplete), owned ? sound : nullptr, 0, info});

    SoundCompletion wrapped(lifetime_, [this, ending](const engine::AudioCompletion& e) {
        // Taken out before the call: the caller's callback runs at most once, and whatever it holds
        // is let go as soon as the playback is over.
        SoundCompletion callback = std::exchange(ending->callback, {});
        const ChannelInfoPtr record = ending->info.lock();
        if (callback && !(record && record->suppressCallback)) callback(e);
        engine::Audio& audio = app_.rt().audio();
        // By now the channel may be playing another sound, so it is stopped only while idle.
        if (ending->channel != 0 && !audio.isChannelActive(ending->channel)) audio.stop(ending->channel);
        // Emptied as it is released, so a second run of the handler finds nothing to dispose of.
        if (ending->owned) audio.dispose(std::exchange(ending->owned, nullptr));
    });

    options.onComplete = wrapped;
    const int channel = play(sound, options);
    // play() has written the channel it picked into options; this is that one, while the info
    // below keeps the number play() returned.
    ending->channel = options.channel.value_or(0);
    if (channel == 0) ending->callback = {}; // nothing plays, so nothing will end
    info->channel = channel;
    info->onComplete = std::move(wrapped);
    return {channel, info};
}

void SoundManager::stopChannel(const ChannelInfoPtr& channelInfo, std::optional<bool> runCallback) {
    LOG_FUNCTION;
    if (!channelInfo) {
        // The log lines keep their first spelling: what reads the log looks for them as they are.
        PRINT(app_,
              "YOU MUST PROVIDE A CHANNELINFO!!!! This is the second resturned value from loadPlayDispose");
        return;
    }
    // A sound that never played has no channel; channel 0 would stop every channel, music included.
    if (channelInfo->channel != 0) app_.rt().audio().stop(channelInfo->channel);
    // Compares an optional: neither an absent value nor true equals false, so only an explicit
    // false runs the handler here. The handler takes the callback out, so the completion that
    // follows from the audio side does not call it again.
    if (runCallback == false && channelInfo->onComplete)
        channelInfo->onComplete(engine::AudioCompletion{channelInfo->channel, false});
    // Set after the call above, which reads the flag: set earlier, it would silence the very
    // callback that was asked for. In the other cases it holds back the callback when the
    // completion arrives in a later frame.
    channelInfo->suppressCallback = true;
}

engine::SoundHandle SoundManager::getFeedback(const std::string& kind) {
    LOG_FUNCTION;
    static const std::map<std::string, std::string> kPools = {{"positive", "positiveFeedback"},
                                                              {"negative", "negativeFeedback"},
                                                              {"correct", "correctFeedback"},
                                                              {"wrong", "wrongFeedback"},
                                                              {"tryAgain", "tryAgainFeedback"}};
    const auto name = kPools.find(kind);
    // An unknown kind and a pool that was not filled in both end up as end(), so the one test
    // below covers them together with an empty pool.
    const auto pool = name == kPools.end() ? feedbackPools_.end() : feedbackPools_.find(name->second);
    if (pool == feedbackPools_.end() || pool->second.empty()) {
        PRINT(app_, "Return nil");
        return nullptr;
    }
    for (const FeedbackEntry& entry : pool->second)
        PRINT(app_, entry.name);
    // With 3 entries the draw goes from 0 to 2. The check for an empty pool keeps this from
    // becoming -1.
    const int last = static_cast<int>(pool->second.size()) - 1;
    return pool->second[static_cast<std::size_t>(app_.random().between(0, last))].sound;
}

// [SECTION] Background music

void SoundManager::playBackgroundMusic(const std::string& name, PlayOptions options) {
    const std::string path = soundPath(name);
    // The track asked for last is the pending one while a change is under way, otherwise the
    // current one. With A fading out for B, asking for B changes nothing, asking for A takes the
    // way back below, and asking for C replaces B, which is then never opened.
    const std::optional<std::string> wanted = pendingMusic_ ? pendingMusic_->path : musicPath_;
    if (wanted == path) return;
    lastMusicName_ = name;
    engine::Audio& audio = app_.rt().audio();
    // The options of this call are not used on this way: the track keeps those it was started
    // with.
    if (pendingMusic_ && musicPath_ == path) {
        // Back to the track that is fading out: it plays on, up again from where the fade left it.
        pendingMusic_.reset();
        const double level = musicOptions_.channel ? audio.volume(*musicOptions_.channel) : 0;
        fade(true, nullptr, level);
        return;
    }
    // Muted music has nothing to fade and is swapped at once further down. A change is made
    // pending only here, and muting completes it, so muted_ and pendingMusic_ do not hold at the
    // same time.
    if (musicPath_ && !muted_) {
        pendingMusic_ = MusicChange{path, std::move(options)};
        fadeOutBackgroundMusic([this] {
            switchToPendingMusic();
            fadeInBackgroundMusic();
        });
        return;
    }
    audio.dispose(std::exchange(music_, nullptr));
    startMusic(path, std::move(options));
}

// Needs pendingMusic_ to be set, since it is dereferenced without a check. The old channel is
// stopped before its stream is released.
void SoundManager::switchToPendingMusic() {
    MusicChange change = std::move(*std::exchange(pendingMusic_, std::nullopt));
    stopMusicChannel();
    app_.rt().audio().dispose(std::exchange(music_, nullptr));
    startMusic(change.path, std::move(change.options));
}

// Takes a file path, not a sound name. The options are kept as a member because play() writes the
// picked channel into them, and the fades and stopMusicChannel() find the music by it. While muted
// the stream is opened all the same, so that unmuting has something to play.
void SoundManager::startMusic(const std::string& path, PlayOptions options) {
    musicPath_ = path;
    musicOptions_ = std::move(options);
    musicOptions_.loops = -1;
    if (!musicOptions_.volume) musicOptions_.volume = 1;
    music_ = app_.rt().audio().loadStream(path);
    if (muted_)
        musicOptions_.channel.reset(); // not played: no channel is the music's
    else
        play(music_, musicOptions_);
}

void SoundManager::stopMusicChannel() {
    if (musicOptions_.channel) app_.rt().audio().stop(*std::exchange(musicOptions_.channel, std::nullopt));
}

void SoundManager::replayBackgroundMusic() {
    if (!lastMusicName_) return;
    PlayOptions options;
    // Empty before the first stop, and the music then plays at volume 1. Of the earlier options
    // only the volume comes back.
    options.volume = savedVolume_;
    playBackgroundMusic(*lastMusicName_, std::move(options));
}

void SoundManager::stopBackgroundMusic() {
    LOG_FUNCTION;
    PRINT(app_, "stopBackgroundMusic");
    if (!music_ && !pendingMusic_) return;
    if (fade_) {
        PRINT(app_, "stopping fade sequence");
        // Has to come first: a fade-out left running would start the pending track after the stop.
        stopFade();
    }
    pendingMusic_.reset();
    // The music volume, not the level a fade had reached: music at 0.4 that is stopped at 0.1 on
    // its way down comes back at 0.4. muted_ is left alone, so a track asked for later stays
    // silent.
    savedVolume_ = musicOptions_.volume;
    stopMusicChannel(); // none while muted
    app_.rt().audio().dispose(std::exchange(music_, nullptr));
    musicPath_.reset();
}

void SoundManager::fadeOutBackgroundMusic(std::function<void()> callback) {
    fade(false, std::move(callback));
}

void SoundManager::fadeInBackgroundMusic(std::function<void()> callback) {
    fade(true, std::move(callback));
}

void SoundManager::fade(bool in, std::function<void()> callback, double fromLevel) {
    LOG_FUNCTION;
    // One fade runs at a time, and the callback of the one replaced here is not called.
    stopFade();
    SequenceOptions steps;
    steps.onUpdate = lifetime_.guard([this, in, fromLevel](const SequenceStep& step) {
        // At volume 0.8, a fade-out that is a quarter through gives 0.75 * 0.8 = 0.6; a fade-in
        // from 0.2 at half way gives 0.2 + 0.5 * 0.6 = 0.5.
        const double volume = musicOptions_.volume.value_or(1);
        const double level =
            in ? fromLevel + step.percent * (volume - fromLevel) : (1 - step.percent) * volume;
        if (musicOptions_.channel) app_.rt().audio().setVolume(*musicOptions_.channel, level);
        PRINT(app_, (in ? "increasing volume: " : "decreasing volume: ") + numberText(level));
    });
    steps.onComplete = lifetime_.guard([this, callback = std::move(callback)] {
        fade_.reset(); // ended: whatever the callback starts is not stopped as "the running fade"
        if (callback) callback();
    });
    fade_ = startSequence(app_, kFadeMs, std::move(steps), &app_.jobs()); // the music outlives every scene
}

void SoundManager::stopFade() {
    if (!fade_) return;
    stopSequence(app_, std::exchange(fade_, nullptr), /*skipComplete=*/true);
}

void SoundManager::muteBackgroundMusic() {
    if (muted_ || !music_) return;
    // Otherwise the fade would go on and, at its end, carry out a change that is completed below.
    stopFade();
    muted_ = true;
    if (pendingMusic_) {
        switchToPendingMusic(); // the change completes in silence
        return;
    }
    stopMusicChannel();
    // Unmuting starts the track from its beginning, so the stream is wound back as soon as its
    // channel has stopped.
    app_.rt().audio().rewind(music_);
}

void SoundManager::unmuteBackgroundMusic() {
    if (!muted_) return; // the music plays already, or there is none to start
    muted_ = false;
    // The options hold no channel here, because muting and starting while muted both clear it.
    // Music stopped in the meantime leaves a null handle, for which play() does nothing.
    play(music_, musicOptions_); // a fresh free channel: the one it had may be another sound's
}

} // namespace app::services
