#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The web app's first start on an ordinary connection: the site on the project's server, a fresh
// browser profile (a first visit, nothing cached), the link throttled to 20 Mbit/s each way with
// 40 ms of latency (the DevTools protocol's Network.emulateNetworkConditions, on the page and on its
// service worker, whose own fetches bring the rest of the pack once it is in charge). Reports when home's
// first frame came after the page was opened, and then, for a walk through every screen of a
// package, how long each scene change waited for its files (the lazy pack's own count).
//
//   node bench/webapp_bench.js build-web/site [language]
//
// Figures of one run on this machine, printed, never compared against a bound.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require(path.join(__dirname, '..', 'tests', 'browser', 'harness'));

const LINK = {offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (20e6 / 8)};
// Home, the carousel, the first package's four games and back, as a child would go.
const WALK = [
    'wait 1900', 'tap 240 160', 'wait 11100', 'tap 240 160', 'wait 1500', 'tap 240 140', 'wait 1500',
    'tap 375 50', 'wait 2700', 'key back up', 'wait 1500', 'tap 80 145', 'wait 6000', 'key back up', 'wait 1500',
    'tap 340 220', 'wait 6500', 'key back up', 'wait 1500', 'tap 400 140', 'wait 5600', 'key back up', 'wait 1500',
];

async function serve(site) {
    const script = path.join(__dirname, '..', 'scripts', 'serve-web.py');
    const server = spawn('python3', [script, '--port', '0', site], {stdio: ['ignore', 'pipe', 'ignore']});
    const url = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).match(/http:\/\/[\d.:]+\//)[0])));
    return {url, stop: () => server.kill()};
}

async function main() {
    const site = process.argv[2] || path.join(__dirname, '..', 'build-web', 'site');
    const language = process.argv[3] || 'dk';
    const server = await serve(site);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-bench-'));
    const browser = await harness.launchBrowser({profile});
    try {
        // The service worker fetches on its own target once it is in charge (the rest of the pack in
        // the background, through it): the same link there, set as soon as the worker is seen.
        browser.on('targetcreated', async (target) => {
            if (target.type() !== 'service_worker') return;
            const worker = await target.createCDPSession();
            await worker.send('Network.enable');
            await worker.send('Network.emulateNetworkConditions', LINK);
        });
        // The throttle is set on a blank page first, so that the page's own first request has it.
        const page = await browser.newPage();
        const client = await page.createCDPSession();
        await client.send('Network.enable');
        await client.send('Network.emulateNetworkConditions', LINK);
        let opened = 0;
        const scenes = [];
        let ended;
        const over = new Promise((resolve) => (ended = resolve));
        await page.exposeFunction('__bench_trace', (line) => {
            const j = JSON.parse(line);
            if (j.ev === 'scene') scenes.push({name: j.name, at: Date.now() - opened});
            if (j.ev === 'tree') ended(); // the dump after the walk
        });
        await page.evaluateOnNewDocument(() => {
            window.nobbelo = {ontrace: (line) => window.__bench_trace(line)};
        });
        await page.setViewport({width: 1136, height: 640, deviceScaleFactor: 1});
        opened = Date.now();
        await page.goto(server.url + harness.queryOf({language}), {timeout: harness.NEVER_MS});
        await page.waitForFunction(() => typeof Module !== 'undefined' && Module.lazyPack, {timeout: harness.NEVER_MS});
        await page.evaluate((lines) => window.nobbelo.send(lines.join('\n') + '\ndump\n'), WALK);
        await Promise.race([over, page.waitForFunction(() => window.nobbelo.exitCode !== null, {timeout: harness.NEVER_MS})]);
        const status = await page.evaluate(() => Module.lazyPack.status());
        const first = scenes[0];
        console.log('webapp first start, 20 Mbit/s and 40 ms, first visit, language ' + language + ', pictures @' + status.factor);
        console.log('  first frame of ' + (first ? first.name : 'nothing') + ': ' + (first ? first.at + ' ms after the page was opened' : 'never'));
        console.log('  screens shown: ' + scenes.map((s) => s.name).join(' > '));
        const longest = status.waits.reduce((a, w) => (w.ms > a.ms ? w : a), {scene: 'none', ms: 0});
        console.log('  changes that waited for their files: ' + status.waits.length + ', the longest ' +
                    Math.round(longest.ms) + ' ms (' + longest.scene + ')');
        for (const w of status.waits) console.log('    ' + w.scene + ': ' + Math.round(w.ms) + ' ms');
    } finally {
        await browser.close();
        server.stop();
        fs.rmSync(profile, {recursive: true, force: true});
    }
}

main().catch((error) => {
    console.error('webapp_bench: ' + (error && error.stack ? error.stack : error));
    process.exit(1);
});
