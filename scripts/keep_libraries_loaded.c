// SPDX-License-Identifier: GPL-3.0-or-later
/* Preloaded under the leak checker (make test-asan): a system library that a test's teardown
 * unloads (Mesa's driver when SDL closes its last GL window, say) stays mapped until the process
 * ends. What such a library keeps in its own globals is then still seen as reachable, and its leaks
 * still match the suppression that names it; once unloaded, both were reported as leaks of an
 * unknown module. The app and the engine unload nothing themselves. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
