#include "engine/image_loader.h"

#include "engine/trace.h"

#include <cstdio>

namespace engine {

std::shared_ptr<const Bitmap> ImageLoader::loadFile(const std::string& file, const std::string& reportAs) {
    if (auto it = cache_.find(file); it != cache_.end())
        if (auto hit = it->second.lock()) return hit;
    if (failed_.contains(file)) return nullptr;
    PictureRead read = Bitmap::read(assets_.resolve(file));
    if (!read.bitmap) {
        failed_.insert(file);
        reportFault(file, read);
        return nullptr;
    }
    read.bitmap->path = reportAs;
    cache_[file] = read.bitmap;
    return read.bitmap;
}

void ImageLoader::reportFault(const std::string& file, const PictureRead& read) {
    switch (read.fault) {
    case PictureFault::None: // read, nothing to report
        break;
    case PictureFault::Missing:
        trace_.imageMissing(file);
        std::fprintf(stderr, "image missing: %s\n", file.c_str());
        break;
    case PictureFault::TooLarge: {
        // No declared size: the file itself is larger than any picture within the limits.
        const PictureSize declared = read.declared.value_or(PictureSize{});
        trace_.write(
            "image",
            {{"op", "refused"}, {"path", file}, {"width", declared.width}, {"height", declared.height}});
        std::fprintf(stderr, "image refused, too large: %s (%d x %d)\n", file.c_str(), declared.width,
                     declared.height);
        break;
    }
    case PictureFault::Unreadable:
        trace_.write("image", {{"op", "unreadable"}, {"path", file}});
        std::fprintf(stderr, "image unreadable: %s\n", file.c_str());
        break;
    }
}

std::shared_ptr<const Bitmap> ImageLoader::plain(const std::string& path) {
    return loadFile(path, path);
}

std::shared_ptr<const Bitmap> ImageLoader::fitting(const std::string& path) {
    for (const std::string& file : assets_.variants(path, factor_))
        if (auto bmp = loadFile(file, path)) return bmp;
    return nullptr;
}

SheetPtr ImageLoader::sheet(const std::string& path, std::vector<SheetFrame> frames, int contentWidth,
                            int contentHeight) {
    auto bmp = fitting(path);
    if (!bmp) return nullptr;
    auto sheet = std::make_shared<ImageSheet>();
    sheet->bitmap = std::move(bmp);
    sheet->contentWidth = contentWidth > 0 ? contentWidth : sheet->bitmap->width();
    sheet->contentHeight = contentHeight > 0 ? contentHeight : sheet->bitmap->height();
    for (SheetFrame& f : frames)
        f = cutToPicture(f, sheet->contentWidth, sheet->contentHeight);
    sheet->frames = std::move(frames);
    return sheet;
}

std::size_t ImageLoader::purge() {
    return std::erase_if(cache_, [](const auto& kv) { return kv.second.expired(); });
}

} // namespace engine
