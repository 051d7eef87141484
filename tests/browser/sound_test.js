#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// Every sound the trace reports played reaches Web Audio, and every end the trace reports is one
// the browser gave: the page on its real clock, so that the ends come from the browser, over the
// splash's and home's lines and music and the carousel's, which a tap opens.
'use strict';

const harness = require('./harness');
const {PageRun, main} = require('./page_run');

const site = process.env.NOBBELO_SITE || require('path').join(__dirname, '..', '..', 'build-web', 'site');

// The plays of the trace, each with how the trace saw it end (nothing while it plays on).
function playsOf(trace) {
    const plays = [];
    const current = new Map(); // channel -> its play
    for (const j of trace) {
        if (j.ev !== 'sound') continue;
        if (j.op === 'play') {
            const play = {channel: j.channel, path: j.path, end: null};
            plays.push(play);
            current.set(j.channel, play);
        } else if ((j.op === 'end' || j.op === 'stop') && current.has(j.channel)) {
            const play = current.get(j.channel);
            if (!play.end) play.end = j.op === 'stop' ? 'stopped' : j.completed ? 'ended' : 'stopped';
            current.delete(j.channel);
        }
    }
    return plays;
}

// The page's events of each play, in order: its start asked for and begun, then its end.
function check(plays, events) {
    const used = new Set();
    const problems = [];
    for (const play of plays) {
        const own = (e, i) => !used.has(i) && e.channel === play.channel && e.file.endsWith(play.path);
        const asked = events.findIndex((e, i) => e.event === 'asked' && own(e, i));
        if (asked < 0) {
            problems.push(play.path + ' on channel ' + play.channel + ' never reached Web Audio');
            continue;
        }
        used.add(asked);
        const after = (kinds) => events.findIndex((e, i) => i > asked && kinds.includes(e.event) && own(e, i));
        const begun = after(['begun']);
        if (play.end !== 'stopped' && begun < 0) problems.push(play.path + ' was asked for but never begun');
        if (begun >= 0) used.add(begun);
        if (!play.end) continue;
        const end = after([play.end]);
        if (end < 0) problems.push(play.path + ' ' + play.end + ' in the trace, but the browser said nothing of it');
        else used.add(end);
    }
    return problems;
}

main('sound', async () => {
    const server = await harness.serveSite(site);
    const browser = await harness.launchBrowser();
    try {
        const run = await PageRun.open(browser, server, {language: 'dk', seed: 7}, () => {
            window.Module = {nobbeloAudioEvents: []};
        });
        await run.until((j) => j.ev === 'scene' && j.name === 'home');
        await run.send('wait 8000', 'tap 240 160', 'wait 6000');
        await run.dump();
        const events = await run.page.evaluate(() => window.Module.nobbeloAudioEvents);
        const plays = playsOf(run.trace);
        const ended = plays.filter((p) => p.end === 'ended').length;
        if (plays.length < 3 || ended < 1)
            throw new Error('too little sound to judge: ' + JSON.stringify(plays));
        const problems = check(plays, events);
        if (problems.length) throw new Error(problems.join('\n') + '\nthe page heard: ' + JSON.stringify(events));
        console.log(plays.length + ' plays, ' + ended + ' ended by the browser');
    } finally {
        await browser.close();
        await server.close();
    }
});
