// SPDX-License-Identifier: GPL-3.0-or-later
// Loads pictures once per file and variant and shares them; a picture is released when no display
// object uses it. A picture takes its size from its file's header at once and decodes its pixels
// when they are first wanted; a variant that does not decode then gives way to the next one down
// (its pixels drawn at the size of the variant that fits), and at last the picture is transparent.
// A file that cannot be had (missing, too large, undecodable) is one trace line and one line on
// standard error, once a run: it is not tried again.
#pragma once
#include "engine/assets.h"
#include "engine/bitmap.h"
#include "engine/display.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Trace;
class PictureFaults;

class ImageLoader {
public:
    ImageLoader(const Assets& assets, Trace& trace);
    ~ImageLoader();

    void setVariantFactor(int factor) { factor_ = factor; }
    int variantFactor() const { return factor_; }

    // The plain file, or null when it cannot be had.
    std::shared_ptr<const Bitmap> plain(const std::string& path);
    // The variant that fits the screen, falling back to the next one that decodes and at last to
    // the plain file.
    std::shared_ptr<const Bitmap> fitting(const std::string& path);
    // A greyscale mask file (the exact file named, no variant).
    std::shared_ptr<const Bitmap> mask(const std::string& path) { return plain(path); }

    // An image sheet from its picture (variant that fits) and frames at base resolution; frames
    // that reach outside the picture are cut to it (cutToPicture), transparent beyond.
    SheetPtr sheet(const std::string& path, std::vector<SheetFrame> frames, int contentWidth,
                   int contentHeight);

    // Drops cache entries whose pictures are no longer used; returns how many.
    std::size_t purge();
    // The pictures loaded here that something still holds. The loader keeps none alive itself.
    std::vector<std::shared_ptr<const Bitmap>> inUse() const;
    std::size_t cachedCount() const { return cache_.size(); }

private:
    // The picture of files.front(), which falls back to the rest of `files` in turn when it does
    // not decode.
    std::shared_ptr<const Bitmap> loadFile(std::span<const std::string> files, const std::string& reportAs);

    const Assets& assets_;
    int factor_ = 1;
    std::map<std::string, std::weak_ptr<const Bitmap>> cache_;
    // Files reported once, never read again; shared with the pictures that decode later, which
    // report through it for as long as the loader lasts.
    std::shared_ptr<PictureFaults> faults_;
};

} // namespace engine
