#include "app/frame/app_config.h"

namespace app {

AppConfig appConfigFor(const engine::Options& options) {
    AppConfig c;
    if (options.language) c.language = *options.language;
    c.seed = options.seed;
    return c;
}

} // namespace app
