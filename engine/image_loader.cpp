// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/image_loader.h"

#include "engine/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace engine {

// [SECTION] Faults, each reported once a run

class PictureFaults {
public:
    // Keeps a reference to the trace, which must therefore outlive the loader and any decode that
    // reports through this object.
    explicit PictureFaults(Trace& trace) : trace_(trace) {}

    bool known(const std::string& file) const { return failed_.contains(file); }
    void report(const std::string& file, PictureFault fault, const std::optional<PictureSize>& declared);

private:
    Trace& trace_;
    std::set<std::string> failed_;
};

void PictureFaults::report(const std::string& file, PictureFault fault,
                           const std::optional<PictureSize>& declared) {
    // The insertion is the once-a-run gate: a name already in the set ends the call before
    // anything is written. None is tested first, so a file without a fault never enters the set.
    if (fault == PictureFault::None || !failed_.insert(file).second) return;
    switch (fault) {
    case PictureFault::None:
        break;
    case PictureFault::Missing:
        trace_.imageMissing(file);
        std::fprintf(stderr, "image missing: %s\n", file.c_str());
        break;
    case PictureFault::TooLarge: {
        // No declared size: the file itself is larger than any picture within the limits.
        const PictureSize size = declared.value_or(PictureSize{});
        trace_.write("image",
                     {{"op", "refused"}, {"path", file}, {"width", size.width}, {"height", size.height}});
        std::fprintf(stderr, "image refused, too large: %s (%d x %d)\n", file.c_str(), size.width,
                     size.height);
        break;
    }
    case PictureFault::Unreadable:
        trace_.write("image", {{"op", "unreadable"}, {"path", file}});
        std::fprintf(stderr, "image unreadable: %s\n", file.c_str());
        break;
    }
}

// [SECTION] Pixels on first use

namespace {

// The pixels of `from` stretched (bilinear, pixel centre to pixel centre) to width x height.
std::vector<std::uint8_t> stretched(const Bitmap& from, int width, int height) {
    const int fw = from.width(), fh = from.height();
    const std::uint8_t* src = from.pixels();
    // Widening the first factor makes the whole product std::size_t, so a large picture does not
    // overflow int.
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    // Source pixels per output pixel. Going from 2 to 4 wide gives sx = 0.5: output x = 1 samples
    // at 1.5 * 0.5 - 0.5 = 0.25, a blend of three quarters of pixel 0 and one quarter of pixel 1.
    const double sx = double(fw) / width, sy = double(fh) / height;
    for (int y = 0; y < height; ++y) {
        // Near the edges the sample point falls outside the source (-0.25 for the first row when 2
        // rows become 4), so it is clamped to the first or last row. At the last row y1 equals y0,
        // which keeps the read inside the buffer.
        const double v = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(fh - 1));
        const int y0 = int(v), y1 = std::min(y0 + 1, fh - 1);
        const double wy = v - y0;
        for (int x = 0; x < width; ++x) {
            const double u = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(fw - 1));
            const int x0 = int(u), x1 = std::min(x0 + 1, fw - 1);
            const double wx = u - x0;
            // Pixels are four bytes each in rows without padding; k picks the channel.
            auto at = [&](int px, int py, int k) { return double(src[(std::size_t(py) * fw + px) * 4 + k]); };
            for (int k = 0; k < 4; ++k) {
                const double top = at(x0, y0, k) * (1 - wx) + at(x1, y0, k) * wx;
                const double bottom = at(x0, y1, k) * (1 - wx) + at(x1, y1, k) * wx;
                // The weights are between 0 and 1 and sum to 1, so the rounded blend stays within
                // 0 to 255 and fits the byte.
                out[(std::size_t(y) * width + x) * 4 + k] =
                    std::uint8_t(std::lround(top * (1 - wy) + bottom * wy));
            }
        }
    }
    return out;
}

// A picture's files, the variant first and those it falls back to after it.
class FilePixels : public PixelSource {
public:
    struct File {
        std::string name;     // as reported: "images/a@2.png"
        std::string resolved; // in the asset folder
    };
    // The list must not be empty, as file() takes its front. The fault record is held weakly, so a
    // picture that outlives the loader does not keep it alive.
    FilePixels(std::vector<File> files, std::weak_ptr<PictureFaults> faults)
        : files_(std::move(files)), faults_(std::move(faults)) {}

