#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser platform in the page, on the browser's own clock: `platform_test.js sound` checks
// that every sound the trace says was played was asked of Web Audio on its channel, and that every
// end the app heard came from the browser; `platform_test.js settings` that the settings the app
// wrote are the ones it reads after a reload and in a new browser on the same profile, and that a
// browser that refuses the page its storage still plays, and the log says so;
// `platform_test.js unlock` that a line asked for before the page was touched is held, not lost:
// it begins at the first touch, and the end the app hears is the page's;
// `platform_test.js back` that the browser's history back (Android's back) is the back key, as
// home hears it natively, and does not leave the page;
// `platform_test.js video` that the sing-along's video plays in the page, pauses while the page is
// hidden and plays on when it is shown, and that the end the app hears is the video element's.
// Nothing is timed: each step waits for what it needs to see (the harness's NEVER_MS only says
// "it never came").
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const SITE = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');

function fail(text) {
    process.stderr.write('platform_test: ' + text + '\n');
    process.exit(1);
}

// A page on the browser's platform whose trace and log lines are kept, parsed.
// `beforePage` runs in the page before its first script.
async function openRun(browser, site, options, beforePage) {
    const run = {trace: [], log: [], waiters: []};
    const hear = () => run.waiters.slice().forEach((w) => w());
    run.page = await h.openPage(browser, site.url, options, {
        ontrace(line) {
            run.trace.push(JSON.parse(line));
            hear();
        },
        onlog(text) {
            run.log.push(text);
            hear();
        },
        onexit(code) {
            run.exited = code;
            hear();
        },
        onerror(error) {
            fail('the page failed: ' + error.message);
        },
        beforePage,
    });
    // Resolves when `seen()` holds; fails when it has not held after NEVER_MS.
    run.until = (what, seen) =>
        new Promise((resolve) => {
            if (seen()) return resolve();
            const timer = setTimeout(() => fail('never saw ' + what), h.NEVER_MS);
            const waiter = () => {
                if (!seen()) return;
                clearTimeout(timer);
                run.waiters.splice(run.waiters.indexOf(waiter), 1);
                resolve();
            };
            run.waiters.push(waiter);
        });
    return run;
}

function soundLines(run, op) {
    return run.trace.filter((l) => l.ev === 'sound' && l.op === op);
}

async function sound(browser, site) {
    // The page's sound reports to this array from its first start on.
    const run = await openRun(browser, site, {language: 'dk', seed: 3}, () => {
        window.Module = window.Module || {};
        window.Module.nobbeloAudioEvents = [];
    });
    // Home's first two lines, with its music streaming between them.
    await run.until('two sounds that ended by themselves', () => soundLines(run, 'end').filter((l) => l.completed).length >= 2);
    await h.send(run.page, 'quit');
    await run.until('the end of the run', () => run.exited !== undefined);
    const events = await run.page.evaluate(() => window.Module.nobbeloAudioEvents);
    const plays = soundLines(run, 'play');
    if (plays.length === 0) fail('the app played nothing');
    // Per channel, the files asked of Web Audio are the files the trace played, in order.
    const channels = new Set(plays.map((p) => p.channel));
    for (const channel of channels) {
        const played = plays.filter((p) => p.channel === channel).map((p) => p.path);
        const asked = events.filter((e) => e.event === 'asked' && e.channel === channel).map((e) => e.file);
        if (asked.length < played.length) fail('channel ' + channel + ': played ' + played + ' but asked ' + asked);
        played.forEach((file, i) => {
            if (!asked[i].endsWith('/' + file)) fail('channel ' + channel + ': played ' + file + ' but asked ' + asked[i]);
        });
        // This browser lets the page play at once: nothing waits for a touch.
        const begun = events.filter((e) => e.event === 'begun' && e.channel === channel).length;
        if (begun < played.length) fail('channel ' + channel + ': ' + played.length + ' plays, ' + begun + ' begun in Web Audio');
        const heard = soundLines(run, 'end').filter((l) => l.channel === channel && l.completed).length;
        const ended = events.filter((e) => e.event === 'ended' && e.channel === channel).length;
        if (heard > ended) fail('channel ' + channel + ': the app heard ' + heard + ' ends, the browser gave ' + ended);
    }
    console.log('sound: ' + plays.length + ' plays on ' + channels.size + ' channels, ' +
                events.filter((e) => e.event === 'ended').length + ' ends from the browser');
}

