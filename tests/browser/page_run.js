// SPDX-License-Identifier: GPL-3.0-or-later
// One page's run for a test of the page itself: its trace and log kept, script lines sent, and a
// wait for a trace line that a condition picks (a dump answered, a scene shown).
'use strict';

const harness = require('./harness');

class PageRun {
    static async open(browser, site, options, before) {
        const run = new PageRun();
        run.page = await harness.openPage(browser, site.url, options, {...run.hooks(), beforePage: before});
        return run;
    }

    constructor() {
        this.trace = [];
        this.log = [];
        this.exitCode = null;
        this.waiters = [];
    }

    hooks() {
        return {
            ontrace: (text) => {
                this.trace.push(JSON.parse(text));
                this.wake();
            },
            onlog: (text) => this.log.push(text),
            onexit: (code) => {
                this.exitCode = code;
                this.wake();
            },
            onerror: (error) => {
                this.failure = error;
                this.wake();
            },
        };
    }

    wake() {
        for (const w of this.waiters.splice(0)) w();
    }

    send(...lines) {
        return harness.send(this.page, lines.join('\n'));
    }

    // The first trace line from `from` on that `condition` takes; fails when the run ends first.
    async until(condition, from = 0, what = 'the trace line') {
        for (;;) {
            const i = this.trace.slice(from).findIndex(condition);
            if (i >= 0) return {line: this.trace[from + i], index: from + i};
            if (this.failure) throw new Error('the page failed: ' + this.failure.message);
            if (this.exitCode !== null)
                throw new Error(what + ' never came: the run ended (' + this.exitCode + '); log:\n' + this.log.slice(-20).join('\n'));
            await new Promise((resolve) => this.waiters.push(resolve));
        }
    }

    // What the screen shows now, once every line sent so far has run.
    async dump() {
        const from = this.trace.length;
        await this.send('dump');
        return (await this.until((j) => j.ev === 'tree', from, 'a dump')).line;
    }
}

// Runs `test` and ends the process with its verdict.
function main(name, test) {
    test().then(
        () => {
            console.log(name + ': passed');
            process.exit(0);
        },
        (error) => {
            console.error(name + ': FAILED: ' + (error && error.stack ? error.stack : error));
            process.exit(1);
        }
    );
}

module.exports = {PageRun, main};
