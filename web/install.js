// SPDX-License-Identifier: GPL-3.0-or-later
// The installed app's side of the page: the service worker that keeps the app for offline use and
// brings in a new build at a start, never in the middle of a game; full screen from the first touch.
//
// `window.nobbeloSiteReady` settles when the page may start the app: at once on a first visit or
// offline, and never when a new build waits, since the page then reloads itself quietly onto it
// (before the first frame, so the child sees only the waiting picture a moment longer).
window.nobbeloSiteReady = (function () {
    "use strict";
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return Promise.resolve();
    const controlledAtStart = Boolean(navigator.serviceWorker.controller);

    navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (controlledAtStart) {
            window.location.reload(); // the new build is in charge: start on it
            return;
        }
        // A first visit: what the page fetched before the worker was in charge is kept too (the
        // app's files are in the worker's own list; the pack's come from the lazy pack, in or on
        // their way).
        const pack = window.Module && window.Module.lazyPack;
        const urls = pack ? pack.addresses() : [];
        navigator.serviceWorker.controller.postMessage({ type: "keep", urls });
    });

    const register = () =>
        navigator.serviceWorker
            .register("service-worker.js")
            .then((registration) => {
                if (registration.waiting && controlledAtStart) {
                    registration.waiting.postMessage({ type: "activate" });
                    return new Promise(() => {}); // the reload comes with the new worker
                }
            })
            .catch((e) => console.log("offline use: the service worker is not there (" + e.message + ")"));
    if (controlledAtStart) return register(); // a new build is looked for before the app starts
    // A first visit: the worker's install fetches the whole program again, so it waits until the
    // first screen's files are in instead of sharing the link with them.
    window.addEventListener("nobbelo-first-screen", register, { once: true });
    return Promise.resolve();
})();

// Full screen on the first touch, and again on the next one after the browser left it (the
// Escape key, a swipe from the edge): a page may only ask from a touch or a click.
(function () {
    "use strict";
    const root = document.documentElement;
    if (!root.requestFullscreen || window.matchMedia("(display-mode: fullscreen)").matches) return;
    document.addEventListener(
        "pointerdown",
        () => {
            if (document.fullscreenElement) return;
            root.requestFullscreen({ navigationUI: "hide" })
                .then(() => {
                    // Where the browser lets a page keep the keys (Chromium), Escape must be held
                    // down to leave, so that a child's quick press does not.
                    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(["Escape"]).catch(() => {});
                    if (screen.orientation && screen.orientation.lock) screen.orientation.lock("landscape").catch(() => {});
                })
                .catch(() => {});
        },
        { capture: true }
    );
})();