async function unlock(site) {
    const browser = await h.launchBrowser({autoplay: false});
    const run = await openRun(browser, site, {language: 'dk', seed: 3}, () => {
        window.Module = window.Module || {};
        window.Module.nobbeloAudioEvents = [];
    });
    await run.until('a line asked for', () => soundLines(run, 'play').length > 0);
    const line = soundLines(run, 'play')[0];
    const events = () => run.page.evaluate(() => window.Module.nobbeloAudioEvents);
    const of = (list, event) => list.filter((e) => e.event === event && e.channel === line.channel && e.file.endsWith('/' + line.path));
    // No browser lets an untouched page start its sound: whenever this looks, the line waits.
    let seen = await events();
    if (!of(seen, 'asked').length) fail(line.path + ' never reached Web Audio');
    if (of(seen, 'begun').length || of(seen, 'ended').length) fail(line.path + ' began before the page was touched');
    if (soundLines(run, 'end').length) fail('a line ended before the page was touched');
    // The first touch unlocks the sound (on home's splash it also skips on, which may stop the line).
    await h.touch(run.page, 'start', [{id: 1, x: 2, y: 318}]);
    await h.touch(run.page, 'end', []);
    const ending = () => soundLines(run, 'end').find((l) => l.channel === line.channel);
    await run.until('the held line to end', () => ending() !== undefined);
    seen = await events();
    if (!of(seen, 'begun').length) fail(line.path + ' never began after the touch: ' + JSON.stringify(seen));
    const how = ending().completed ? 'ended' : 'stopped';
    if (!of(seen, how).length) fail('the app heard ' + line.path + ' ' + how + ', the page did not: ' + JSON.stringify(seen));
    await browser.close();
    console.log('unlock: ' + line.path + ' held until the first touch, then begun and ' + (ending().completed ? 'ended' : 'stopped'));
}

async function back(browser, site) {
    const run = await openRun(browser, site, {language: 'dk', seed: 3});
    // Home, once its first line is over (as the key would be pressed natively).
    await run.until('home\'s first line to end', () => sceneShown(run, 'home') && soundLines(run, 'end').length > 0);
    const address = run.page.url();
    await run.page.evaluate(() => history.back());
    await run.until('the back key on home', () => run.trace.some((l) => l.ev === 'event' && l.name === 'exitButtonTouched'));
    await h.nextFrame(run.page);
    if (run.page.url() !== address) fail('the back left the page for ' + run.page.url());
    console.log('back: the history back was the back key, and the page stayed');
}

// [SECTION] Finding the way by sight, as a player does: the screen is the last dump's things.

async function dump(run) {
    const trees = () => run.trace.filter((l) => l.ev === 'tree').length;
    const before = trees();
    await h.send(run.page, 'dump');
    await run.until('a dump', () => trees() > before);
    return run.trace.filter((l) => l.ev === 'tree').pop().objects;
}

function matching(pattern) {
    return new RegExp('^' + pattern.split('*').map((p) => p.replace(/[.?+^$()[\]{}|\\]/g, '\\$&')).join('[^/]*') + '$');
}

// The things whose picture matches `pattern` (a * for any part of a name), once two dumps in a row
// show them in the same places (what is still moving in is not tapped).
async function stillThings(run, pattern) {
    const re = matching(pattern);
    let last = '';
    for (;;) {
        const things = (await dump(run)).filter((t) => t.path && re.test(t.path));
        const now = JSON.stringify(things.map((t) => [t.x, t.y, t.w, t.h]));
        if (things.length && now === last) return things;
        last = now;
        await h.send(run.page, 'wait 200');
    }
}

function sceneShown(run, name) {
    return run.trace.some((l) => l.ev === 'scene' && l.name === name);
}

// Taps the thing until the scene comes (a tap may fall in a moment the screen does not take it).
async function tapUntilScene(run, thing, scene) {
    while (!sceneShown(run, scene)) {
        await h.send(run.page, 'tap ' + thing.x + ' ' + thing.y + '\nwait 1000');
        await dump(run);
    }
}

