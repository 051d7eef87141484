// SPDX-License-Identifier: GPL-3.0-or-later
// The decode of the pack's largest pictures at the density a 1136 x 640 window shows (@2), from
// the file to pixels in memory as the loader gives them to a texture, and let go again.
#include "engine/image_loader.h"
#include "engine/trace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string kPack = NOBBELO_BENCH_PACK;

// The pack's `count` @2 pictures of the most pixels, by the paths the app names them.
std::vector<std::string> largestPictures(std::size_t count) {
    struct Found {
        std::size_t pixels;
        std::string path;
    };
    std::vector<Found> found;
    std::error_code noPack;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kPack, noPack)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with("@2.png")) continue;
        const PictureHeader header = readPictureHeader(entry.path().string());
        if (!header.declared) continue;
        found.push_back({std::size_t(header.declared->width) * header.declared->height,
                         std::filesystem::relative(entry.path(), kPack).string()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.pixels > b.pixels; });
    found.resize(std::min(found.size(), count));
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}

void BM_DecodeLargestPictures(benchmark::State& state) {
    const std::vector<std::string> paths = largestPictures(std::size_t(state.range(0)));
    if (paths.empty()) {
        state.SkipWithError(("no pack in " + kPack).c_str());
        return;
    }
    Assets assets(kPack);
    Trace trace;
    ImageLoader loader(assets, trace);
    std::vector<std::shared_ptr<const Bitmap>> pictures;
    std::size_t bytes = 0;
    for (const std::string& p : paths) {
        pictures.push_back(loader.plain(p));
        bytes += std::size_t(pictures.back()->width()) * pictures.back()->height() * 4;
    }
    for (auto _ : state)
        for (const auto& picture : pictures) {
            benchmark::DoNotOptimize(picture->pixels());
            picture->releasePixels(); // as a renderer does once it holds the texture
        }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
    state.SetLabel(std::to_string(paths.size()) + " pictures, " + std::to_string(bytes >> 20) +
                   " MB of pixels");
}
BENCHMARK(BM_DecodeLargestPictures)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
