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
std::filesystem::path moduleFile() {
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&platformModule), &self) || !self.dli_fname) return {};
    return std::filesystem::path(self.dli_fname).parent_path() / "libnobbelo-platform.so";
}

PlatformModule* load() {
    const std::filesystem::path file = moduleFile();
    void* handle = file.empty() ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = PlatformModule* (*)();
    auto entry =
        handle ? reinterpret_cast<Entry>(::dlsym(handle, NOBBELO_NAME_OF(NOBBELO_PLATFORM_MODULE_ENTRY)))
               : nullptr;
    if (!entry) {
        const char* why = ::dlerror();
        std::fprintf(stderr,
                     "nobbelo: cannot load its platform module %s (%s): no window, sound, video or "
                     "picture decoding\n",
                     file.empty() ? "libnobbelo-platform.so" : file.c_str(), why ? why : "not found");
        return nullptr;
    }
    return entry(); // the module stays loaded until the process ends
}

} // namespace

PlatformModule* platformModule() {
    static PlatformModule* const module = load();
    return module;
}

} // namespace engine