async function video(browser, site) {
    const run = await openRun(browser, site, {language: 'dk', seed: 3}, () => {
        window.Module = window.Module || {};
        window.Module.nobbeloVideoEvents = [];
    });
    await run.until('home', () => sceneShown(run, 'home'));
    const song = (await stillThings(run, 'images_dk/menu/menu-song-btn-dk.png'))[0];
    for (let splash; (splash = (await dump(run)).find((t) => t.path === 'images/splash/splash-background.jpg'));)
        await h.send(run.page, 'tap ' + splash.x + ' ' + splash.y + '\nwait 500');
    await tapUntilScene(run, song, 'package_select');
    const posters = await stillThings(run, 'images_dk/menu/*-page-dk.png');
    const poster = posters.reduce((a, b) => (Math.abs(a.x - 240) <= Math.abs(b.x - 240) ? a : b));
    while (!(await dump(run)).some((t) => t.path === 'images/menu/button-music-game.png'))
        await h.send(run.page, 'tap ' + poster.x + ' ' + poster.y + '\nwait 1000');
    const button = (await stillThings(run, 'images/menu/button-music-game.png'))[0];
    await tapUntilScene(run, button, 'play_song');
    const videoLines = (op) => run.trace.filter((l) => l.ev === 'video' && l.op === op);
    await run.until('the video to play', () => videoLines('play').length > 0);
    // The page hidden and shown again, as a browser says it: the song pauses and plays on.
    const hidden = (isHidden) =>
        run.page.evaluate((value) => {
            Object.defineProperty(document, 'hidden', {configurable: true, get: () => value});
            document.dispatchEvent(new Event('visibilitychange'));
        }, isHidden);
    await hidden(true);
    await run.until('the video to pause with the page', () => videoLines('pause').length > 0);
    await hidden(false);
    await run.until('the video to play on', () => videoLines('play').length > 1);
    await run.until('the video to end', () => videoLines('end').length > 0);
    const file = videoLines('play')[0].path;
    const events = await run.page.evaluate(() => window.Module.nobbeloVideoEvents);
    const of = (event) => events.filter((e) => e.event === event && e.file.endsWith('/' + file));
    if (of('playing').length < 2) fail('the page did not play ' + file + ' again after it was shown: ' + JSON.stringify(events));
    if (!of('ended').length) fail('the app heard the end of ' + file + ' but the page never ended it');
    if (events.some((e) => e.event === 'failed')) fail('a video failed: ' + JSON.stringify(events));
    console.log('video: ' + file + ' played and ended in the page');
}

async function settings(site) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-profile-'));
    try {
        let browser = await h.launchBrowser({profile});
        let run = await openRun(browser, site, {language: 'dk', seed: 3});
        await run.until('the first start to find no settings', () => run.log.some((t) => /load settings/.test(t)));
        const written = await storedSettings(run.page);
        if (!written) fail('the first start left no settings in the browser');
        await run.page.reload();
        // The reload makes a new program, whose lines come from the start again.
        run.log.length = 0;
        await run.until('the settings read back after the reload', () => run.log.some((t) => /Settings file loaded/.test(t)));
        if (!run.log.some((t) => t.includes(written.slice(0, 40)))) fail('after the reload the settings were not the ones written');
        await browser.close();
        browser = await h.launchBrowser({profile});
        run = await openRun(browser, site, {language: 'dk', seed: 3});
        await run.until('the settings read in a new browser', () => run.log.some((t) => /Settings file loaded/.test(t)));
        await browser.close();
        // A browser that refuses the page its storage (some private windows): the run goes on, and
        // says so.
        browser = await h.launchBrowser();
        run = await openRun(browser, site, {language: 'dk', seed: 3}, () => {
            IDBFactory.prototype.open = () => {
                throw new DOMException('The user denied permission to access the database.', 'SecurityError');
            };
        });
        await run.until('home without storage', () => sceneShown(run, 'home'));
        if (!run.log.some((t) => /the browser keeps nothing for this page/.test(t))) fail('a refused storage went unsaid');
        await browser.close();
        console.log('settings: ' + written.length + ' bytes kept across a reload and a new browser');
    } finally {
        fs.rmSync(profile, {recursive: true, force: true});
    }
}

// The settings file as the browser keeps it in IndexedDB, once the page has written it out.
async function storedSettings(page) {
    return page.evaluate(() => new Promise((resolve) => {
        const look = () => {
            const request = indexedDB.open('/persistent');
            request.onsuccess = () => {
                const db = request.result;
                if (!db.objectStoreNames.contains('FILE_DATA')) return setTimeout(look, 50);
                const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
                const all = store.getAllKeys();
                all.onsuccess = () => {
                    const key = all.result.find((k) => /\/settings\.json$/.test(k));
                    if (!key) return setTimeout(look, 50);
                    const entry = store.get(key);
                    entry.onsuccess = () => resolve(new TextDecoder().decode(entry.result.contents));
                };
            };
        };
        look();
    }));
}

(async () => {
    const what = process.argv[2];
    const site = await h.serveSite(SITE);
    try {
        if (what === 'sound') {
            const browser = await h.launchBrowser();
            await sound(browser, site);
            await browser.close();
        } else if (what === 'back') {
            const browser = await h.launchBrowser();
            await back(browser, site);
            await browser.close();
        } else if (what === 'unlock') {
            await unlock(site);
        } else if (what === 'video') {
            const browser = await h.launchBrowser();
            await video(browser, site);
            await browser.close();
        } else if (what === 'settings') {
            await settings(site);
        } else {
            fail('sound, unlock, back, video or settings, not ' + what);
        }
    } finally {
        await site.close();
    }
})().catch((e) => fail(e.stack || String(e)));
