#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures the browser decodes are stb's: home's opening, where the pictures under the
// splash's cover are decoded by createImageBitmap while hidden, is taken in a page that decodes
// them so and in one that decodes every picture with stb, and the two agree: PNG (alpha and all)
// to the byte, JPEG within a decoder's rounding. The screen takes the @2 variants (1136 x 640).
// The page's frames are held while a decode is on its way, so that every decode comes before the
// cover opens on an idle machine and a busy one alike.
'use strict';

const harness = require('./harness');
const {PageRun, main} = require('./page_run');

const site = process.env.NOBBELO_SITE || require('path').join(__dirname, '..', '..', 'build-web', 'site');
const SHOTS = ['opening', 'home'];
const SCRIPT = ['wait 2300', 'screenshot opening', 'wait 3000', 'screenshot home'];
// JPEG decoders round their inverse transform and colour conversion each a little differently.
const JPEG_LEVELS = 6;

// Runs in the page before its scripts: with `wasm`, stb decodes every picture; else each frame
// waits until every decode begun has come.
function setUp(wasm) {
    const events = [];
    window.Module = {nobbeloPictureEvents: events, nobbeloWasmPictures: wasm};
    const frame = window.requestAnimationFrame.bind(window);
    const onTheirWay = () => {
        const open = new Set();
        for (const e of events)
            if (e.op === 'begun') open.add(e.id);
            else if (e.op !== 'uploaded') open.delete(e.id);
        return open.size;
    };
    window.requestAnimationFrame = (callback) =>
        frame(function held(time) {
            if (onTheirWay()) frame(held);
            else callback(time);
        });
}

async function shoot(browser, server, wasm) {
    const run = await PageRun.open(browser, server, {language: 'dk', seed: 7, 'fixed-clock': true},
        `(${setUp})(${wasm})`);
    await run.send(...SCRIPT);
    await run.dump();
    const shots = {};
    for (const name of SHOTS)
        shots[name] = await run.page.evaluate((n) => {
            const bytes = window.nobbelo.screenshot(n);
            return bytes ? Array.from(bytes) : null;
        }, name);
    const events = await run.page.evaluate(() => window.Module.nobbeloPictureEvents);
    await run.page.close();
    return {shots, events};
}

// The largest difference of a channel, and how many pixels differ at all.
async function differences(page, a, b) {
    return page.evaluate(async (pa, pb) => {
        const pixels = async (bytes) => {
            const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]),
                {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
            const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
            context.drawImage(bitmap, 0, 0);
            return context.getImageData(0, 0, bitmap.width, bitmap.height);
        };
        const [p, q] = [await pixels(pa), await pixels(pb)];
        if (p.width !== q.width || p.height !== q.height) return {sizes: [p.width, p.height, q.width, q.height]};
        let most = 0, differ = 0;
        for (let i = 0; i < p.data.length; i += 4) {
            let d = 0;
            for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(p.data[i + k] - q.data[i + k]));
            most = Math.max(most, d);
            if (d) ++differ;
        }
        return {most, differ, pixels: p.width * p.height};
    }, a, b);
}

main('pictures', async () => {
    const server = await harness.serveSite(site);
    const browser = await harness.launchBrowser();
    try {
        const byBrowser = await shoot(browser, server, false);
        const byStb = await shoot(browser, server, true);
        const problems = [];
        if (byStb.events.length) problems.push('the stb page decoded with the browser: ' + JSON.stringify(byStb.events));
        const uploaded = byBrowser.events.filter((e) => e.op === 'uploaded').map((e) => e.file);
        const failed = byBrowser.events.filter((e) => e.op === 'failed').map((e) => e.file);
        if (failed.length) problems.push('the browser failed to decode ' + failed.join(', '));
        for (const [kind, pattern] of [['a JPEG', /\.jpg$/], ['a PNG at @2', /@2\.png$/]])
            if (!uploaded.some((f) => pattern.test(f))) problems.push('no picture decoded by the browser is ' + kind);
        console.log('decoded by the browser: ' + uploaded.length + ' pictures');
        const page = await browser.newPage();
        for (const name of SHOTS) {
            const [a, b] = [byBrowser.shots[name], byStb.shots[name]];
            if (!a || !b) {
                problems.push(name + ': no picture taken');
                continue;
            }
            const d = await differences(page, a, b);
            if (d.sizes) {
                problems.push(name + ': sizes differ ' + d.sizes.join(' '));
                continue;
            }
            console.log(name + ': ' + d.differ + ' of ' + d.pixels + ' pixels differ, by at most ' + d.most);
            if (d.most > JPEG_LEVELS) problems.push(name + ': a pixel differs by ' + d.most);
        }
        if (problems.length) throw new Error(problems.join('\n'));
    } finally {
        await browser.close();
        await server.close();
    }
});
