#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The tour of every screen (tests/e2e/tour.txt) on the fixed clock in the page and in the desktop
// window: each screenshot of the page is the window's at the same moment, but for a few pixels
// along edges that the two renderers filter a little differently, and for the video's box, whose
// pictures follow the video decoder's own clock.
// Usage: tour_test.js NATIVE_BINARY PACK
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./harness');
const {PageRun, main} = require('./page_run');

const [native, pack] = process.argv.slice(2);
const site = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const tour = fs.readFileSync(path.join(__dirname, '..', 'e2e', 'tour.txt'), 'utf8');
const shots = [...tour.matchAll(/^screenshot (\S+)$/gm)].map((m) => m[1]);
const options = {'fixed-clock': true, window: '1136x640', language: 'all', seed: 7};
// The sing-along's video, in content points, and the points along its edges that neither side
// may claim.
const VIDEO = {shot: '09-sing-along', xMin: 81.5, yMin: 84, xMax: 400.5, yMax: 230, edge: 2};
const MOST_THAT_DIFFERS = 0.02;

function windowTour(dir) {
    const args = ['--fixed-clock', '--window', '1136x640', '--language', 'all', '--seed', '7', '--script',
        path.join(__dirname, '..', 'e2e', 'tour.txt'), '--assets', pack, '--screenshot-dir', dir, '--documents', path.join(dir, 'documents')];
    execFileSync(native, args, {stdio: ['ignore', 'ignore', 'inherit'], env: {SDL_AUDIODRIVER: 'dummy', ...process.env}});
}

// In the page, which decodes PNG as it is: the share of pixels where the two pictures differ
// clearly on some channel, outside `leftOut` (pixels), and the share of the first one's pixels
// inside it that are near black; their sizes when they differ.
async function compare(page, a, b, leftOut) {
    return page.evaluate(
        async (a64, b64, box) => {
            const pixels = async (b) => {
                const bytes = Uint8Array.from(atob(b), (c) => c.charCodeAt(0));
                const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                    {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
                const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
                const context = canvas.getContext('2d');
                context.drawImage(bitmap, 0, 0);
                return context.getImageData(0, 0, bitmap.width, bitmap.height);
            };
            const [p, q] = [await pixels(a64), await pixels(b64)];
            if (p.width !== q.width || p.height !== q.height) return {sizes: [p.width, p.height, q.width, q.height]};
            let compared = 0, differ = 0, inside = 0, dark = 0;
            for (let y = 0; y < p.height; ++y)
                for (let x = 0; x < p.width; ++x) {
                    const i = (y * p.width + x) * 4;
                    if (box && x >= box.xMin && x < box.xMax && y >= box.yMin && y < box.yMax) {
                        ++inside;
                        if (Math.max(p.data[i], p.data[i + 1], p.data[i + 2]) < 32) ++dark;
                        continue;
                    }
                    ++compared;
                    for (let k = 0; k < 3; ++k)
                        if (Math.abs(p.data[i + k] - q.data[i + k]) > 40) {
                            ++differ;
                            break;
                        }
                }
            return {share: compared ? differ / compared : 1, dark: inside ? dark / inside : 0};
        },
        Buffer.from(a).toString('base64'),
        Buffer.from(b).toString('base64'),
        leftOut
    );
}

// The video's box in the screenshot's pixels, as the window fits the content into 1136 x 640.
function videoPixels() {
    const scale = Math.min(1136 / 480, 640 / 320);
    const originX = -(1136 / scale - 480) / 2, originY = -(640 / scale - 320) / 2;
    const px = (x) => Math.round((x - originX) * scale), py = (y) => Math.round((y - originY) * scale);
    return {xMin: px(VIDEO.xMin - VIDEO.edge), yMin: py(VIDEO.yMin - VIDEO.edge), xMax: px(VIDEO.xMax + VIDEO.edge), yMax: py(VIDEO.yMax + VIDEO.edge)};
}

main('tour', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-tour-'));
    const server = await harness.serveSite(site);
    const browser = await harness.launchBrowser();
    try {
        windowTour(work);
        const run = await PageRun.open(browser, server, options);
        // The tour but its end, so that its pictures can still be taken from the page.
        await run.send(tour.replace(/^quit$/m, ''));
        await run.dump();
        const problems = [];
        for (const name of shots) {
            const fromPage = await run.page.evaluate((n) => {
                const bytes = window.nobbelo.screenshot(n);
                return bytes ? Array.from(bytes) : null;
            }, name);
            if (!fromPage) {
                problems.push(name + ': the page took no picture');
                continue;
            }
            fs.writeFileSync(path.join(work, name + '-page.png'), Buffer.from(fromPage));
            const fromWindow = fs.readFileSync(path.join(work, name + '.png'));
            const result = await compare(run.page, Buffer.from(fromPage), fromWindow, name === VIDEO.shot ? videoPixels() : null);
            if (result.sizes) {
                problems.push(name + ': sizes differ ' + result.sizes.join(' '));
                continue;
            }
            const differ = (100 * result.share).toFixed(2) + '% of the pixels differ';
            console.log(name + ': ' + differ);
            if (result.share > MOST_THAT_DIFFERS) problems.push(name + ': ' + differ);
            // The pack's videos are lightened all over: where one plays, no picture of it is dark.
            if (name === VIDEO.shot && result.dark > 0.05) problems.push(name + ": the video's box is black in the page");
        }
        if (problems.length) throw new Error(problems.join('\n') + '\n(pictures in ' + work + ')');
        fs.rmSync(work, {recursive: true, force: true});
    } finally {
        await browser.close();
        await server.close();
    }
});
