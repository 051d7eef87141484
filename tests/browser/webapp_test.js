#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The installable web app in headless Chromium, on the project's own server (scripts/serve-web.py):
//
//   webapp_test.js installable SITE          Chromium finds nothing that stops an install
//   webapp_test.js waiting SITE              the waiting picture from the page's first moment to
//                                            the app's first frame, its bar sweeping, then
//                                            filling, then the app's screen, never a blank page
//   webapp_test.js early SITE                the first screen's files in before the program:
//                                            they wait for its memory, and its standard output
//                                            stays the trace
//   webapp_test.js visit SITE PROFILE        a first visit in Danish, kept in the profile: ends
//                                            when the worker's cache holds the app and every pack
//                                            file the run may open, then checks a video's ranges
//                                            with the server gone, and prints the site's address
//   webapp_test.js update SITE_A SITE_B FILE a visit on build A, then B served in its place: a
//                                            start runs wholly on A while B installs, the next one
//                                            wholly on B (its page, its FILE of the pack), and
//                                            A's cache is gone
//
// Nothing is timed: each step waits for what it needs (NEVER_MS only ends a run that hangs).
'use strict';

const assert = require('assert');
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./harness');

const SERVE = path.join(__dirname, '..', '..', 'scripts', 'serve-web.py');
const OPTIONS = {language: 'dk', headless: true};

// The site on the project's server, at `port` (0: the system's choice).
async function serve(site, port = 0) {
    const server = spawn('python3', [SERVE, '--port', String(port), site], {stdio: ['ignore', 'pipe', 'ignore']});
    const url = await new Promise((resolve, reject) => {
        server.stdout.once('data', (d) => {
            const m = String(d).match(/http:\/\/[\d.]+:\d+\//);
            if (m) resolve(m[0]);
            else reject(new Error('the server said: ' + d));
        });
        server.once('exit', (code) => reject(new Error('the server ended: ' + code)));
    });
    const exited = new Promise((done) => server.once('exit', done));
    const stop = () => {
        server.kill(); // once it has ended, nothing
        return exited;
    };
    return {url, port: Number(new URL(url).port), stop};
}

async function waitFor(page, what, condition, ...args) {
    await page.waitForFunction(condition, {timeout: harness.NEVER_MS, polling: 100}, ...args).catch((e) => {
        throw new Error('never came: ' + what + ' (' + e.message + ')');
    });
}

async function open(browser, url, failures) {
    return harness.openPage(browser, url, OPTIONS, {onerror: (e) => failures.push(e.message)});
}

// The worker in charge and everything the run may open in its cache.
async function kept(page) {
    await waitFor(page, 'the service worker', () => navigator.serviceWorker.controller !== null);
    await waitFor(page, 'the whole pack of the language', () => {
        const s = Module.lazyPack.status();
        return s.coming === 0 && s.have > 0;
    });
    await waitFor(page, 'every file in the cache', async () => {
        const names = (await caches.keys()).filter((n) => n.startsWith('nobbelo-'));
        if (names.length !== 1) return false;
        const cache = await caches.open(names[0]);
        const urls = new Set((await cache.keys()).map((r) => r.url));
        const missing = Module.lazyPack.addresses().filter((u) => !urls.has(u));
        return missing.length === 0;
    });
}

async function installable(site) {
    const server = await serve(site);
    const browser = await harness.launchBrowser();
    const failures = [];
    try {
        const page = await open(browser, server.url, failures);
        await waitFor(page, 'the service worker', () => navigator.serviceWorker.controller !== null);
        const client = await page.createCDPSession();
        const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
        assert.deepStrictEqual(installabilityErrors, []);
        const manifest = await client.send('Page.getAppManifest');
        assert.deepStrictEqual(manifest.errors, []);
        assert.deepStrictEqual(failures, []);
    } finally {
        await browser.close();
        await server.stop();
    }
}

// The share of a screenshot's pixels that are the waiting picture's sky, and its commonest colour
// with its share, measured in a page of the browser.
async function colours(browser, png) {
    const page = await browser.newPage();
    try {
        return await page.evaluate(async (b64) => {
            const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
            const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const context = canvas.getContext('2d');
            context.drawImage(bitmap, 0, 0);
            const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
            const counts = new Map();
            for (let i = 0; i < data.length; i += 4) {
                const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
                counts.set(key, (counts.get(key) || 0) + 1);
            }
            const pixels = data.length / 4;
            const [colour, count] = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a));
            return {sky: (counts.get(0x7fd3f0) || 0) / pixels, commonest: colour.toString(16).padStart(6, '0'), share: count / pixels};
        }, Buffer.from(png).toString('base64'));
    } finally {
        await page.close();
    }
}

// What the waiting picture shows now: hidden or not, whether its bar knows the sizes, how full.
function waitingState(page) {
    return page.evaluate(() => {
        const element = document.getElementById('nobbelo-waiting');
        return {hidden: element.hidden, known: 'known' in element.dataset,
                width: parseFloat(element.querySelector('[data-progress]').style.width || '0')};
    });
}