    PixelBuffer decode(int width, int height) override {
        // Without the record, decoding still works, but failures go unreported and files that
        // failed before are tried again.
        const std::shared_ptr<PictureFaults> faults = faults_.lock(); // none once the loader is gone
        for (const File& f : files_) {
            // Skips files that failed in an earlier decode or load, so a picture whose pixels were
            // released does not read them again.
            if (faults && faults->known(f.name)) continue;
            const PictureRead read = Bitmap::read(f.resolved);
            if (!read.bitmap) {
                if (faults) faults->report(f.name, read.fault, read.declared);
                continue;
            }
            Bitmap& file = *read.bitmap; // read here, held nowhere else
            if (file.width() == width && file.height() == height) return std::move(file).takePixels();
            // The picture's size was fixed from the first file's header, so a fallback of another
            // size is stretched to it; callers never see the dimensions change.
            return PixelBuffer(stretched(file, width, height));
        }
        return {}; // transparent
    }
    // The variant itself: the files it falls back to are decode()'s to try.
    std::string file() const override { return files_.front().resolved; }

private:
    std::vector<File> files_;
    std::weak_ptr<PictureFaults> faults_;
};

} // namespace

// [SECTION] The loader

ImageLoader::ImageLoader(const Assets& assets, Trace& trace)
    : assets_(assets), faults_(std::make_shared<PictureFaults>(trace)) {}

ImageLoader::~ImageLoader() = default;

// Reads only the header here; the pixels wait for FilePixels::decode(). The list must not be
// empty, and its first name is both the cache key and the name faults are recorded under.
std::shared_ptr<const Bitmap> ImageLoader::loadFile(std::span<const std::string> files,
                                                    const std::string& reportAs) {
    const std::string& file = files.front();
    // A live entry is returned before the fault check, so a picture already running on a
    // fallback's pixels stays shared while something holds it. Once it has expired, its failed
    // first file gives null below.
    if (auto it = cache_.find(file); it != cache_.end())
        if (auto hit = it->second.lock()) return hit;
    if (faults_->known(file)) return nullptr;
    const PictureHeader header = readPictureHeader(assets_.resolve(file));
    if (header.fault != PictureFault::None) {
        faults_->report(file, header.fault, header.declared);
        return nullptr;
    }
    // The first file is the one opened; the others are fallbacks, opened only when it fails.
    std::vector<FilePixels::File> sources;
    for (const std::string& f : files)
        sources.push_back({f, assets_.locate(f)});
    // The bitmap owns its pixel source and takes the first file's declared size, whichever file
    // later supplies the pixels.
    auto bitmap = std::make_shared<Bitmap>(std::make_unique<FilePixels>(std::move(sources), faults_),
                                           header.declared->width, header.declared->height);
    // The path is the name the caller asked for, not the variant chosen, which only the cache key
    // and the pixel source know.
    bitmap->path = reportAs;
    // Stored as a weak reference, replacing an expired entry if there was one.
    cache_[file] = bitmap;
    return bitmap;
}

std::shared_ptr<const Bitmap> ImageLoader::plain(const std::string& path) {
    // A list of one has no fallbacks: if the pixels fail to decode, the picture is transparent.
    return loadFile({&path, 1}, path);
}

std::shared_ptr<const Bitmap> ImageLoader::fitting(const std::string& path) {
    const std::vector<std::string> files = assets_.variants(path, factor_);
    // Each attempt passes the remaining names as fallbacks: with three variants, the second
    // attempt gets the second and third. Moving on here covers failures known at load time; a
    // later decode failure is handled by the picture itself.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (auto bmp = loadFile(std::span(files).subspan(i), path)) return bmp;
    return nullptr;
}

SheetPtr ImageLoader::sheet(const std::string& path, std::vector<SheetFrame> frames, int contentWidth,
                            int contentHeight) {
    auto bmp = fitting(path);
    if (!bmp) return nullptr;
    auto sheet = std::make_shared<ImageSheet>();
    sheet->bitmap = std::move(bmp);
    // A content size of zero or less means the sheet is measured in the bitmap's own pixels.
    sheet->contentWidth = contentWidth > 0 ? contentWidth : sheet->bitmap->width();
    sheet->contentHeight = contentHeight > 0 ? contentHeight : sheet->bitmap->height();
    // Frames are cut against the content size, not the bitmap's, because they are given at base
    // resolution whichever variant was loaded.
    for (SheetFrame& f : frames)
        f = cutToPicture(f, sheet->contentWidth, sheet->contentHeight);
    sheet->frames = std::move(frames);
    return sheet;
}

std::size_t ImageLoader::purge() {
    // Expired entries stay in the map until this runs, and cachedCount() includes them.
    return std::erase_if(cache_, [](const auto& kv) { return kv.second.expired(); });
}

std::vector<std::shared_ptr<const Bitmap>> ImageLoader::inUse() const {
    std::vector<std::shared_ptr<const Bitmap>> out;
    // The result holds strong references, so these pictures stay alive at least until the caller
    // drops the list.
    for (const auto& [file, picture] : cache_)
        if (auto held = picture.lock()) out.push_back(std::move(held));
    return out;
}

} // namespace engine
