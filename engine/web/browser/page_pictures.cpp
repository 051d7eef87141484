// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/page_pictures.h"

extern "C" {
// page_library.js
int nobbelo_pictures_wanted();
int nobbelo_picture_begin(const char* file, int width, int height);
int nobbelo_picture_state(int id);
int nobbelo_picture_upload(int id, unsigned texture);
void nobbelo_picture_drop(int id);
}

namespace engine::web {
namespace {

// Owns one decode id of the page. The destructor drops that id, so copying is forbidden: two
// owners would drop the same id twice.
class PageDecode final : public render::TextureDecode {
public:
    explicit PageDecode(int id) : id_(id) {}
    ~PageDecode() override { nobbelo_picture_drop(id_); }
    PageDecode(const PageDecode&) = delete;
    PageDecode& operator=(const PageDecode&) = delete;

    State state() const override {
        const int s = nobbelo_picture_state(id_);
        // The sign carries the state: 1 gives Ready, -1 gives Failed, and 0 means the decode is
        // still running.
        return s > 0 ? State::Ready : s < 0 ? State::Failed : State::Decoding;
    }
    bool upload(unsigned texture, bool& opaque) override {
        const int uploaded = nobbelo_picture_upload(id_, texture);
        // A result of 2 is an upload that is also opaque, 1 an upload that is not; 0 or less is a
        // failure and leaves opaque false.
        opaque = uploaded == 2;
        return uploaded > 0;
    }

private:
    int id_;
};

class PageDecoder final : public render::TextureDecoder {
public:
    std::unique_ptr<render::TextureDecode> begin(const Bitmap& picture) override {
        const std::string file = picture.file();
        if (file.empty()) return nullptr; // pixels made in memory
        const int id = nobbelo_picture_begin(file.c_str(), picture.width(), picture.height());
        // An id of 0 stands for no decode, so no PageDecode is made and nothing is dropped later.
        if (id == 0) return nullptr;
        return std::make_unique<PageDecode>(id);
    }
};

} // namespace

std::unique_ptr<render::TextureDecoder> createPagePictureDecoder() {
    if (!nobbelo_pictures_wanted()) return nullptr;
    return std::make_unique<PageDecoder>();
}

} // namespace engine::web
