#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's two picture decoders on home's pictures (Danish, the @2 screen of 1136 x 640), in
// headless Chromium: stb in WebAssembly (bench/web/stb_decode) against createImageBitmap, one
// picture at a time and six at once, each with its upload into a WebGL 2 texture, the work on
// the page's main thread apart; then the page itself with the browser decoding hidden pictures
// and with stb decoding all (Module.nobbeloWasmPictures): the first frame of home and the
// longest frame of its opening. Rounds interleaved, the first of each alternating; medians.
// Usage: page_pictures_bench.js WEB_BUILD [ROUNDS]   (WEB_BUILD: build-web, after `make web`)
'use strict';

const fs = require('fs');
const path = require('path');
const harness = require('../tests/browser/harness');

const [webBuild, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || process.env.ROUNDS || 3);
const OPENING_MS = 4000; // home's opening, the splash's cover and its circle

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length ? (v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2) : NaN;
};
const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : 'n/a');

function homePictures() {
    const index = JSON.parse(fs.readFileSync(path.join(webBuild, 'site', 'assets', 'index.json'), 'utf8'));
    return index.screens.dk.scenes.home.filter((file) => /@2\.(png|jpg)$/.test(file));
}

// In the page: each way of decoding every picture, timed.
async function decodeRound(page, files, stbFirst) {
    return page.evaluate(async (names, stbFirst) => {
        const bytes = await Promise.all(names.map(async (n) => new Uint8Array(await (await fetch('/site/assets/' + n)).arrayBuffer())));
        const gl = new OffscreenCanvas(1, 1).getContext('webgl2');
        const texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        const options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none', imageOrientation: 'none'};
        const uploadBitmap = (bitmap) => {
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
            bitmap.close();
        };
        const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)); // the upload done
        const stb = () => {
            const m = window.stbDecode, each = [];
            const size = m._malloc(8);
            for (const b of bytes) {
                const t0 = performance.now();
                const at = m._malloc(b.length);
                m.HEAPU8.set(b, at);
                const pixels = m._nobbelo_bench_decode(at, b.length, size);
                m._free(at);
                const [w, h] = new Int32Array(m.HEAPU8.buffer, size, 2);
                if (pixels) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, m.HEAPU8.subarray(pixels, pixels + w * h * 4));
                finish();
                each.push(performance.now() - t0);
            }
            m._free(size);
            return {each, total: each.reduce((a, b) => a + b, 0), main: each.reduce((a, b) => a + b, 0)};
        };
        const oneAtATime = async () => {
            const each = [], mainEach = [];
            for (const b of bytes) {
                const t0 = performance.now();
                const bitmap = await createImageBitmap(new Blob([b]), options);
                const t1 = performance.now();
                uploadBitmap(bitmap);
                finish();
                mainEach.push(performance.now() - t1);
                each.push(performance.now() - t0);
            }
            return {each, mainEach, total: each.reduce((a, b) => a + b, 0), main: mainEach.reduce((a, b) => a + b, 0)};
        };
        const sixAtOnce = async () => {
            const t0 = performance.now();
            let next = 0, main = 0;
            const lane = async () => {
                while (next < bytes.length) {
                    const bitmap = await createImageBitmap(new Blob([bytes[next++]]), options);
                    const t = performance.now();
                    uploadBitmap(bitmap);
                    finish();
                    main += performance.now() - t;
                }
            };
            await Promise.all([0, 1, 2, 3, 4, 5].map(lane));
            return {each: [], total: performance.now() - t0, main};
        };
        const out = {};
        for (const way of stbFirst ? ['stb', 'one', 'six'] : ['one', 'six', 'stb'])
            out[way] = way === 'stb' ? stb() : way === 'one' ? await oneAtATime() : await sixAtOnce();
        return out;
    }, files, stbFirst);
}

