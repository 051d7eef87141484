#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser platform in the page, on the browser's own clock, one part a run:
//   unlock   a line asked for before the page was touched is held, not lost: it begins at the
//            first touch, and the end the app hears is the page's;
//   back     the browser's history back (Android's back) is the back key, as home hears it
//            natively, and does not leave the page;
//   video    the sing-along's video plays in the page, pauses while the page is hidden and plays on
//            when it is shown, and the end the app hears is the video element's;
//   webm     a browser that plays no H.264 plays the video's WebM copy from the pack;
//   refused  a browser that refuses the page its storage (some private windows) still plays, and
//            the log says why the settings will not last;
//   canvas   home is drawn on the WebGL 2 context the page made ahead of the program, which has the
//            renderer's attributes: no alpha (the letterbox's black, not the page, beyond the
//            content), no depth, stencil or multisampling, nothing kept between frames.
// Nothing is timed: each step waits for what it needs to see.
'use strict';

const path = require('path');
const harness = require('./harness');
const {PageRun, main} = require('./page_run');

const site = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const DANISH = {language: 'dk', seed: 3};

const isSound = (op) => (j) => j.ev === 'sound' && j.op === op;
const isScene = (name) => (j) => j.ev === 'scene' && j.name === name;
const isVideo = (op) => (j) => j.ev === 'video' && j.op === op;

async function unlock(server) {
    const browser = await harness.launchBrowser({autoplay: false});
    try {
        const run = await PageRun.open(browser, server, DANISH, () => {
            window.Module = {nobbeloAudioEvents: []};
        });
        const {line, index} = await run.until(isSound('play'));
        const events = () => run.page.evaluate(() => window.Module.nobbeloAudioEvents);
        const of = (list, event) =>
            list.filter((e) => e.event === event && e.channel === line.channel && e.file.endsWith('/' + line.path));
        // No browser lets an untouched page start its sound: whenever this looks, the line waits.
        let seen = await events();
        if (!of(seen, 'asked').length) throw new Error(line.path + ' never reached Web Audio');
        if (of(seen, 'begun').length) throw new Error(line.path + ' began before the page was touched');
        // The first touch unlocks the sound (on home's splash it also skips on, which may stop the line).
        await harness.touch(run.page, 'start', [{id: 1, x: 2, y: 318}]);
        await harness.touch(run.page, 'end', []);
        const ending = (await run.until((j) => isSound('end')(j) && j.channel === line.channel, index)).line;
        seen = await events();
        if (!of(seen, 'begun').length) throw new Error(line.path + ' never began: ' + JSON.stringify(seen));
        const how = ending.completed ? 'ended' : 'stopped';
        if (!of(seen, how).length) throw new Error('the app heard ' + line.path + ' ' + how + ', the page did not');
        console.log(line.path + ' held until the first touch, then begun and ' + how);
    } finally {
        await browser.close();
    }
}

async function back(server) {
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, DANISH);
        // Home, once its first line is over (as the key would be pressed natively).
        const {index} = await run.until(isScene('home'));
        await run.until(isSound('end'), index);
        const address = run.page.url();
        await run.page.evaluate(() => history.back());
        await run.until((j) => j.ev === 'event' && j.name === 'exitButtonTouched', index);
        await harness.nextFrame(run.page);
        if (run.page.url() !== address) throw new Error('the back left the page for ' + run.page.url());
    } finally {
        await browser.close();
    }
}

// [SECTION] Finding the way by sight, as a player does

function pictureMatcher(pattern) {
    const parts = pattern.split('*').map((p) => p.replace(/[.?+^$()[\]{}|\\]/g, '\\$&'));
    return new RegExp('^' + parts.join('[^/]*') + '$');
}

// The things whose picture matches `pattern` (a * for any part of a name), once two dumps in a row
// show them in the same places: what is still moving in is not tapped.
async function stillThings(run, pattern) {
    const re = pictureMatcher(pattern);
    for (let last = '';;) {
        const things = (await run.dump()).objects.filter((t) => t.path && re.test(t.path));
        const now = JSON.stringify(things.map((t) => [t.x, t.y, t.w, t.h]));
        if (things.length && now === last) return things;
        last = now;
        await run.send('wait 200');
    }
}

// Taps the thing until `done` holds of a dump (a tap may come in a moment the screen takes none).
async function tapUntil(run, thing, done) {
    while (!done((await run.dump()).objects, run.trace)) await run.send('tap ' + thing.x + ' ' + thing.y, 'wait 1000');
}

const sceneCame = (name) => (objects, trace) => trace.some(isScene(name));

