// SPDX-License-Identifier: GPL-3.0-or-later
// The web app's service worker: after the first visit the app, the pack as far as it was fetched
// and the videos come from one cache, named by the build's content hash, so that a visit runs
// wholly on one build. A new build installs beside the one in use, takes over the pack files
// whose bytes did not change, and replaces it at the next start of the page (the page asks then,
// before the app runs); the old cache goes when the new one is active.
//
// The build stamps BUILD, APP_FILES and PACK (scripts/web-site.py): the page, the program and what they
// need, each with the hash of its bytes; an install that gets other bytes (a site changed in the
// middle) fails, and the browser tries again later. Pack files are asked for as
// "<PACK>/<path>?v=<hash of its bytes>", and a cached answer is kept under that name only when its
// bytes have that hash, so that no file of one build is ever taken for a file of another.

const BUILD = "@BUILD@";
const APP_FILES = "@APP_FILES@";
const PACK = "@PACK@"; // the pack's folder in the site
const CACHE = "nobbelo-" + BUILD;
const PREFIX = "nobbelo-";

self.addEventListener("install", (event) => {
    event.waitUntil(install());
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        (async () => {
            for (const name of await caches.keys())
                if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
            await self.clients.claim(); // a first visit's fetches from now on are kept too
        })()
    );
});

self.addEventListener("message", (event) => {
    const data = event.data || {};
    if (data.type === "activate") self.skipWaiting();
    // What the first visit fetched before this worker was in charge.
    if (data.type === "keep" && Array.isArray(data.urls)) event.waitUntil(keepAll(data.urls));
});

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(answer(request));
});

async function install() {
    const cache = await caches.open(CACHE);
    for (const [path, hash] of APP_FILES) {
        const response = await fetch(new Request(path, { cache: "reload" }));
        if (!response.ok || (await hashOf(response.clone())) !== hash) throw new Error(path + " is not of build " + BUILD);
        await cache.put(new URL(path, self.location).href, response);
    }
    // The pack files of earlier builds that this one names with the same bytes (their names hold
    // their hash) come along, so that an update fetches only what changed.
    const index = await (await cache.match(PACK + "/index.json")).json();
    const wanted = new Set(Object.entries(index.files).map(([path, f]) => packUrl(path, f.hash)));
    for (const name of await caches.keys()) {
        if (!name.startsWith(PREFIX) || name === CACHE) continue;
        const old = await caches.open(name);
        for (const request of await old.keys())
            if (wanted.has(request.url) && !(await cache.match(request))) await cache.put(request, await old.match(request));
    }
}

function packUrl(path, hash) {
    return new URL(PACK + "/" + path + "?v=" + hash, self.location).href;
}

async function answer(request) {
    const cache = await caches.open(CACHE);
    const url = new URL(request.url);
    if (request.mode === "navigate") {
        // The page with any query (its options) is the one page of the app.
        const page = await cache.match("index.html");
        if (page) return page;
        return fetch(request);
    }
    const range = request.headers.get("Range");
    let whole = await cache.match(request, { ignoreVary: true });
    if (!whole) {
        whole = await fetch(range ? new Request(request.url, { headers: {} }) : request);
        if (whole.ok && whole.status === 200) await keep(cache, url, whole.clone());
    }
    return range && whole.ok ? partial(whole, range) : whole;
}

// A pack file is kept only when its bytes are the ones its name promises.
async function keep(cache, url, response) {
    const promised = url.searchParams.get("v");
    if (promised !== null) {
        if ((await hashOf(response.clone())) !== promised) return;
    } else if (url.search) {
        return; // the page's options are not files
    }
    await cache.put(url.href, response);
}

// The build's hash of a file: the first 16 hex digits of its SHA-256.
async function hashOf(response) {
    const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
    return [...new Uint8Array(digest)]
        .map((b) => b.toString(16).padStart(2, "0"))
        .join("")
        .slice(0, 16);
}

async function keepAll(urls) {
    const cache = await caches.open(CACHE);
    for (const href of urls) {
        const url = new URL(href, self.registration.scope);
        if (url.origin !== self.location.origin || (await cache.match(url.href))) continue;
        try {
            const response = await fetch(url.href);
            if (response.ok && response.status === 200) await keep(cache, url, response);
        } catch (e) {
            // Offline already: the page fetches it again when it needs it.
        }
    }
}

// A video element asks for pieces of its file ("bytes=0-", "bytes=1000-1999"): they are cut from
// the whole file in the cache.
async function partial(whole, range) {
    const bytes = await whole.arrayBuffer();
    const size = bytes.byteLength;
    const m = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
    let first = 0,
        last = size - 1;
    if (m && m[1] !== "") {
        first = Number(m[1]);
        if (m[2] !== "") last = Math.min(Number(m[2]), size - 1);
    } else if (m && m[2] !== "") {
        first = Math.max(0, size - Number(m[2]));
    }
    if (!m || first >= size || last < first)
        return new Response(null, { status: 416, headers: { "Content-Range": "bytes */" + size } });
    return new Response(bytes.slice(first, last + 1), {
        status: 206,
        headers: {
            "Content-Type": whole.headers.get("Content-Type") || "application/octet-stream",
            "Content-Range": "bytes " + first + "-" + last + "/" + size,
            "Content-Length": String(last - first + 1),
            "Accept-Ranges": "bytes",
        },
    });
}
