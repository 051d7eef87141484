#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The page's address gives the program only the options it may take, with values of their form:
// nothing from the query names a file outside the site, and a value of another form is left out.
'use strict';

const path = require('path');
const harness = require('./harness');
const {main} = require('./page_run');

const site = process.env.NOBBELO_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const ALWAYS = ['--script', '-', '--trace', '-', '--assets', '/site/assets'];
const cases = [
    {query: '', args: []},
    {query: '?language=dk&seed=7&fixed-clock', args: ['--language', 'dk', '--seed', '7', '--fixed-clock']},
    {query: '?headless&simulator&no-touch&window=800x600&duration=1500.5', args: ['--headless', '--simulator', '--no-touch', '--window', '800x600', '--duration', '1500.5']},
    {query: '?assets=lazy-pack', args: ['--assets', '/site/lazy-pack']},
    // Files and folders of the machine, under any name.
    {query: '?assets=../../etc', args: []},
    {query: '?assets=%2Fetc', args: []},
    {query: '?documents=/tmp&script=/etc/passwd&trace=/tmp/t&screenshot-dir=/x&kiosk-code-file=/y', args: []},
    // Values of another form, and switches given a value.
    {query: '?seed=7%3Brm&language=dk%2F..&window=big&duration=1e9', args: []},
    {query: '?fixed-clock=yes&headless=1', args: []},
    {query: '?--headless&Language=dk', args: []},
];

main('query', async () => {
    const server = await harness.serveSite(site);
    const browser = await harness.launchBrowser();
    const problems = [];
    try {
        for (const c of cases) {
            const page = await harness.openPage(browser, server.url + c.query, {}, {beforePage: () => {
                window.Module = {noInitialRun: true}; // the arguments are what is looked at
            }});
            const args = await page.evaluate(() => window.Module.arguments);
            const want = ALWAYS.concat(c.args);
            if (JSON.stringify(args) !== JSON.stringify(want))
                problems.push((c.query || '(no query)') + ': ' + JSON.stringify(args) + ', not ' + JSON.stringify(want));
            await page.close();
        }
    } finally {
        await browser.close();
        await server.close();
    }
    if (problems.length) throw new Error(problems.join('\n'));
});
