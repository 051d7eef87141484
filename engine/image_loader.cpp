#include "engine/image_loader.h"

#include "engine/trace.h"

#include <cstdio>

namespace engine {

std::shared_ptr<const Bitmap> ImageLoader::loadFile(const std::string& path, const std::string& reportAs) {
    if (auto it = cache_.find(path); it != cache_.end())
        if (auto hit = it->second.lock()) return hit;
    std::shared_ptr<Bitmap> bmp = Bitmap::load(assets_.resolve(path));
    if (!bmp) {
        trace_.imageMissing(reportAs);
        std::fprintf(stderr, "image missing: %s\n", reportAs.c_str());
        return nullptr;
    }
    bmp->path = reportAs;
    cache_[path] = bmp;
    return bmp;
}

std::shared_ptr<const Bitmap> ImageLoader::plain(const std::string& path) {
    return loadFile(path, path);
}

std::shared_ptr<const Bitmap> ImageLoader::fitting(const std::string& path) {
    return loadFile(assets_.variant(path, factor_), path);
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
