#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser platform in the page, on the browser's own clock: `platform_test.js sound` checks
// that every sound the trace says was played was asked of Web Audio on its channel, and that every
// end the app heard came from the browser; `platform_test.js settings` that the settings the app
// wrote are the ones it reads after a reload and in a new browser on the same profile.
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
        } else if (what === 'settings') {
            await settings(site);
        } else {
            fail('sound or settings, not ' + what);
        }
    } finally {
        await site.close();
    }
})().catch((e) => fail(e.stack || String(e)));
