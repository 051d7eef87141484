// SPDX-License-Identifier: GPL-3.0-or-later
// "play_song", the sing-along: the package's song as a video in the current language inside a TV
// frame, with seven instruments along the top and the bottom of the screen that the child may play
// at any time, also while the dolphin speaks and while the video plays.
//
// The flow: the dolphin's intro line (the two lines take turns from one visit to the next), 500 ms,
// the video; at every end the video goes, the replay button pops up and the dolphin invites the
// child to watch again; a tap on the button plays the video from the start. The background music is
// stopped while the scene is on screen (the video carries the song) and comes back when the child
// leaves, unless the parent had muted it. The exit button returns to the game selection.
//
// The video's own sound plays whether or not the music is muted: muting is for the music behind
// the screens, and here the song is what the child chose to watch. While the app is in the
// background the video holds still and plays on when it comes back.
#pragma once
#include "app/games/game_scene.h"
#include "app/games/sing/sing_layout.h"
#include "app/games/sing/song_video.h"
#include "engine/audio.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace app::sing {

class PlaySong : public GameScene {
public:
    static constexpr double kVideoDelayMs = 500; // from the end of the intro line
    static constexpr double kReplayPopDelayMs = 500;

    struct InstrumentView {
        const sing::Instrument* instrument = nullptr;
        std::shared_ptr<engine::Image> image; // a plain stand-in when its picture is missing
        engine::SoundHandle sound;            // loaded at create, released at destroy
        engine::TransitionHandle press;
    };

    PlaySong(App& app, const GameEntry& entry);
    ~PlaySong() override;

    // For the tests.
    const std::array<InstrumentView, sing::kInstruments.size()>& instruments() const { return instruments_; }
    const std::shared_ptr<engine::Image>& tvFrame() const { return tvFrame_; }
    const std::shared_ptr<engine::Image>& replayButton() const { return replayButton_; }
    const std::vector<int>& instrumentChannels() const { return instrumentChannels_; }
    bool musicWasMuted() const { return musicWasMuted_; }

private:
    void build(const engine::Json& params) override;
    void didShow() override;
    void willHide() override;
    void onExit() override;
    void dispose() override;

    void followScreen() override;

    void addInstrument(std::size_t index);
    void placeInstrument(const InstrumentView& v);
    void playInstrument(std::size_t index);

    void speakIntro();
    void startVideo();
    void videoEnded();
    void popReplayButton();
    void replay();

    void onSystemEvent(const engine::SystemEvent& e);

    std::shared_ptr<engine::Image> tvFrame_;
    std::shared_ptr<engine::Image> replayButton_;
    engine::TransitionHandle replayPop_;
    std::optional<sing::SongVideo> video_;
    std::array<InstrumentView, sing::kInstruments.size()> instruments_;
    std::vector<int> instrumentChannels_; // the channels whose instrument sound still plays
    bool musicWasMuted_ = false;
};

} // namespace app::sing
