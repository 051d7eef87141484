#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The web page beside the desktop window on home: the time to home's first frame from the start
// (the page's from its navigation, the pack's load included; the window's from the program's
// start), and home's frames once the splash is over (the interval between frames, and in the page
// the work of each frame). Rounds interleaved, the first of each round alternating; medians.
// The page's start is broken down by its steps: the program's bytes in, the program compiled
// (its pre-run), the pack's index and the first screen's files in, the program's main, its first
// trace line and home's scene (the page's performance marks, ms from the navigation).
// Usage: page_bench.js NATIVE_BINARY SITE_FOLDER [ROUNDS]
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('../tests/browser/harness');

const [native, site, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || process.env.ROUNDS || 3);
const SETTLE_MS = 4000; // the splash's opening, before home's frames are counted
const COUNT_MS = 5000; // how long home's frames are counted

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length ? (v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2) : NaN;
};
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];

async function pageRound(server) {
    const browser = await harness.launchBrowser();
    try {
        const page = await harness.openPage(browser, server.url, {language: 'dk', seed: 1}, {beforePage: () => {
            const bench = (window.pageBench = {home: null, firstFrame: null, firstLine: null, starts: [], works: []});
            let start = 0;
            window.Module = {
                preRun: [() => performance.mark('nobbelo:pre-run')],
                preMainLoop() {
                    start = performance.now();
                    if (bench.home !== null) bench.starts.push(start);
                },
                postMainLoop() {
                    if (bench.home !== null && bench.firstFrame === null) bench.firstFrame = performance.now();
                    if (bench.home !== null) bench.works.push(performance.now() - start);
                },
            };
            const bridge = window.nobbelo;
            bridge.ontrace = (line) => {
                if (bench.firstLine === null) bench.firstLine = performance.now();
                if (bench.home === null && /"ev":"scene","name":"home"/.test(line)) bench.home = performance.now();
            };
        }});
        await page.waitForFunction(() => window.pageBench.firstFrame !== null, {polling: 100});
        await new Promise((r) => setTimeout(r, SETTLE_MS + COUNT_MS));
        const b = await page.evaluate(() => {
            const steps = {};
            const wasm = performance.getEntriesByType('resource').find((e) => /nobbelo\.wasm$/.test(e.name));
            if (wasm) steps['program in'] = wasm.responseEnd;
            for (const mark of performance.getEntriesByType('mark'))
                if (mark.name.startsWith('nobbelo:') && !(mark.name.slice(8) in steps)) steps[mark.name.slice(8)] = mark.startTime;
            steps['first trace line'] = window.pageBench.firstLine;
            steps['home'] = window.pageBench.home;
            steps['home\'s first frame'] = window.pageBench.firstFrame;
            return Object.assign({steps}, window.pageBench);
        });
        const from = b.starts.findIndex((t) => t >= b.home + SETTLE_MS);
        const starts = b.starts.slice(from);
        const intervals = starts.slice(1).map((t, i) => t - starts[i]);
        return {first: b.firstFrame, steps: b.steps, intervals, works: b.works.slice(from)};
    } finally {
        await browser.close();
    }
}

// The window: home's scene line on its trace, and (where the binary writes them) its frame times:
// then its first frame of home is its first present after that line, as the page's is (the
// presents' times are CLOCK_MONOTONIC, node's hrtime too).
function windowRound() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-page-bench-'));
    const frames = path.join(work, 'frames');
    const withTimes = windowRound.hasFrameTimes;
    const args = ['--language', 'dk', '--seed', '1', '--trace', '-', '--window', '1136x640', '--documents', path.join(work, 'documents'),
        '--duration', String(SETTLE_MS + COUNT_MS + 2000)].concat(withTimes ? ['--frame-times', frames] : []);
    return new Promise((resolve, reject) => {
        const started = process.hrtime.bigint();
        let home = null; // ns, when home's scene line came
        let text = '';
        const child = spawn(native, args, {stdio: ['ignore', 'pipe', 'ignore']});
        child.stdout.on('data', (chunk) => {
            text += chunk;
            if (home === null && /"ev":"scene","name":"home"/.test(text)) home = process.hrtime.bigint();
            if (text.length > 1 << 16) text = text.slice(-256);
        });
        child.on('error', reject);
        child.on('exit', () => {
            let intervals = [];
            let first = home === null ? NaN : Number(home - started) / 1e6;
            if (withTimes && fs.existsSync(frames)) {
                const ns = fs.readFileSync(frames, 'utf8').trim().split('\n').map((l) => BigInt(l.split(' ')[1]));
                const afterHome = ns.find((v) => home !== null && v > home);
                if (afterHome !== undefined) first = Number(afterHome - started) / 1e6;
                const t = ns.map((v) => Number(v) / 1e6);
                const from = Math.max(1, t.findIndex((v) => v - t[0] >= SETTLE_MS));
                intervals = t.slice(from + 1).map((v, i) => v - t[from + i]);
            }
            fs.rmSync(work, {recursive: true, force: true});
            resolve({first, intervals});
        });
    });
}

async function main() {
    windowRound.hasFrameTimes = await new Promise((resolve) => {
        const help = spawn(native, ['--help']);
        let out = '';
        help.stdout.on('data', (c) => (out += c));
        help.on('exit', () => resolve(out.includes('--frame-times')));
    });
    const server = await harness.serveSite(site);
    const page = [], win = [];
    for (let round = 0; round < rounds; ++round) {
        if (round % 2 === 0) {
            page.push(await pageRound(server));
            win.push(await windowRound());
        } else {
            win.push(await windowRound());
            page.push(await pageRound(server));
        }
    }
    await server.close();

    const pageFirst = median(page.map((r) => r.first)), winFirst = median(win.map((r) => r.first));
    const pageIntervals = page.flatMap((r) => r.intervals), winIntervals = win.flatMap((r) => r.intervals);
    const works = page.flatMap((r) => r.works);
    const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : 'n/a');
    console.log('page_bench: home in the page (headless Chromium, WebGL 2 by SwiftShader) and in the desktop window, ' + rounds + ' interleaved rounds:');
    console.log('  first frame of home: page ' + f(pageFirst) + ' ms, window ' + f(winFirst) + ' ms (median), ratio ' + f(pageFirst / winFirst) + 'x');
    const steps = [...new Set(page.flatMap((r) => Object.keys(r.steps)))]
        .map((name) => [name, median(page.map((r) => r.steps[name]).filter(Number.isFinite))])
        .sort((a, b) => a[1] - b[1]);
    console.log('  the page\'s start (ms from the navigation, medians): ' + steps.map(([name, t]) => name + ' ' + f(t)).join(', '));
    console.log('  home frame interval: page median ' + f(median(pageIntervals)) + ' ms, p95 ' + f(quantile(pageIntervals, 0.95)) +
        ' ms (' + f(1000 / median(pageIntervals)) + ' frames a second); window ' +
        (winIntervals.length ? 'median ' + f(median(winIntervals)) + ' ms, p95 ' + f(quantile(winIntervals, 0.95)) + ' ms'
            : 'n/a (the binary writes no --frame-times)'));
    console.log('  home frame work in the page (the app\'s frame, drawing included): median ' + f(median(works)) + ' ms, p95 ' + f(quantile(works, 0.95)) + ' ms');
}

main().catch((error) => {
    console.error('page_bench: ' + (error && error.stack ? error.stack : error));
    process.exit(1);
});