// The page's moments held by holding its requests back: the program's script (nothing of the
// program there yet), the pack's index (the program runs, nothing says how much is coming), one
// large file of the first screen (the others come in); then everything goes.
async function waiting(site) {
    const index = JSON.parse(fs.readFileSync(path.join(site, 'assets', 'index.json'), 'utf8'));
    const server = await serve(site);
    const browser = await harness.launchBrowser();
    const failures = [];
    // Each moment: the request held, and the promise of its coming.
    const moments = {};
    for (const what of ['program', 'index', 'file']) {
        moments[what] = {request: null};
        moments[what].came = new Promise((resolve) => (moments[what].resolve = resolve));
    }
    const hold = (what, request) => {
        if (moments[what].request) return false;
        moments[what].request = request;
        moments[what].resolve();
        return true;
    };
    const release = (what) => moments[what].request.continue();
    const onrequest = (request) => {
        const address = new URL(request.url());
        const file = decodeURIComponent(address.pathname).replace(/^.*?\/assets\//, '');
        const held = (address.pathname.endsWith('/nobbelo.js') && hold('program', request)) ||
            (file === 'index.json' && hold('index', request)) ||
            (file in index.files && index.files[file].size >= 100000 && hold('file', request));
        if (!held) request.continue();
    };
    const heard = (what) => moments[what].came;
    let page = null;
    let scenes = 0;
    try {
        page = await harness.openPage(browser, server.url, {language: 'dk'}, // drawn, as a child sees it
            {onrequest, onerror: (e) => failures.push(e.message), ontrace: (line) => (scenes += JSON.parse(line).ev === 'scene' ? 1 : 0)});
        await heard('program');
        const atFirst = await waitingState(page);
        const first = await colours(browser, await page.screenshot());
        release('program');
        await heard('index');
        const programRuns = await waitingState(page);
        release('index');
        await heard('file');
        await waitFor(page, 'some of the first screen in', () => Module.lazyPack.status().have > 0);
        const filling = await waitingState(page);
        const partly = await colours(browser, await page.screenshot());
        release('file');
        await waitFor(page, 'the app\'s first frame', () => document.getElementById('nobbelo-waiting').hidden);
        const app = await colours(browser, await page.screenshot());

        assert.deepStrictEqual([atFirst, programRuns], [{hidden: false, known: false, width: 0}, {hidden: false, known: false, width: 0}]);
        assert.ok(first.sky > 0.5 && partly.sky > 0.5, 'the waiting picture is not shown: ' + JSON.stringify([first, partly]));
        assert.ok(filling.known && filling.width > 0 && filling.width < 100, 'the bar: ' + JSON.stringify(filling));
        // Then the app's first picture (the splash's cover, one colour by design), never the
        // page's own black under a canvas that has drawn nothing.
        assert.ok(scenes > 0 && app.sky < 0.5 && !(app.commonest === '000000' && app.share > 0.9),
            'after the waiting picture: ' + JSON.stringify(app));
        assert.deepStrictEqual(failures, []);
    } finally {
        await browser.close();
        await server.stop();
    }
}

// The program held back until some of the first screen's files have come (as on a slow machine
// whose compile takes longer than the files): the files wait for the program, nothing of the pack
// is left open in the file system, and standard output is still the trace.
async function early(site) {
    const server = await serve(site);
    const browser = await harness.launchBrowser();
    const failures = [];
    let program = null;
    let packFilesIn = 0;
    let lines = 0;
    try {
        const onrequest = (request) => {
            if (!program && new URL(request.url()).pathname.endsWith('/nobbelo.wasm')) program = request;
            else request.continue();
        };
        const page = await harness.openPage(browser, server.url, {language: 'dk'},
            {onrequest, onerror: (e) => failures.push(e.message), ontrace: () => ++lines});
        page.on('requestfinished', (request) => {
            if (/\/assets\/.+\?v=/.test(request.url())) ++packFilesIn;
        });
        await new Promise(function check(done) {
            if (program && packFilesIn >= 10) done();
            else setTimeout(() => check(done), 50);
        });
        program.continue();
        await waitFor(page, 'the program\'s main', () => performance.getEntriesByName('nobbelo:main').length > 0);
        const streams = await page.evaluate(() => FS.streams.filter(Boolean).map((s) => ({fd: s.fd, path: s.path, tty: !!s.tty})));
        assert.deepStrictEqual(streams.filter((s) => s.path.includes('/assets/')), [], 'pack files left open');
        assert.deepStrictEqual(streams.filter((s) => s.fd <= 2).map((s) => s.tty), [true, true, true]);
        await waitFor(page, 'the first screen', () => Module.lazyPack.status().have > 10);
        await new Promise(function check(done) {
            if (lines > 0) done();
            else setTimeout(() => check(done), 50);
        });
        assert.deepStrictEqual(failures, []);
    } finally {
        await browser.close();
        await server.stop();
    }
}

// A video element's ranges of a song's video, answered by the worker from its cache: each the
// same bytes as that piece of the whole file.
async function videoRanges(page, site) {
    const index = JSON.parse(fs.readFileSync(path.join(site, 'assets', 'index.json'), 'utf8'));
    const video = Object.keys(index.files).find((p) => p.endsWith('.mp4') && p.split('/')[0].endsWith('_dk'));
    const bytes = fs.readFileSync(path.join(site, 'assets', video));
    const url = 'assets/' + video + '?v=' + index.files[video].hash;
    for (const [range, first, last] of [['bytes=0-', 0, bytes.length - 1], ['bytes=100-1099', 100, 1099],
                                         ['bytes=-500', bytes.length - 500, bytes.length - 1]]) {
        const got = await page.evaluate(async (u, r) => {
            const answer = await fetch(u, {headers: {Range: r}});
            return {status: answer.status, range: answer.headers.get('Content-Range'),
                    body: Array.from(new Uint8Array(await answer.arrayBuffer()))};
        }, url, range);
        assert.deepStrictEqual([got.status, got.range], [206, 'bytes ' + first + '-' + last + '/' + bytes.length], range);
        assert.ok(Buffer.from(got.body).equals(bytes.subarray(first, last + 1)), range + ': other bytes');
    }
}

async function visit(site, profile) {
    const server = await serve(site);
    const browser = await harness.launchBrowser({profile});
    const failures = [];
    try {
        const page = await open(browser, server.url, failures);
        await kept(page);
        await server.stop(); // what follows comes from the cache alone
        await videoRanges(page, site);
        assert.deepStrictEqual(failures, []);
        process.stdout.write(server.url + '\n');
    } finally {
        await browser.close();
        await server.stop();
    }
}

// What the page runs on: its build (the worker's cache in charge) and the bytes of a pack file
// as the program read them.
async function runningBuild(page, file) {
    await waitFor(page, 'the file ' + file, (f) => {
        try {
            return Module.FS.stat('/site/assets/' + f).size > 0;
        } catch (e) {
            return false;
        }
    }, file);
    return page.evaluate(async (f) => {
        const names = (await caches.keys()).filter((n) => n.startsWith('nobbelo-'));
        return {
            caches: names,
            marker: document.documentElement.outerHTML.includes('the second build'),
            size: Module.FS.stat('/site/assets/' + f).size,
        };
    }, file);
}

async function update(siteA, siteB, changedFile) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-update-'));
    const sizeA = fs.statSync(path.join(siteA, 'assets', changedFile)).size;
    const sizeB = fs.statSync(path.join(siteB, 'assets', changedFile)).size;
    assert.notStrictEqual(sizeA, sizeB);
    let server = await serve(siteA);
    const port = server.port; // one origin for both builds, as a host that is updated
    let browser = await harness.launchBrowser({profile});
    const failures = [];
    try {
        let page = await open(browser, server.url, failures);
        await kept(page);
        const a = await runningBuild(page, changedFile);
        assert.deepStrictEqual([a.caches.length, a.marker, a.size], [1, false, sizeA]);
        await browser.close();
        await server.stop();

        // B on the same address: the start after it is found runs on A still, wholly, while B
        // installs beside it.
        server = await serve(siteB, port);
        browser = await harness.launchBrowser({profile});
        page = await open(browser, server.url, failures);
        const during = await runningBuild(page, changedFile);
        assert.deepStrictEqual([during.marker, during.size], [false, sizeA]);
        await waitFor(page, 'the new build installed', async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            return Boolean(registration && registration.waiting);
        });
        await page.close();

        // The next start takes B, before the app runs, and A's cache goes.
        page = await open(browser, server.url, failures);
        await waitFor(page, 'the second build in charge', () => document.documentElement.outerHTML.includes('the second build'));
        const b = await runningBuild(page, changedFile);
        await waitFor(page, 'the first build cache gone', async () => (await caches.keys()).length === 1);
        const after = await runningBuild(page, changedFile);
        assert.deepStrictEqual([b.marker, b.size, after.caches.length], [true, sizeB, 1]);
        assert.notDeepStrictEqual(after.caches, a.caches);
        assert.deepStrictEqual(failures, []);
    } finally {
        await browser.close();
        await server.stop();
        fs.rmSync(profile, {recursive: true, force: true});
    }
}

async function main() {
    const [mode, ...args] = process.argv.slice(2);
    if (mode === 'installable') await installable(args[0]);
    else if (mode === 'waiting') await waiting(args[0]);
    else if (mode === 'early') await early(args[0]);
    else if (mode === 'visit') await visit(args[0], args[1]);
    else if (mode === 'update') await update(args[0], args[1], args[2]);
    else throw new Error('usage: webapp_test.js installable|waiting|early|visit|update ...');
}

main().catch((error) => {
    process.stderr.write('webapp_test: ' + (error && error.stack ? error.stack : error) + '\n');
    process.exit(1);
});
