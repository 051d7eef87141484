// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_module.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>

namespace engine {
namespace {

#define NOBBELO_STRINGIFY(x) #x
#define NOBBELO_NAME_OF(x) NOBBELO_STRINGIFY(x)

// Beside the engine's own library, wherever that was installed: never through the library path or
// the current folder.
std::filesystem::path besideTheEngine(const char* name) {
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&platformModule), &self) || !self.dli_fname) return {};
    return std::filesystem::path(self.dli_fname).parent_path() / name;
}

// The module's one object, from its entry; null after one line on what goes without it.
template <class Module>
Module* load(const char* name, const char* entryName, const char* role, const char* lost) {
    const std::filesystem::path file = besideTheEngine(name);
    void* handle = file.empty() ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = Module* (*)();
    auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, entryName)) : nullptr;
    if (!entry) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "nobbelo: cannot load its %s module %s (%s): %s\n", role,
                     file.empty() ? name : file.c_str(), why ? why : "not found", lost);
        return nullptr;
    }
    return entry(); // the module stays loaded until the process ends
}

} // namespace

PlatformModule* platformModule() {
    static PlatformModule* const module =
        load<PlatformModule>("libnobbelo-platform.so", NOBBELO_NAME_OF(NOBBELO_PLATFORM_MODULE_ENTRY),
                             "platform", "no window, sound or picture decoding");
    return module;
}

MediaModule* mediaModule() {
    static MediaModule* const module =
        load<MediaModule>("libnobbelo-media.so", NOBBELO_NAME_OF(NOBBELO_MEDIA_MODULE_ENTRY), "media",
                          "no video, nor the length of a sound that is not an MP3");
    return module;
}

} // namespace engine
