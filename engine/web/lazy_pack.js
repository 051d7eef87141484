// SPDX-License-Identifier: GPL-3.0-or-later
// The lazy pack (a --pre-js of the page's program): the pack comes over the network screen by
// screen instead of whole before the start. Before the first frame only the first screen's files
// are fetched; the rest follows in the background in the order a child meets the screens; a scene
// change waits for its own files (engine/web/lazy_pack.cpp asks `sceneReady`), which then go first,
// while the waiting picture shows how far they are. Pictures come in the one density the screen
// takes (the engine's rule); a plain file comes where the app reads a size from it, and for the
// rest of the pack, as the small fallback of its picture.
//
// The pack index (index.json in the pack's folder, made by the build) names every file with its
// size and content hash, which the file's address carries (`?v=`), so that a cache holds one
// build's bytes under one name. The pack's folder of the site is the one the program is given as
// --assets (its folder /site/NAME is the site's NAME/), where the files are written as they come.

Module["lazyPack"] = (function () {
    "use strict";
    let site = "assets/"; // the pack's folder beside the page
    let root = "/site/assets"; // the same in the program's file system
    const parallel = 6; // a browser's connections to one host
    const variantPattern = /@(2|4)(\.[a-z]+)$/;

    let index = null; // {files, screens}
    let language = null; // the run's, once known ("all": the language screen first)
    let factor = 1;
    const have = new Set(); // in the file system
    const queue = []; // to fetch, the next first
    const queued = new Set(); // in the queue
    const fetching = new Set();
    // The file system takes files only once the program's memory is there (its pre-run): before, a
    // write fails half way and leaves its file open, in the place of the program's standard output.
    let runtimeIsThere;
    const runtimeThere = new Promise((resolve) => (runtimeIsThere = resolve));
    let waitingFor = null; // {scene, files, since}
    let awaited = null; // the files the waiting picture's bar counts: the start's, or a change's
    const waits = []; // {scene, ms}: how long each change waited for its files
    const arrivedListeners = [];

    // [SECTION] Which files

    function variantFactor() {
        // The canvas fills the window at the device's pixel ratio; the content (480 x 320 points) is
        // fitted into it, and a variant is chosen as the engine does from the points per pixel.
        const ratio = window.devicePixelRatio || 1;
        const perPoint = Math.min((window.innerWidth * ratio) / 480, (window.innerHeight * ratio) / 320);
        return perPoint >= 4 ? 4 : perPoint >= 2 ? 2 : 1;
    }

    function withSuffix(path, suffix) {
        const dot = path.lastIndexOf(".");
        return dot > path.lastIndexOf("/") ? path.slice(0, dot) + suffix + path.slice(dot) : path + suffix;
    }

    // The file the engine takes for a picture: the variant that fits, or the next one down.
    function variant(base) {
        for (let f = factor; f >= 2; f /= 2) {
            const candidate = withSuffix(base, "@" + f);
            if (candidate in index.files) return candidate;
        }
        return base;
    }

    function isPicture(path) {
        return /\.(png|jpg)$/.test(path);
    }

    // The files that stand for the ones a walk of the app asked for, at this screen's density.
    function atDensity(paths) {
        const out = new Set();
        for (const path of paths) {
            const m = path.match(variantPattern);
            if (m) {
                out.add(variant(path.slice(0, path.length - m[0].length) + m[2]));
            } else {
                out.add(path);
                if (isPicture(path)) out.add(variant(path));
            }
        }
        return [...out].filter((p) => p in index.files);
    }

    function screensOf(lang) {
        return index.screens[lang] || index.screens["all"];
    }

    function sceneFiles(lang, scene) {
        return atDensity(screensOf(lang).scenes[scene] || []);
    }

    // Every file a run in this language may open: its screens' first, then the rest of the pack
    // that is not another language's.
    function languageFiles(lang) {
        const out = [];
        for (const scene of screensOf(lang).order)
            out.push(...sceneFiles(lang, scene));
        // A video's WebM copy only for a browser that plays no H.264 (the platform takes it then);
        // the MP4 always, since the engine reads its header.
        const playsH264 = !!document
            .createElement("video")
            .canPlayType('video/mp4; codecs="avc1.640028, mp4a.40.2"');
        const own = (path) => {
            const top = path.split("/")[0];
            const under = top.indexOf("_");
            return (under < 0 || top.slice(under + 1) === lang) && !(playsH264 && /\.webm$/.test(path));
        };
        out.push(...atDensity(Object.keys(index.files).filter((p) => own(p) && !variantPattern.test(p))));
        out.push(...atDensity(Object.keys(index.files).filter((p) => own(p) && variantPattern.test(p))));
        return out;
    }

    // The language screen leads to one of the languages: which, the app's first file in a
    // language's folder says (home opens them as it is built, after its own change was asked for,
    // so they are looked for at every change and twice a second until found).
    function detectLanguage() {
        if (language !== "all") return true;
        for (const path of Object.keys(FS.readFiles || {})) {
            const m = path.slice(root.length + 1).match(/^[a-z]+_([a-z]+)\//);
            if (m && index.screens[m[1]]) {
                language = m[1];
                enqueue(languageFiles(language), false);
                return true;
            }
        }
        return false;
    }

    // [SECTION] Fetching

    function enqueue(paths, first) {
        const fresh = paths.filter((p) => !have.has(p) && !fetching.has(p));
        if (first) {
            // Those asked for now go before everything else, in their order.
            const now = new Set(fresh);
            const rest = queue.filter((p) => !now.has(p));
            queue.length = 0;
            queue.push(...fresh, ...rest);
            fresh.forEach((p) => queued.add(p));
        } else {
            for (const p of fresh)
                if (!queued.has(p)) {
                    queued.add(p);
                    queue.push(p);
                }
        }
        pump();
    }

    function pump() {
        while (fetching.size < parallel && queue.length) {
            const path = queue.shift();
            queued.delete(path);
            begin(path);
        }
    }

    function begin(path) {
        fetching.add(path);
        fetchFile(path).finally(() => {
            fetching.delete(path);
            pump();
        });
    }

    async function fetchFile(path) {
        for (let attempt = 0; !have.has(path); attempt++) {
            try {
                const answer = await fetch(site + path + "?v=" + index.files[path].hash);
                if (!answer.ok) throw new Error("HTTP " + answer.status);
                const bytes = new Uint8Array(await answer.arrayBuffer());
                await runtimeThere;
                const full = root + "/" + path;
                FS.mkdirTree(full.slice(0, full.lastIndexOf("/")));
                FS.writeFile(full, bytes);
                have.add(path);
                arrived();
            } catch (e) {
                // Offline without this file in the cache, or the network away for a moment: try again
                // a little later, so that the file arrives when the network is back.
                if (attempt === 0) console.log("pack: " + path + " not fetched yet (" + e.message + ")");
                await new Promise((resolve) => setTimeout(resolve, Math.min(8000, 250 * 2 ** attempt)));
            }
        }
    }

    function arrived() {
        for (const listener of arrivedListeners.splice(0))
            listener();
        if (awaited) showProgress(awaited);
    }

    function whenIn(paths) {
        return new Promise((resolve) => {
            const check = () => (paths.every((p) => have.has(p)) ? resolve() : arrivedListeners.push(check));
            check();
        });
    }

    // [SECTION] The waiting picture

    // The page's own (web/index.html): over the canvas from the page's first moment; while a scene
    // change waits it also takes the touches meant for the screen that is not there yet. Its bar
    // fills with the bytes of what is awaited once the index has told their sizes.
    const overlay = () => document.getElementById("nobbelo-waiting");

    function showProgress(paths) {
        const element = overlay();
        if (!element) return;
        let total = 0,
            done = 0;
        for (const p of paths) {
            total += index.files[p].size;
            if (have.has(p)) done += index.files[p].size;
        }
        element.hidden = false;
        element.dataset.known = "";
        const bar = element.querySelector("[data-progress]");
        if (bar) bar.style.width = (total ? Math.round((100 * done) / total) : 100) + "%";
    }

    function hideWaiting() {
        const element = overlay();
        if (element) {
            element.hidden = true;
            delete element.dataset.holding;
        }
    }

    // [SECTION] The start and the scenes' changes

    // The program's options, as the page gave them: its pack's folder and its language.
    function option(name) {
        const args = Module["arguments"] || [];
        const at = args.indexOf(name);
        return at >= 0 && at + 1 < args.length ? args[at + 1] : null;
    }

    // Everything before the first screen is in, begun as this script runs, while the program
    // is still on its way and compiling.
    async function firstScreen() {
        root = option("--assets") || root;
        site = root.replace(/^\/site\//, "") + "/";
        language = option("--language") || "all";
        const answer = await fetch(site + "index.json", { cache: "no-cache" });
        index = await answer.json();
        performance.mark("nobbelo:pack index");
        if (!index.screens[language]) language = "all";
        factor = variantFactor();
        Module["logReadFiles"] = true; // FS.readFiles: which language the child chose
        FS.mkdirTree(root);
        const screens = screensOf(language);
        let first = sceneFiles(language, screens.order[0]);
        // The language screen: a choice builds the HUD in that language before home is asked
        // for, so every language's first screen comes before the start too (their pictures are
        // mostly the same); the rest of the language chosen once it is known.
        if (language === "all")
            for (const lang of Object.keys(index.screens))
                if (lang !== "all") first = [...new Set([...first, ...sceneFiles(lang, screensOf(lang).order[0])])];
        awaited = first;
        showProgress(first);
        // All at once: the browser keeps them coming over its connections while the page is busy.
        first.forEach(begin);
        askedFirst();
        if (language !== "all") {
            enqueue(languageFiles(language), false);
        } else {
            const timer = setInterval(() => detectLanguage() && clearInterval(timer), 500);
        }
        await whenIn(first);
        performance.mark("nobbelo:first screen in");
        awaited = null;
    }

    // The event "nobbelo-first-screen" tells the page that the first screen's files are in (or
    // that none will come): the start waits for the network no longer.
    let askedFirst;
    const firstScreenAsked = new Promise((resolve) => (askedFirst = resolve));
    const firstIn = firstScreen()
        .catch((e) => {
            console.error("pack: no index (" + e.message + ")");
            askedFirst();
        })
        .then(() => window.dispatchEvent(new Event("nobbelo-first-screen")));
    Module["preRun"] = [].concat(Module["preRun"] || [], function () {
        addRunDependency("lazy-pack");
        runtimeIsThere();
        // The run waits for the site too (web/install.js: never, when a new build takes over
        // first), so that no run starts on a build that is being replaced.
        Promise.all([firstIn, window.nobbeloSiteReady]).then(() => removeRunDependency("lazy-pack"));
    });

    // Until the app's first frame with a picture (the platform calls this from inside that
    // frame, so the two reach the screen together and the page is never blank in between).
    Module["onFirstPicture"] = function () {
        if (!waitingFor) hideWaiting();
    };

    return {
        // Settles once the first screen's files are asked for: the page waits for the network
        // from then on, and may do its own slow work meanwhile (engine/web/browser's "Ahead").
        firstScreenAsked,
        // The addresses of the files in or on their way (for a worker that came after them).
        addresses() {
            return [...have, ...fetching].map((p) => new URL(site + p + "?v=" + index.files[p].hash, location.href).href);
        },
        // How far the pack is: the files in, and those still to come of what this run may open.
        status() {
            return { have: have.size, coming: queue.length + fetching.size, language, factor, waits };
        },
        sceneReady(scene) {
            if (!index) return true;
            detectLanguage();
            const files = sceneFiles(language, scene);
            if (files.every((p) => have.has(p))) {
                if (waitingFor) {
                    hideWaiting();
                    waits.push({ scene: waitingFor.scene, ms: performance.now() - waitingFor.since });
                }
                waitingFor = null;
                awaited = null;
                return true;
            }
            if (!waitingFor || waitingFor.scene !== scene) {
                waitingFor = { scene, files, since: performance.now() };
                awaited = files;
                enqueue(files, true);
            }
            const element = overlay();
            if (element) element.dataset.holding = ""; // the touches meant for the screen to come
            showProgress(files);
            return false;
        },
    };
})();
