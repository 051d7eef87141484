// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/launch.h"

// Passes the arguments, program name included, to launch and returns its result.
int main(int argc, char** argv) {
    return app::launch({argv, argv + argc});
}