// From home to the sing-along of the package in the middle of the carousel, by taps; the trace's
// line of the video's start.
async function toTheSong(run) {
    await run.until(isScene('home'));
    const song = (await stillThings(run, 'images_dk/menu/menu-song-btn-dk.png'))[0];
    await tapUntil(run, song, sceneCame('package_select'));
    const posters = await stillThings(run, 'images_dk/menu/*-page-dk.png');
    const poster = posters.reduce((a, b) => (Math.abs(a.x - 240) <= Math.abs(b.x - 240) ? a : b));
    const musicButton = 'images/menu/button-music-game.png';
    await tapUntil(run, poster, (objects) => objects.some((t) => t.path === musicButton));
    await tapUntil(run, (await stillThings(run, musicButton))[0], sceneCame('play_song'));
    return run.until(isVideo('play'));
}

async function video(server) {
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, DANISH, () => {
            window.Module = {nobbeloVideoEvents: []};
        });
        const {line, index} = await toTheSong(run);
        // The page hidden and shown again, as a browser says it: the song pauses and plays on.
        const hidden = (isHidden) =>
            run.page.evaluate((value) => {
                Object.defineProperty(document, 'hidden', {configurable: true, get: () => value});
                document.dispatchEvent(new Event('visibilitychange'));
            }, isHidden);
        await hidden(true);
        const paused = await run.until(isVideo('pause'), index);
        await hidden(false);
        await run.until(isVideo('play'), paused.index);
        await run.until(isVideo('end'), paused.index);
        const events = await run.page.evaluate(() => window.Module.nobbeloVideoEvents);
        const of = (event) => events.filter((e) => e.event === event && e.file.endsWith('/' + line.path));
        if (of('playing').length < 2) throw new Error(line.path + ' did not play again when shown: ' + JSON.stringify(events));
        if (!of('ended').length) throw new Error('the app heard ' + line.path + ' end, but the page never ended it');
        if (events.some((e) => e.event === 'failed')) throw new Error('a video failed: ' + JSON.stringify(events));
        console.log(line.path + ' played, paused with the page, and ended in the page');
    } finally {
        await browser.close();
    }
}

async function webm(server) {
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, DANISH, () => {
            window.Module = {nobbeloVideoEvents: []};
            const canPlayType = HTMLMediaElement.prototype.canPlayType;
            HTMLMediaElement.prototype.canPlayType = function (type) {
                return /^video\/mp4/.test(type) ? '' : canPlayType.call(this, type);
            };
        });
        const {line} = await toTheSong(run);
        await run.page.waitForFunction(
            () => window.Module.nobbeloVideoEvents.some((e) => e.event === 'playing' || e.event === 'failed'),
            {timeout: 0}
        );
        const events = await run.page.evaluate(() => window.Module.nobbeloVideoEvents);
        const copy = line.path.replace(/\.mp4$/, '.webm');
        if (!events.some((e) => e.event === 'playing' && e.file.endsWith('/' + copy)))
            throw new Error('a browser without H.264 did not play ' + copy + ': ' + JSON.stringify(events));
        console.log(copy + ' played where ' + line.path + ' could not');
    } finally {
        await browser.close();
    }
}

async function refused(server) {
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, DANISH, () => {
            IDBFactory.prototype.open = () => {
                throw new DOMException('The user denied permission to access the database.', 'SecurityError');
            };
        });
        await run.until(isScene('home'));
        if (!run.log.some((t) => /the browser keeps nothing for this page/.test(t)))
            throw new Error('a refused storage went unsaid; log:\n' + run.log.join('\n'));
    } finally {
        await browser.close();
    }
}

async function canvas(server) {
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, DANISH);
        await run.until(isScene('home'));
        await harness.nextFrame(run.page);
        const got = await run.page.evaluate(() => {
            const context = document.getElementById('canvas').getContext('webgl2');
            return context && Object.assign({drawn: window.GL.currentContext.GLctx === context}, context.getContextAttributes());
        });
        const wanted = {drawn: true, alpha: false, depth: false, stencil: false, antialias: false, premultipliedAlpha: true,
            preserveDrawingBuffer: false};
        for (const [name, value] of Object.entries(wanted))
            if (!got || got[name] !== value) throw new Error('the canvas\'s context: ' + JSON.stringify(got));
    } finally {
        await browser.close();
    }
}

const parts = {unlock, back, video, webm, refused, canvas};
const part = process.argv[2];
main('platform ' + part, async () => {
    if (!parts[part]) throw new Error('the parts are ' + Object.keys(parts).join(', ') + ', not ' + part);
    const server = await harness.serveSite(site);
    try {
        await parts[part](server);
    } finally {
        await server.close();
    }
});
