#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The web page run as the native program is run: `nobbelo_page_shim.js --headless --script -
// --trace - [--seed N] [--language L] ...` opens the site (NOBBELO_SITE, else build-web/site) in
// headless Chromium with those options in its query, gives the lines of standard input to the
// page's bridge, writes the trace on standard output and the log on standard error, and ends
// with the run's exit code when the page's run ends (the end of standard input ends it, as
// natively). So a player of tests/e2e/players plays the page as it plays the binary.
//
// With NOBBELO_PAGE_TOUCH=1 the script's touches (tap, drag, touch) are not script lines: they
// become real touch events of the browser at the page's points for their content points, so that
// the input takes the browser's path. That needs the browser's platform (a run with a window, as
// NOBBELO_PLAYER_WINDOW=1 makes the players ask for).
'use strict';

const path = require('path');
const readline = require('readline');
const harness = require('./harness');

// The options the page takes, with whether each takes a value; the script and the trace are the
// bridge's, and the page plays the pack it was built with (--assets is taken and left).
const PAGE_OPTIONS = {
    '--language': true, '--seed': true, '--duration': true, '--window': true,
    '--headless': false, '--fixed-clock': false, '--simulator': false, '--touch': false, '--no-touch': false,
};
const FRAME_MS = 1000 / 60;

function usageError(text) {
    process.stderr.write('nobbelo_page_shim: ' + text + '\n');
    process.exit(2);
}

function pageOptions(args) {
    const options = {};
    for (let i = 0; i < args.length; ++i) {
        const arg = args[i];
        if (arg === '--script' || arg === '--trace') {
            if (args[++i] !== '-') usageError(arg + ' takes only - in a page');
        } else if (arg === '--assets') {
            ++i;
        } else if (Object.prototype.hasOwnProperty.call(PAGE_OPTIONS, arg)) {
            if (!PAGE_OPTIONS[arg]) options[arg.slice(2)] = true;
            else if (i + 1 < args.length) options[arg.slice(2)] = args[++i];
            else usageError(arg + ' takes a value');
        } else {
            usageError('the page takes no option ' + arg);
        }
    }
    return options;
}

// The script's touches as the browser's touch events: the fingers down, by id, in content points.
class Fingers {
    constructor(page) {
        this.page = page;
        this.down = new Map();
    }
    points() {
        return [...this.down.entries()].map(([id, p]) => ({id, x: p.x, y: p.y}));
    }
    async began(id, x, y) {
        this.down.set(id, {x, y});
        await harness.touch(this.page, 'start', this.points());
    }
    async moved(id, x, y) {
        this.down.set(id, {x, y});
        await harness.touch(this.page, 'move', this.points());
    }
    async ended(id, cancelled) {
        this.down.delete(id);
        await harness.touch(this.page, cancelled ? 'cancel' : 'end', this.points());
    }
    // One script line; false when it is no touch and goes to the page as it is.
    async play(line) {
        const w = line.trim().split(/\s+/);
        const n = (i) => Number(w[i]);
        if (w[0] === 'tap' && w.length === 3) {
            await this.began(1, n(1), n(2));
            await harness.nextFrame(this.page);
            await this.ended(1, false);
        } else if (w[0] === 'drag' && (w.length === 6 || w.length === 7)) {
            const id = w.length === 7 ? n(6) : 1;
            const frames = Math.max(1, Math.ceil(n(5) / FRAME_MS));
            await this.began(id, n(1), n(2));
            for (let f = 1; f <= frames; ++f) {
                await harness.nextFrame(this.page);
                const p = f / frames;
                await this.moved(id, n(1) + (n(3) - n(1)) * p, n(2) + (n(4) - n(2)) * p);
            }
            await harness.nextFrame(this.page);
            await this.ended(id, false);
        } else if (w[0] === 'touch' && w.length === 5) {
            const id = n(1);
            if (w[2] === 'began') await this.began(id, n(3), n(4));
            else if (w[2] === 'moved') await this.moved(id, n(3), n(4));
            else if (w[2] === 'ended' || w[2] === 'cancelled') await this.ended(id, w[2] === 'cancelled');
            else return false;
        } else {
            return false;
        }
        await harness.nextFrame(this.page);
        return true;
    }
}

async function main() {
    const options = pageOptions(process.argv.slice(2));
    const site = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
    // NOBBELO_PAGE_URL: a page served elsewhere (or by its service worker alone, offline), in the
    // browser profile NOBBELO_PAGE_PROFILE.
    const server = process.env.NOBBELO_PAGE_URL
        ? {url: process.env.NOBBELO_PAGE_URL, close: async () => {}}
        : await harness.serveSite(site);
    const browser = await harness.launchBrowser({profile: process.env.NOBBELO_PAGE_PROFILE || undefined});
    let finish;
    const ended = new Promise((resolve) => (finish = resolve));
    const page = await harness.openPage(browser, server.url, options, {
        ontrace: (line) => process.stdout.write(line + '\n'),
        onlog: (text) => process.stderr.write(text + '\n'),
        onexit: (code) => finish(code),
        onerror: (error) => {
            process.stderr.write('nobbelo_page_shim: the page failed: ' + error.message + '\n');
            finish(1);
        },
    });
    const fingers = process.env.NOBBELO_PAGE_TOUCH === '1' ? new Fingers(page) : null;

    // The lines one after the other, each given once the one before has been taken.
    const input = readline.createInterface({input: process.stdin, crlfDelay: Infinity});
    let over = false;
    ended.then(() => {
        over = true;
        input.close();
    });
    (async () => {
        try {
            for await (const line of input) {
                if (over) break;
                if (fingers && (await fingers.play(line))) continue;
                await harness.send(page, line);
            }
            if (!over) await harness.closeInput(page);
        } catch (error) {
            if (!over) {
                process.stderr.write('nobbelo_page_shim: ' + error.message + '\n');
                finish(1);
            }
        }
    })();

    const code = await ended;
    await browser.close();
    await server.close();
    process.exitCode = code;
}

main().catch((error) => {
    process.stderr.write('nobbelo_page_shim: ' + (error && error.stack ? error.stack : error) + '\n');
    process.exit(1);
});
