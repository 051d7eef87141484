#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings the app writes at its first start are there after a reload of the page, and in a
// new browser on the same profile: the page's storage keeps them.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./harness');
const {PageRun, main} = require('./page_run');

const site = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');

// Whether the browser's storage holds a settings file yet (the page writes it out after the task
// that wrote it, so a test that reloads at once could come before it).
function stored(page) {
    return page.evaluate(
        () =>
            new Promise((resolve) => {
                const databases = indexedDB.databases ? indexedDB.databases() : Promise.resolve([]);
                databases.then((list) => {
                    let left = list.length;
                    let found = false;
                    if (!left) resolve(false);
                    for (const {name} of list) {
                        const open = indexedDB.open(name);
                        open.onsuccess = () => {
                            const db = open.result;
                            const stores = Array.from(db.objectStoreNames);
                            const next = () => {
                                db.close();
                                if (--left === 0) resolve(found);
                            };
                            if (!stores.length) return next();
                            const keys = db.transaction(stores[0]).objectStore(stores[0]).getAllKeys();
                            keys.onsuccess = () => {
                                found = found || keys.result.some((k) => String(k).endsWith('/settings.json'));
                                next();
                            };
                            keys.onerror = next;
                        };
                        open.onerror = () => --left === 0 && resolve(found);
                    }
                });
            })
    );
}

// The settings' own lines of one start: what it read.
async function settingsRead(run) {
    await run.until((j) => j.ev === 'scene');
    return run.log.filter((line) => line.startsWith('settings:'));
}

main('settings_reload', async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nobbelo-profile-'));
    const server = await harness.serveSite(site);
    const options = {language: 'dk', seed: 1, 'fixed-clock': true};
    try {
        let browser = await harness.launchBrowser({profile});
        let run = await PageRun.open(browser, server, options);
        const first = await settingsRead(run);
        if (!first.some((l) => l.includes("load settings: No such file")))
            throw new Error('a fresh profile already had settings: ' + first.join(' | '));
        while (!(await stored(run.page))) await harness.nextFrame(run.page);

        const kept = (lines) => lines.some((l) => l.includes('Settings file loaded')) && lines.some((l) => l.includes('playerCoins'));
        // The same page again.
        run.trace.length = 0;
        run.log.length = 0;
        await run.page.reload({waitUntil: 'load'});
        const reloaded = await settingsRead(run);
        if (!kept(reloaded)) throw new Error('after a reload: ' + reloaded.join(' | '));

        // A new browser on the same profile, the first one closed.
        await browser.close();
        browser = await harness.launchBrowser({profile});
        run = await PageRun.open(browser, server, options);
        const reopened = await settingsRead(run);
        await browser.close();
        if (!kept(reopened)) throw new Error('in a new browser: ' + reopened.join(' | '));
    } finally {
        await server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
});
