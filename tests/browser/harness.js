// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tests' harness: the static site served on the loopback, Debian's Chromium headless
// (WebGL 2 through SwiftShader), and the page opened with a player's hooks on its bridge
// (window.nobbelo) before any of the page's own scripts run, so that they hear the start-up too.
//
//   const site = await serveSite(siteDir);          // site.url, site.close()
//   const browser = await launchBrowser();          // a puppeteer Browser
//   const page = await openPage(browser, site.url, {language: 'dk', seed: 7, 'fixed-clock': true},
//                               {ontrace(line) {...}, onlog(text) {...}, onexit(code) {...}});
//   await send(page, 'tap 240 160');                // script lines through the bridge
//   await touch(page, 'start', [{id: 1, x: 240, y: 160}]);  // real touch events, content points
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.NOBBELO_CHROMIUM || '/usr/bin/chromium';
// The desktop window's default size, so that the page's screen is the window's.
const VIEWPORT = {width: 1136, height: 640, deviceScaleFactor: 1};
// Only for "it never came": a page that never loads or never ends. A busy machine is slow, so
// these are far beyond any real run; nothing is timed against them.
const NEVER_MS = 10 * 60 * 1000;

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.mp3': 'audio/mpeg',
    '.mp4': 'video/mp4',
    '.webm': 'video/webm',
    '.webmanifest': 'application/manifest+json',
};

// Serves the files of `root` and nothing outside it, on 127.0.0.1 at a port of the system's choice.
function serveSite(root) {
    const base = fs.realpathSync(root);
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://site').pathname);
        const file = path.join(base, name.endsWith('/') ? name + 'index.html' : name);
        let real;
        try {
            real = fs.realpathSync(file);
        } catch (e) {
            real = null;
        }
        if (!real || !(real === base || real.startsWith(base + path.sep)) || !fs.statSync(real).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': TYPES[path.extname(real)] || 'application/octet-stream',
            'Content-Length': fs.statSync(real).size,
            'Cache-Control': 'no-store',
        });
        fs.createReadStream(real).pipe(response);
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const {port} = server.address();
            resolve({url: 'http://127.0.0.1:' + port + '/', close: () => new Promise((done) => server.close(done))});
        });
    });
}

// `profile`: a folder for the browser's storage that outlives it (a reload, a second browser on
// the same profile); by default a fresh one that goes with the browser. `autoplay: false` keeps the
// browser's rule that a page plays no sound before it is touched.
async function launchBrowser({profile, autoplay = true} = {}) {
    return puppeteer.launch({
        executablePath: CHROMIUM,
        headless: true,
        userDataDir: profile,
        protocolTimeout: NEVER_MS,
        args: [
            '--enable-unsafe-swiftshader',
            '--no-sandbox', // the tests may run as root
            ...(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : []),
            '--disable-background-timer-throttling',
            '--disable-renderer-backgrounding',
            '--disable-backgrounding-occluded-windows',
        ],
    });
}

// The query of a page for native-style options: {language: 'dk', 'fixed-clock': true}.
function queryOf(options) {
    const query = new URLSearchParams();
    for (const [name, value] of Object.entries(options))
        if (value === true) query.append(name, '');
        else if (value !== false && value !== undefined) query.append(name, String(value));
    const text = query.toString().replace(/=(&|$)/g, '$1');
    return text ? '?' + text : '';
}

// Opens the site's page with the options; `hooks` (ontrace, onlog, onexit: functions of this
// process) are on the bridge before the page's first script; `hooks.onerror` hears the page's
// uncaught errors; `hooks.beforePage`, a function, runs in the page before its first script;
// `hooks.onrequest` takes every request of the page (puppeteer's interception: it continues each,
// at once or later), and the page is returned before it has loaded, since its load may wait for
// what the hook holds back (the hook hears the page's first requests).
async function openPage(browser, url, options = {}, hooks = {}) {
    const page = await browser.newPage();
    page.setDefaultTimeout(NEVER_MS);
    await page.setViewport(VIEWPORT);
    if (hooks.onrequest) {
        await page.setRequestInterception(true);
        page.on('request', hooks.onrequest);
    }
    const installed = [];
    for (const hook of ['ontrace', 'onlog', 'onexit'])
        if (hooks[hook]) {
            await page.exposeFunction('__nobbelo_' + hook, hooks[hook]);
            installed.push(hook);
        }
    await page.evaluateOnNewDocument((names) => {
        const bridge = (window.nobbelo = window.nobbelo || {});
        for (const name of names) bridge[name] = (value) => window['__nobbelo_' + name](value);
    }, installed);
    if (hooks.beforePage) await page.evaluateOnNewDocument(hooks.beforePage);
    // An error that no script of the page caught: the page is broken, whatever it was doing.
    page.on('pageerror', (error) => hooks.onerror && hooks.onerror(error));
    const loaded = page.goto(url + queryOf(options), {waitUntil: 'load'});
    if (!hooks.onrequest) await loaded;
    else loaded.catch((error) => hooks.onerror && hooks.onerror(error));
    return page;
}

async function send(page, text) {
    await page.evaluate((t) => window.nobbelo.send(t), text);
}

async function closeInput(page) {
    await page.evaluate(() => window.nobbelo.close());
}

// Resolves after the page has drawn two more frames, so that the app has run at least one frame
// in between (its loop is the browser's animation frames).
async function nextFrame(page) {
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Where a content point lies on the page: the content area (480 x 320) fitted whole and centred
// into the canvas, as the letterbox fits it into a window.
async function pagePoint(page, x, y) {
    return page.evaluate((cx, cy) => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        const scale = Math.min(box.width / 480, box.height / 320);
        return {x: box.left + (box.width - 480 * scale) / 2 + cx * scale, y: box.top + (box.height - 320 * scale) / 2 + cy * scale};
    }, x, y);
}

// A real touch event of the browser: `type` start, move, end or cancel; `points` the fingers on the
// screen after it (for an end, those still down), each {id, x, y} in content points. The
// DevTools protocol answers when the page has taken the event.
async function touch(page, type, points) {
    const client = await cdpOf(page);
    const touchPoints = [];
    for (const p of points) {
        const at = await pagePoint(page, p.x, p.y);
        touchPoints.push({x: at.x, y: at.y, id: p.id, radiusX: 1, radiusY: 1, force: 1});
    }
    const types = {start: 'touchStart', move: 'touchMove', end: 'touchEnd', cancel: 'touchCancel'};
    await client.send('Input.dispatchTouchEvent', {type: types[type], touchPoints});
}

const sessions = new WeakMap();
async function cdpOf(page) {
    if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
    return sessions.get(page);
}

module.exports = {serveSite, launchBrowser, openPage, send, closeInput, nextFrame, pagePoint, touch, queryOf, NEVER_MS};
