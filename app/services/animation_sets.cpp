// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/animation_sets.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/modules.h"
#include "app/services/sheets.h"
#include "engine/errors.h"

#include <algorithm>
#include <map>

namespace app::services {

namespace {

using Seq = engine::SpriteSequence;

// Frames are inclusive ranges from 1; times in ms for one pass; loop count 0 repeats forever,
// 1 plays once and holds the last frame.
Seq seq(const char* name, int first, int last, double time, int loops) {
    // Turns the inclusive last frame into a count: 43 to 62 gives 62 - 43 + 1 = 20 frames.
    return Seq{name, first, last - first + 1, time, loops};
}

const std::map<std::string, std::vector<Seq>>& catalogue() {
    // Built on the first call and kept for the rest of the run, so the returned reference and
    // iterators into it stay valid.
    static const std::map<std::string, std::vector<Seq>> sets = {
        {"images/hud/dira",
         {seq("idle", 1, 42, 1500, 1), seq("smile", 43, 62, 1500, 1), seq("talk", 63, 75, 700, 0)}},
        {"images/hud/dolphin",
         {seq("blink", 1, 26, 700, 1), seq("swim", 71, 114, 700, 1), seq("smile", 27, 70, 1500, 1),
          seq("talk", 115, 127, 700, 0)}},
        // The home screen gives each of its fish one range, whatever the name says.
        {"images/menu/fish",
         {seq("blue", 1, 10, 500, 0), seq("green1", 11, 20, 500, 0), seq("green2", 21, 30, 500, 0),
          seq("fat", 31, 40, 500, 0)}},
        // Frames 27 to 30 belong to no sequence.
        {"images/menu/home_dolphin", {seq("play", 1, 13, 600, 0), seq("talk", 14, 26, 600, 0)}},
        {"images/menu/dira_zidar", {seq("play", 1, 13, 500, 0)}},
    };
    return sets;
}

} // namespace

// Returns a copy the caller may change or move from. An unknown path gives an empty list, which
// requireAnimationSet turns into an error.
std::vector<engine::SpriteSequence> animationSequences(const std::string& path) {
    auto it = catalogue().find(path);
    return it == catalogue().end() ? std::vector<Seq>{} : it->second;
}

// A sheet module that is absent or too short leaves sheet_ empty instead of throwing; newSprite
// then returns null.
AnimationSet::AnimationSet(App& app, std::string path, std::vector<engine::SpriteSequence> sequences)
    : app_(app), path_(std::move(path)), sequences_(std::move(sequences)) {
    LOG_FUNCTION;
    auto module = loadSheetModule(app_, path_ + "_frames");
    if (!module) return;
    // The highest frame that a sequence reaches: for "images/hud/dira" the talk sequence starts at
    // 63 with 13 frames, so 63 + 13 - 1 = 75.
    int needed = 0;
    for (const Seq& s : sequences_)
        needed = std::max(needed, s.start + s.count - 1);
    const int frames = static_cast<int>(module->getSheet().frames.size());
    // Checked before the picture is asked for, so no sequence can point past the end of the sheet.
    if (frames < needed) {
        PRINT(app_, "Sheet too short for its animations: " + path_ + "_frames", frames);
        return;
    }
    sheet_ = newImageSheet(app_, path_ + "_frames.png", *module);
}

std::shared_ptr<engine::Sprite> AnimationSet::newSprite(engine::Group* parent) const {
    // Callers must be ready for null, both after a failed load and after dispose.
    if (!sheet_ || sequences_.empty()) return nullptr;
    return app_.rt().newSprite(sheet_, sequences_, parent);
}

void AnimationSet::dispose() {
    unloadSheetModule(app_, path_ + "_frames");
    sheet_.reset();
    // With the sheet and the sequences gone, newSprite gives null from here on.
    sequences_.clear();
}

std::shared_ptr<AnimationSet> requireAnimationSet(App& app, const std::string& path) {
    auto sequences = animationSequences(path);
    // A path outside the catalogue is a mistake in the calling code, so it stops here before a
    // module is requested.
    if (sequences.empty()) throw engine::ProgrammingError("no animation set " + path);
    // The factory refers to the local sequences and moves them out, so it has to run during this
    // call and no more than once.
    return app.modules().require<AnimationSet>(
        path, [&] { return std::make_shared<AnimationSet>(app, path, std::move(sequences)); });
}

} // namespace app::services
