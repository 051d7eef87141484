// SPDX-License-Identifier: GPL-3.0-or-later
// Animation sets: one per animated thing (Dira, the dolphins, the fish, Dira and Zidar). A set
// loads its sheet ("<path>_frames" beside "<path>_frames.png") once, shares the image sheet with
// every sprite it makes and carries the timing of every animation as named sequences.
//
//   auto dira = requireAnimationSet(app, "images/hud/dira");
//   auto sprite = dira->newSprite(group);   // shows "idle", not playing
//   ...
//   sprite->removeSelf();                   // the owner removes its sprites first,
//   dira->dispose();                        // then the set lets go of its sheet,
//   unrequire(app, "images/hud/dira");      // and the next visit loads the set afresh
#pragma once
#include "engine/display.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

class App;

namespace services {

class AnimationSet {
public:
    // Loads the sheet of `path`; a sheet that is missing, not valid data or too short for the
    // sequences is logged, and the set then makes no sprites.
    AnimationSet(App& app, std::string path, std::vector<engine::SpriteSequence> sequences);

    // A new sprite on the shared sheet showing the first sequence, not playing; added to parent,
    // or to the stage. Null when the set has no sheet.
    std::shared_ptr<engine::Sprite> newSprite(engine::Group* parent = nullptr) const;
    // Discards the sheet module and drops the image sheet and the sequences.
    void dispose();

    const std::string& path() const { return path_; }
    const engine::SheetPtr& imageSheet() const { return sheet_; }
    const std::vector<engine::SpriteSequence>& sequences() const { return sequences_; }

private:
    App& app_;
    std::string path_;
    engine::SheetPtr sheet_;
    std::vector<engine::SpriteSequence> sequences_;
};

// The sequences of the app's animation sets in their order ("images/hud/dira", "images/hud/dolphin",
// "images/menu/fish", "images/menu/home_dolphin", "images/menu/dira_zidar"); empty for other paths.
std::vector<engine::SpriteSequence> animationSequences(const std::string& path);

// The set of one of those paths, as loaded before or loaded now, kept in the module registry under
// its path. Another path is a programming error.
std::shared_ptr<AnimationSet> requireAnimationSet(App& app, const std::string& path);

} // namespace services
} // namespace app
