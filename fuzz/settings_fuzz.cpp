// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the settings file: whatever "settings.json" holds, loading it never crashes, and the data
// manager's set-up leaves a file that is a JSON object holding exactly what memory holds.
#include "app/services/datamanager.h"
#include "app/startup/app_root.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One app for the whole run: the services under test are made afresh for every input.
struct World {
    fs::path documents;
    engine::Trace trace;
    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<app::AppRoot> root; // the app as it starts, with its services

    World() {
        std::string pattern = (fs::temp_directory_path() / "nobbelo-settings-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        documents = pattern;
        engine::RuntimeConfig rc;
        rc.documentsDir = documents.string();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::SimBackend>(), rc, trace);
        app::AppConfig config;
        config.language = "dk";
        root = std::make_unique<app::AppRoot>(*rt, config);
    }
    ~World() {
        root.reset();
        rt.reset();
        std::error_code ec;
        fs::remove_all(documents, ec);
    }
};

World& world() {
    static World w;
    return w;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The log goes to standard output: a line per load would drown the fuzzer's own report.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    const fs::path file = w.documents / "settings.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    app::services::DataManager manager(w.root->app()); // loads, and sets the coins when they are not a number
    const engine::Json written = engine::Json::parse(readText(file), nullptr, false);
    check(written.is_object());
    check(written.contains("playerCoins") && written["playerCoins"].is_number());
    for (const auto& [key, value] : written.items())
        check(manager.settings().get(key) == value);

    // Whatever it held, the typed readers answer without failing.
    (void)manager.getDeviceToken();
    (void)manager.getModuleData("memory");
    return 0;
}
