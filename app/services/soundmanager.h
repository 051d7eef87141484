// SPDX-License-Identifier: GPL-3.0-or-later
// The sound manager: sound names to files, playing on the engine's audio channels, releasing, and
// the one background-music track of the run (which track, its volume, mute, and the 500 ms fades
// from one track to the next). Made once the language is known; reached as pelko.soundmanager.
//
// Names that begin with "sfx" are effects and music shared by every language ("sounds/..."); every
// other name is speech or a song of the current language ("sounds_dk/dk_...").
//
// Completion handlers given here are called from the audio completions of later frames; each is
// bound to its caller's lifetime when it is made, so none runs once its caller is gone.
#pragma once
#include "app/frame/jobs.h"
#include "engine/audio.h"
#include "engine/lifetime.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {
class App;
}

namespace app::services {

using SoundCompletion = engine::BoundCallback<const engine::AudioCompletion&>;

struct PlayOptions {
    // Defaults spelled out, so that designated initialisers may name any subset of the fields.
    std::optional<double> volume = {}; // 0 to 1; play() makes it 1 when absent
    std::optional<int> channel = {};   // play() picks a free one when absent
    std::optional<int> loops = {};     // repeats; -1 forever; absent plays once
    SoundCompletion onComplete = {};   // once, when the playback ends by itself or is stopped
};

// What loadPlayDispose hands back beside the channel, for stopChannel().
struct ChannelInfo {
    int channel = 0;
    SoundCompletion onComplete;    // the wrapped handler
    bool suppressCallback = false; // set: the caller's own callback no longer runs
};
using ChannelInfoPtr = std::shared_ptr<ChannelInfo>;

struct PlayAndForget {
    int channel = 0; // 0: nothing plays
    ChannelInfoPtr channelInfo;
};

struct FeedbackEntry {
    std::string name;
    engine::SoundHandle sound;
};

class SoundManager {
public:
    explicit SoundManager(App& app);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The file of a sound name for a language: "sfx_button_01" -> "sounds/sfx_button_01.mp3",
    // "dolphin_home_welcome" in "dk" -> "sounds_dk/dk_dolphin_home_welcome.mp3". One sub-folder may
    // come first ("speech/hello" -> "sounds_dk/speech/dk_hello.mp3").
    static std::string soundPath(const std::string& name, const std::string& language);
    // With the run's LANGUAGE as it is now.
    std::string soundPath(const std::string& name) const;

    // Null when the file cannot be loaded.
    engine::SoundHandle loadSound(const std::string& name);
    engine::SoundHandle loadStream(const std::string& name);
    // Plays on options.channel or the first free channel; writes the volume and the channel back
    // into options. Returns the channel the platform reports, 0 when the handle is null.
    int play(const engine::SoundHandle& sound, PlayOptions& options);
    int play(const engine::SoundHandle& sound);
    // Plays once and forgets: a sound loaded by name is released when its playback ends (once,
    // however the end is reached); a handle stays the caller's. A missing file plays nothing and its
    // callback never runs.
    PlayAndForget loadPlayDispose(const std::string& name, PlayOptions options = {});
    PlayAndForget loadPlayDispose(const engine::SoundHandle& sound, PlayOptions options = {});
    // Stops a loadPlayDispose sound. runCallback exactly false: its callback runs now, once;
    // otherwise it never runs.
    void stopChannel(const ChannelInfoPtr& channelInfo, std::optional<bool> runCallback = std::nullopt);
    // Releases a sound the caller loaded; other playbacks go on.
    void dispose(const engine::SoundHandle& sound);

    // A random sound of the pool "positive", "negative", "correct", "wrong" or "tryAgain"; null when
    // there is no such pool. The app defines no pools.
    engine::SoundHandle getFeedback(const std::string& kind);
    // By pool name: "positiveFeedback", "negativeFeedback", "correctFeedback", "wrongFeedback",
    // "tryAgainFeedback".
    std::map<std::string, std::vector<FeedbackEntry>>& feedbackPools() { return feedbackPools_; }

    // [SECTION] Background music
    // The same track again is ignored (options included); another track fades the current one out
    // over 500 ms, then starts and fades in. The last request wins: asking during a fade-out for the
    // track that is fading out keeps it and brings it back up. While muted, the track is opened but
    // not played.
    void playBackgroundMusic(const std::string& name, PlayOptions options = {});
    // The last requested track, at the volume it had when stopped.
    void replayBackgroundMusic();
    void stopBackgroundMusic();
    void fadeOutBackgroundMusic(std::function<void()> callback = nullptr);
    void fadeInBackgroundMusic(std::function<void()> callback = nullptr);
    bool isBackgroundMusicMuted() const { return muted_; }
    // A change of track under way completes in silence: unmuting plays the track asked for last.
    void muteBackgroundMusic();
    // Restarts the track from its beginning at the music volume, without a fade; when not muted it
    // changes nothing.
    void unmuteBackgroundMusic();

private:
    PlayAndForget playAndForget(engine::SoundHandle sound, bool owned, PlayOptions options);
    // A fade-in rises from fromLevel to the music volume; a fade-out falls from the music volume.
    void fade(bool in, std::function<void()> callback, double fromLevel = 0);
    void stopFade();
    void startMusic(const std::string& path, PlayOptions options);
    void switchToPendingMusic();
    // Stops the music's channel and forgets it: once stopped, the channel may be another sound's.
    void stopMusicChannel();

    struct MusicChange {
        std::string path;
        PlayOptions options;
    };

    App& app_;
    std::map<std::string, std::vector<FeedbackEntry>> feedbackPools_;

    std::optional<std::string> musicPath_;     // the current track's file
    std::optional<MusicChange> pendingMusic_;  // the track that starts when the running fade-out ends
    std::optional<std::string> lastMusicName_; // kept after a stop, for replay
    engine::SoundHandle music_;
    PlayOptions musicOptions_;
    bool muted_ = false; // not stored: every run starts unmuted
    SequencePtr fade_;
    std::optional<double> savedVolume_; // the music volume at the last stop

    engine::Lifetime lifetime_; // completions and fade steps do nothing once the manager is gone
};

} // namespace app::services