// The page on home: the first frame of home from the navigation, and the longest frame's work
// while home opens.
async function pageRound(server, wasm) {
    const browser = await harness.launchBrowser();
    try {
        const page = await harness.openPage(browser, server.url + 'site/', {language: 'dk', seed: 1}, {beforePage: `(${(wasm) => {
            const bench = (window.pageBench = {home: null, firstFrame: null, works: []});
            let start = 0;
            window.Module = {
                nobbeloWasmPictures: wasm,
                preMainLoop() { start = performance.now(); },
                postMainLoop() {
                    if (bench.home === null) return;
                    if (bench.firstFrame === null) bench.firstFrame = performance.now();
                    bench.works.push({at: start - bench.home, work: performance.now() - start});
                },
            };
            window.nobbelo.ontrace = (line) => {
                if (bench.home === null && /"ev":"scene","name":"home"/.test(line)) bench.home = performance.now();
            };
        }})(${wasm})`});
        await page.waitForFunction(() => window.pageBench.firstFrame !== null, {polling: 100});
        await new Promise((r) => setTimeout(r, OPENING_MS + 1000));
        const b = await page.evaluate(() => window.pageBench);
        const opening = b.works.filter((w) => w.at <= OPENING_MS).map((w) => w.work);
        return {first: b.firstFrame, longest: Math.max(...opening), sum: opening.reduce((x, y) => x + y, 0)};
    } finally {
        await browser.close();
    }
}

async function main() {
    const files = homePictures();
    const server = await harness.serveSite(webBuild);
    const browser = await harness.launchBrowser();
    const decodes = [];
    try {
        const page = await browser.newPage();
        await page.goto(server.url + 'site/assets/index.json'); // a document of the server's origin
        await page.addScriptTag({url: server.url + 'bench/web/stb_decode.js'});
        await page.evaluate(async () => { window.stbDecode = await window.StbDecode(); });
        for (let round = 0; round < rounds; ++round) decodes.push(await decodeRound(page, files, round % 2 === 0));
    } finally {
        await browser.close();
    }
    const byPage = {browser: [], wasm: []};
    for (let round = 0; round < rounds; ++round)
        for (const wasm of round % 2 === 0 ? [false, true] : [true, false])
            byPage[wasm ? 'wasm' : 'browser'].push(await pageRound(server, wasm));
    await server.close();

    console.log('page_pictures_bench: home\'s ' + files.length + ' pictures at @2 (Danish), headless Chromium, ' + rounds + ' interleaved rounds, medians:');
    const ways = {stb: 'stb in WebAssembly, one at a time', one: 'createImageBitmap, one at a time', six: 'createImageBitmap, six at once'};
    for (const [way, what] of Object.entries(ways))
        console.log('  ' + what.padEnd(36) + ' all ' + f(median(decodes.map((d) => d[way].total))).padStart(7) + ' ms, on the main thread ' +
            f(median(decodes.map((d) => d[way].main))).padStart(7) + ' ms');
    console.log('  per picture, ms: stb (decode and upload, all on the main thread); createImageBitmap one at a time (all, and the upload on the main thread):');
    files.forEach((file, i) => console.log('    ' + file.padEnd(48) + f(median(decodes.map((d) => d.stb.each[i]))).padStart(7) + ';' +
        f(median(decodes.map((d) => d.one.each[i]))).padStart(7) + ',' + f(median(decodes.map((d) => d.one.mainEach[i]))).padStart(7)));
    for (const [mode, what] of [['browser', 'hidden pictures decoded by the browser'], ['wasm', 'every picture decoded by stb']]) {
        const r = byPage[mode];
        console.log('  the page, ' + what.padEnd(40) + ' first frame of home ' + f(median(r.map((x) => x.first))).padStart(7) + ' ms, longest frame of its opening ' +
            f(median(r.map((x) => x.longest))).padStart(6) + ' ms, its frames\' work ' + f(median(r.map((x) => x.sum))).padStart(7) + ' ms');
    }
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});
