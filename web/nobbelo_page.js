// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the program: its options from the address's query, and the bridge through which
// a player drives it (window.nobbelo), there before the program starts:
//   nobbelo.send(text)     script lines, as the native program reads them on standard input
//   nobbelo.close()        the end of that input, which ends the run as it does natively
//   nobbelo.ontrace(json)  set by the player: every trace line, as its JSON text
//   nobbelo.onlog(text)    set by the player: every log line (the native standard error)
//   nobbelo.onexit(code)   set by the player: the run's end and its exit code (also nobbelo.exitCode)
//   nobbelo.screenshot(name)  the PNG bytes of the script's screenshot NAME, or null
// Script lines are what a finger can do anyway: the bridge opens no way out of the app.
'use strict';

(function () {
    // The options a page may take, each the native one without its dashes, and what its value
    // must look like (null: a switch with no value). Nothing else passes, and no value names a
    // file: the pack is one of the site's folders, the trace and the script are the bridge.
    const options = {
        'language': /^[a-z]{2,3}$/,
        'seed': /^[0-9]{1,10}$/,
        'duration': /^[0-9]{1,9}(\.[0-9]{1,3})?$/,
        'window': /^[0-9]{1,5}x[0-9]{1,5}$/,
        'assets': /^[a-z0-9][a-z0-9_-]{0,63}$/,
        'headless': null,
        'fixed-clock': null,
        'simulator': null,
        'touch': null,
        'no-touch': null,
    };
    // Where the site's folders lie in the program's files.
    const siteRoot = '/site/';

    function argumentsOf(query) {
        const args = ['--script', '-', '--trace', '-', '--assets', siteRoot + 'assets'];
        for (const [name, value] of new URLSearchParams(query)) {
            if (!Object.prototype.hasOwnProperty.call(options, name)) {
                console.warn('nobbelo: the page takes no option "' + name + '"');
                continue;
            }
            const form = options[name];
            if (form === null) {
                if (value === '') args.push('--' + name);
                else console.warn('nobbelo: option "' + name + '" takes no value');
            } else if (form.test(value)) {
                args.push('--' + name, name === 'assets' ? siteRoot + value : value);
            } else {
                console.warn('nobbelo: option "' + name + '" cannot be "' + value + '"');
            }
        }
        return args;
    }

    // What a player set before this script ran (a test harness sets its callbacks before any of
    // the page's scripts) stays.
    const bridge = window.nobbelo || {};
    window.nobbelo = bridge;
    let waiting = []; // what was sent before the program could take it
    let ended = false;
    let ready = false;

    // Whole lines: a text without its last newline still ends its line.
    function give(text) {
        Module.ccall('nobbelo_script_text', null, ['string'], [text.endsWith('\n') ? text : text + '\n']);
    }

    // Nothing reaches a program that has ended.
    bridge.send = function (text) {
        if (ended || bridge.exitCode !== null) return;
        if (!ready) waiting.push(String(text));
        else give(String(text));
    };
    bridge.close = function () {
        if (ended) return;
        ended = true;
        if (ready && bridge.exitCode === null) Module._nobbelo_script_end();
    };
    bridge.exitCode = null;
    bridge.screenshot = function (name) {
        if (!/^[A-Za-z0-9_-]{1,64}$/.test(String(name))) return null;
        try {
            return Module.FS.readFile('/screenshots/' + name + '.png');
        } catch (e) {
            return null;
        }
    };

    const page = window.Module || {};
    window.Module = page;
    page.arguments = argumentsOf(window.location.search);
    page.canvas = document.getElementById('canvas');
    // The program decodes its own pictures and sounds: the loader must not try to.
    page.noImageDecoding = true;
    page.noAudioDecoding = true;
    page.print = function (line) {
        if (typeof bridge.ontrace === 'function') bridge.ontrace(line);
    };
    page.printErr = function (line) {
        if (typeof bridge.onlog === 'function') bridge.onlog(line);
        else console.log(line);
    };
    page.onExit = function (code) {
        if (bridge.exitCode !== null) return;
        bridge.exitCode = code;
        if (typeof bridge.onexit === 'function') bridge.onexit(code);
    };
    page.onAbort = function (what) {
        page.printErr('aborted: ' + what);
        page.onExit(134);
    };
    page.onRuntimeInitialized = function () {
        performance.mark('nobbelo:main'); // the program's start, its pack and storage in
        ready = true;
        waiting.forEach(give);
        waiting = [];
        if (ended) Module._nobbelo_script_end();
    };
})();
