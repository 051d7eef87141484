// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the browser platform (linked with --js-library): what C++ cannot reach
// through emscripten's own headers. Each part answers a C++ file of engine/web/browser/:
//   [SECTION] The page      page_backend.cpp: the platform's name, the first picture drawn, a
//                           new tab, full screen, the history's back, pagehide
//   [SECTION] Storage       page_module.cpp: the documents on IndexedDB, read in before main,
//                           written out after every change
//   [SECTION] Sound         web_audio.cpp: Web Audio, held until the first touch unlocks it
//   [SECTION] Video         web_video.cpp: a <video> element, drawn into a WebGL texture
//   [SECTION] Pictures      page_pictures.cpp: picture files decoded by createImageBitmap, each
//                           bitmap uploaded into its picture's WebGL texture
//   [SECTION] Ahead         page_backend.cpp: the canvas's context and the sound's, made while
//                           the program is still on its way and its first files coming
// What comes back to C++ comes through the functions page_backend.cpp, web_audio.cpp and
// web_video.cpp export, and always between two frames, never inside one.

mergeInto(LibraryManager.library, {
  // [SECTION] The page

  nobbelo_page_platform: function(buffer, size) {
    var ua = navigator.userAgent || '';
    stringToUTF8(ua, buffer, size);
    return navigator.maxTouchPoints || 0;
  },
  nobbelo_page_navigator_platform: function(buffer, size) {
    stringToUTF8(navigator.platform || '', buffer, size);
  },

  // Where the canvas's top-left corner is in the window, in CSS pixels.
  nobbelo_page_canvas_origin: function(selector, leftTop) {
    var canvas = document.querySelector(UTF8ToString(selector));
    var rect = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF64[leftTop >> 3] = rect.left;
    HEAPF64[(leftTop >> 3) + 1] = rect.top;
  },

  // The page's waiting picture (the lazy pack's) stays until the app has drawn a picture: the
  // frame that does is shown with the canvas once this callback returns, so nothing blank comes
  // between the two.
  nobbelo_page_first_picture: function() {
    if (Module['onFirstPicture']) Module['onFirstPicture']();
  },

  // C++ has checked the address (http or https only); the new tab gets no handle on this page.
  nobbelo_page_open_url: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  },

  // The page's own events that html5.h does not offer: the history's back (a state is pushed,
  // so that the system's back on Android stays in the page) and pagehide/pageshow. Full screen,
  // when asked for, follows the first touch or key, the only moments a browser allows it. They
  // are heard until the backend goes (the run's end): the history's back then leaves the page.
  $NobbeloPage: {
    listeners: [],
    listen: function(target, type, listener, capture) {
      target.addEventListener(type, listener, capture);
      NobbeloPage.listeners.push([target, type, listener, capture]);
    },
  },
  nobbelo_page_listen__deps: ['$NobbeloPage', '$NobbeloAudio', '$NobbeloVideo'],
  nobbelo_page_listen: function(wantsFullscreen) {
    var state = {nobbelo: true};
    history.pushState(state, '');
    NobbeloPage.listen(window, 'popstate', function() {
      history.pushState(state, '');
      _nobbelo_page_back();
    });
    // visibilitychange and pagehide/pageshow may both come for one change: each part ignores a
    // repeat of what it knows already.
    var hidden = function(isHidden) {
      NobbeloAudio.pageHidden(isHidden);
      NobbeloVideo.pageHidden(isHidden);
      _nobbelo_page_hidden(isHidden ? 1 : 0);
    };
    NobbeloPage.listen(document, 'visibilitychange', function() { hidden(document.hidden); });
    NobbeloPage.listen(window, 'pagehide', function() { hidden(true); });
    NobbeloPage.listen(window, 'pageshow', function() { hidden(document.hidden); });
    if (!wantsFullscreen) return;
    var root = document.documentElement;
    var ask = function() {
      if (document.fullscreenElement || !root.requestFullscreen) return;
      root.requestFullscreen().catch(function(e) { err('page: no full screen (' + e + ')'); });
    };
    ['touchend', 'mouseup', 'keyup'].forEach(function(type) { NobbeloPage.listen(document, type, ask, true); });
  },
  nobbelo_page_unlisten__deps: ['$NobbeloPage'],
  nobbelo_page_unlisten: function() {
    NobbeloPage.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], l[3]); });
    NobbeloPage.listeners = [];
  },

  // [SECTION] Storage

  // The documents live in IndexedDB through IDBFS, read in before main starts. Every file closed,
  // renamed or removed there is written out when the task that did it is over (a whole frame's
  // changes together, so a file written to a temporary name and renamed goes out once, whole). A
  // write-out is one IndexedDB transaction: a tab closed before it commits keeps the last one.
  // One write-out at a time; changes during it are written by the next.
  $NobbeloStorage__deps: ['$FS', '$IDBFS'],
  // At the pre-run: the file system takes no file before the program's memory is there.
  $NobbeloStorage__postset: 'addOnPreRun(function() { NobbeloStorage.mount(); });',
  $NobbeloStorage: {
    root: '/persistent',
    refused: '', // why the browser keeps nothing for the page, when it does not
    ready: false,
    queued: false,
    writing: false,
    again: false,
    failedOnce: false,
    mount: function() {
      try {
        FS.mkdir(NobbeloStorage.root);
        FS.mount(IDBFS, {}, NobbeloStorage.root);
      } catch (e) {
        NobbeloStorage.refused = 'cannot mount it: ' + e;
        return;
      }
      addRunDependency('nobbelo-storage');
      try {
        FS.syncfs(true, function(e) {
          if (e) NobbeloStorage.refused = String(e && e.message || e);
          else NobbeloStorage.ready = true;
          removeRunDependency('nobbelo-storage');
        });
      } catch (e) { // indexedDB itself missing or refused (some private windows)
        NobbeloStorage.refused = String(e && e.message || e);
        removeRunDependency('nobbelo-storage');
      }
      NobbeloStorage.watch();
    },
    under: function(path) {
      return typeof path == 'string' && path.indexOf(NobbeloStorage.root + '/') == 0;
    },
    // FS's own calls, wrapped: the syscalls look them up on FS each time.
    watch: function() {
      var close = FS.close, rename = FS.rename, unlink = FS.unlink, rmdir = FS.rmdir;
      FS.close = function(stream) {
        var path = stream && stream.path, wrote = stream && (stream.flags & 3) != 0;
        var result = close.apply(FS, arguments);
        if (wrote && NobbeloStorage.under(path)) NobbeloStorage.changed();
        return result;
      };
      FS.rename = function(from, to) {
        var result = rename.apply(FS, arguments);
        if (NobbeloStorage.under(from) || NobbeloStorage.under(to)) NobbeloStorage.changed();
        return result;
      };
      [['unlink', unlink], ['rmdir', rmdir]].forEach(function(call) {
        FS[call[0]] = function(path) {
          var result = call[1].apply(FS, arguments);
          if (NobbeloStorage.under(path)) NobbeloStorage.changed();
          return result;
        };
      });
    },
    changed: function() {
      if (!NobbeloStorage.ready || NobbeloStorage.queued) return;
      NobbeloStorage.queued = true;
      Promise.resolve().then(function() {
        NobbeloStorage.queued = false;
        NobbeloStorage.writeOut();
      });
    },
    writeOut: function() {
      if (NobbeloStorage.writing) {
        NobbeloStorage.again = true;
        return;
      }
      NobbeloStorage.writing = true;
      FS.syncfs(false, function(e) {
        NobbeloStorage.writing = false;
        if (e && !NobbeloStorage.failedOnce) {
          NobbeloStorage.failedOnce = true;
          err('settings: the browser did not keep the last change (' + (e && e.message || e) + ')');
        }
        if (NobbeloStorage.again) {
          NobbeloStorage.again = false;
          NobbeloStorage.writeOut();
        }
      });
    },
  },

  // The folder the documents go in; 0 with the reason in `buffer` when the browser keeps none.
  nobbelo_storage_root__deps: ['$NobbeloStorage'],
  nobbelo_storage_root: function(buffer, size) {
    if (NobbeloStorage.ready) {
      stringToUTF8(NobbeloStorage.root, buffer, size);
      return 1;
    }
    stringToUTF8(NobbeloStorage.refused || 'no storage', buffer, size);
    return 0;
  },

  // [SECTION] Sound

  // One AudioContext; a gain node per channel; a loaded sound is decoded into an AudioBuffer, a
  // streamed one is an <audio> element playing through its channel's gain. Browsers start sound
  // only after a touch: until the context runs, every start is held, and at the unlock the held
  // ones start from their beginnings, in the order they were asked for; one stopped before that
  // is dropped. A start of a sound still being decoded waits for it the same way. The page
  // hidden suspends the context (and pauses the streams), shown again resumes it.
  $NobbeloAudio: {
    context: null,
    sounds: {},
    nextSound: 1,
    channels: {}, // channel -> {gain, playing: {serial, node, element, ...}}
    held: [], // starts waiting for the unlock or a decode, in order
    hidden: false,
    unlocked: false,
    // What a page's test can follow: with an array in Module.nobbeloAudioEvents, every start asked
    // for, begun in Web Audio, ended by the browser or stopped, as {event, channel, file}.
    note: function(event, p) {
      var events = Module['nobbeloAudioEvents'];
      var sound = NobbeloAudio.sounds[p.sound];
      if (Array.isArray(events)) events.push({event: event, channel: p.channel, file: sound ? sound.file : ''});
    },
    running: function() {
      return NobbeloAudio.context && NobbeloAudio.context.state == 'running' && !NobbeloAudio.hidden;
    },
    create: function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      NobbeloAudio.context = NobbeloAhead.audioContext || new Context();
      NobbeloAudio.context.onstatechange = function() { NobbeloAudio.flush(); };
      var events = ['touchstart', 'touchend', 'mousedown', 'keydown', 'pointerup'];
      var unlock = function() {
        if (NobbeloAudio.hidden) return;
        NobbeloAudio.context.resume().then(function() {
          if (NobbeloAudio.unlocked) return;
          NobbeloAudio.unlocked = true;
          events.forEach(function(type) { document.removeEventListener(type, unlock, true); });
          NobbeloAudio.flush();
        }, function() {});
      };
      events.forEach(function(type) { document.addEventListener(type, unlock, true); });
      // A page the browser lets play at once (a repeat visitor, a test's browser) needs no touch.
      if (NobbeloAudio.context.state == 'running') NobbeloAudio.unlocked = true;
      return true;
    },
    channel: function(n) {
      var c = NobbeloAudio.channels[n];
      if (!c) {
        c = NobbeloAudio.channels[n] = {gain: NobbeloAudio.context.createGain(), playing: null};
        c.gain.connect(NobbeloAudio.context.destination);
      }
      return c;
    },
    // A playback that can begin now begins; one that cannot waits in `held`.
    begin: function(p) {
      var sound = NobbeloAudio.sounds[p.sound];
      if (!sound) return NobbeloAudio.finish(p, true);
      if (sound.failed) return NobbeloAudio.finish(p, true); // nothing to hear: it ends at once
      if (!NobbeloAudio.running() || (!sound.element && !sound.buffer)) {
        if (NobbeloAudio.held.indexOf(p) < 0) NobbeloAudio.held.push(p);
        return;
      }
      var channel = NobbeloAudio.channel(p.channel);
      if (sound.element) {
        var element = sound.element;
        sound.source.disconnect();
        sound.source.connect(channel.gain);
        element.loop = p.loops < 0;
        p.passesLeft = p.loops;
        element.onended = function() {
          if (channel.playing !== p) return;
          if (p.passesLeft > 0) {
            p.passesLeft--;
            element.currentTime = 0;
            element.play().catch(function() {});
            return;
          }
          NobbeloAudio.finish(p, true);
        };
        element.currentTime = 0;
        p.element = element;
        NobbeloAudio.note('begun', p);
        element.play().catch(function(e) {
          if (channel.playing !== p) return;
          // Refused after all (the unlock was not a gesture this browser counts): held again. A
          // stream that cannot play ends as one that played, so that what waits for it goes on.
          if (e.name == 'NotAllowedError' && !sound.failed) NobbeloAudio.held.push(p);
          else NobbeloAudio.finish(p, true);
        });
        return;
      }
      var node = NobbeloAudio.context.createBufferSource();
      node.buffer = sound.buffer;
      node.connect(channel.gain);
      var when = NobbeloAudio.context.currentTime;
      if (p.loops != 0) node.loop = true;
      node.onended = function() {
        if (channel.playing === p) NobbeloAudio.finish(p, true);
      };
      node.start(when);
      NobbeloAudio.note('begun', p);
      if (p.loops > 0) node.stop(when + sound.buffer.duration * (p.loops + 1));
      p.node = node;
    },
    finish: function(p, completed) {
      var channel = NobbeloAudio.channels[p.channel];
      if (channel && channel.playing === p) channel.playing = null;
      NobbeloAudio.silence(p);
      NobbeloAudio.note(completed ? 'ended' : 'stopped', p);
      if (completed) _nobbelo_audio_ended(p.channel, p.serial);
    },
    silence: function(p) {
      var held = NobbeloAudio.held.indexOf(p);
      if (held >= 0) NobbeloAudio.held.splice(held, 1);
      if (p.node) {
        p.node.onended = null;
        try { p.node.stop(); } catch (e) {}
        p.node.disconnect();
        p.node = null;
      }
      if (p.element) {
        p.element.onended = null;
        p.element.pause();
        p.element = null;
      }
    },
    flush: function() {
      if (!NobbeloAudio.running()) return;
      var held = NobbeloAudio.held;
      NobbeloAudio.held = [];
      held.forEach(function(p) { NobbeloAudio.begin(p); });
    },
    pageHidden: function(hidden) {
      if (!NobbeloAudio.context || hidden == NobbeloAudio.hidden) return;
      NobbeloAudio.hidden = hidden;
      Object.keys(NobbeloAudio.sounds).forEach(function(id) {
        var element = NobbeloAudio.sounds[id].element;
        if (element && !element.paused && hidden) {
          element.pause();
          element.resumeWhenShown = true;
        } else if (element && !hidden && element.resumeWhenShown) {
          element.resumeWhenShown = false;
          element.play().catch(function() {});
        }
      });
      if (hidden) NobbeloAudio.context.suspend();
      else if (NobbeloAudio.unlocked) NobbeloAudio.context.resume().then(function() { NobbeloAudio.flush(); });
    },
  },

  nobbelo_audio_create__deps: ['$NobbeloAudio', '$NobbeloAhead'],
  nobbelo_audio_create: function() {
    try {
      return NobbeloAudio.create() ? 1 : 0;
    } catch (e) {
      err('audio: ' + e);
      return 0;
    }
  },

  // A sound of the file system; 0 when there is no such file. Decoding goes on after the call.
  nobbelo_audio_load__deps: ['$NobbeloAudio', '$FS'],
  nobbelo_audio_load: function(path, stream) {
    var data;
    try {
      data = FS.readFile(UTF8ToString(path));
    } catch (e) {
      return 0;
    }
    var id = NobbeloAudio.nextSound++;
    var sound = NobbeloAudio.sounds[id] = {buffer: null, element: null, failed: false, file: UTF8ToString(path)};
    if (stream) {
      sound.url = URL.createObjectURL(new Blob([data], {type: 'audio/mpeg'}));
      sound.element = new Audio();
      sound.element.preload = 'auto';
      sound.element.src = sound.url;
      sound.source = NobbeloAudio.context.createMediaElementSource(sound.element);
      sound.element.onerror = function() { sound.failed = true; };
    } else {
      // decodeAudioData takes the buffer over: it gets a copy of its own.
      NobbeloAudio.context.decodeAudioData(data.slice().buffer, function(buffer) {
        sound.buffer = buffer;
        NobbeloAudio.flush();
      }, function() {
        sound.failed = true;
        NobbeloAudio.held.filter(function(p) { return p.sound == id; }).forEach(function(p) {
          NobbeloAudio.finish(p, true);
        });
      });
    }
    return id;
  },

  nobbelo_audio_release__deps: ['$NobbeloAudio'],
  nobbelo_audio_release: function(id) {
    var sound = NobbeloAudio.sounds[id];
    if (!sound) return;
    if (sound.element) {
      sound.element.pause();
      sound.element.removeAttribute('src');
      sound.source.disconnect();
      URL.revokeObjectURL(sound.url);
    }
    delete NobbeloAudio.sounds[id];
  },

  // C++ has stopped what played on the channel before: a start replaces nothing here.
  nobbelo_audio_start__deps: ['$NobbeloAudio'],
  nobbelo_audio_start: function(id, channel, loops, volume, serial) {
    var c = NobbeloAudio.channel(channel);
    c.gain.gain.value = volume;
    var p = {sound: id, channel: channel, loops: loops, serial: serial};
    c.playing = p;
    NobbeloAudio.note('asked', p);
    NobbeloAudio.begin(p);
  },

  // Stopped by C++, which reports it: nothing comes back.
  nobbelo_audio_stop__deps: ['$NobbeloAudio'],
  nobbelo_audio_stop: function(channel) {
    var c = NobbeloAudio.channels[channel];
    if (!c || !c.playing) return;
    var p = c.playing;
    c.playing = null;
    NobbeloAudio.silence(p);
    NobbeloAudio.note('stopped', p);
  },

  nobbelo_audio_volume__deps: ['$NobbeloAudio'],
  nobbelo_audio_volume: function(channel, volume) {
    NobbeloAudio.channel(channel).gain.gain.value = volume;
  },

  nobbelo_audio_rewind__deps: ['$NobbeloAudio'],
  nobbelo_audio_rewind: function(id) {
    var sound = NobbeloAudio.sounds[id];
    if (sound && sound.element) sound.element.currentTime = 0;
  },

  // [SECTION] Video

  // One <video> element at a time, never in the page's layout: its pictures go into a WebGL
  // texture each frame. Its source is the file's bytes when the file system has it, else its
  // address beside the page (a pack served rather than loaded). A browser that cannot play H.264
  // gets the WebM copy beside the file (x.webm beside x.mp4).
  $NobbeloVideo: {
    element: null,
    url: null,
    serial: 0,
    wasPlaying: false,
    // With an array in Module.nobbeloVideoEvents, what the element did, as {event, file}: 'playing'
    // (its pictures move), 'ended', 'failed'.
    note: function(event, file) {
      var events = Module['nobbeloVideoEvents'];
      if (Array.isArray(events)) events.push({event: event, file: file});
    },
    source: function(path) {
      var probe = document.createElement('video');
      if (/\.mp4$/i.test(path) && !probe.canPlayType('video/mp4; codecs="avc1.640028, mp4a.40.2"'))
        path = path.replace(/\.mp4$/i, '.webm');
      try {
        var data = FS.readFile(path);
        return {url: URL.createObjectURL(new Blob([data], {type: /\.webm$/i.test(path) ? 'video/webm' : 'video/mp4'})),
                owned: true, file: path};
      } catch (e) {
        // The site's folders are /site/<name> in the file system (the pack's /site/assets).
        return {url: path.replace(/^\/+(site\/)?/, ''), owned: false, file: path};
      }
    },
    // A video with sound that the browser does not let play before the first touch plays at it.
    start: function() {
      var element = NobbeloVideo.element;
      element.play().catch(function(e) {
        if (e.name != 'NotAllowedError') return err('video: ' + e);
        var events = ['touchend', 'mouseup', 'keyup'];
        var retry = function() {
          events.forEach(function(type) { document.removeEventListener(type, retry, true); });
          if (NobbeloVideo.element === element && NobbeloVideo.wasPlaying && !document.hidden) NobbeloVideo.start();
        };
        events.forEach(function(type) { document.addEventListener(type, retry, true); });
      });
    },
    // The page hidden pauses a playing video; shown again, it plays on.
    pageHidden: function(hidden) {
      var element = NobbeloVideo.element;
      if (!element || !NobbeloVideo.wasPlaying) return;
      if (hidden) element.pause();
      else NobbeloVideo.start();
    },
    close: function() {
      var v = NobbeloVideo;
      if (!v.element) return;
      v.element.onended = v.element.onerror = v.element.onplaying = null;
      v.element.pause();
      v.element.removeAttribute('src');
      v.element.load();
      if (v.url && v.url.owned) URL.revokeObjectURL(v.url.url);
      v.element = v.url = null;
    },
  },

  nobbelo_video_open__deps: ['$NobbeloVideo', '$FS'],
  nobbelo_video_open: function(path) {
    var v = NobbeloVideo;
    v.close();
    v.url = v.source(UTF8ToString(path));
    var element = v.element = document.createElement('video');
    element.playsInline = true;
    element.setAttribute('playsinline', '');
    element.preload = 'auto';
    element.crossOrigin = 'anonymous';
    var serial = ++v.serial, file = v.url.file; // the file it plays: the WebM copy, if taken
    element.onplaying = function() { v.note('playing', file); };
    element.onended = function() {
      v.note('ended', file);
      _nobbelo_video_ended(serial);
    };
    // A video that cannot play ends as one that played: what waits for its end goes on.
    element.onerror = function() {
      err('video: cannot play ' + file);
      v.note('failed', file);
      _nobbelo_video_ended(serial);
    };
    element.src = v.url.url;
    return serial;
  },

  nobbelo_video_close__deps: ['$NobbeloVideo'],
  nobbelo_video_close: function() { NobbeloVideo.close(); },

  nobbelo_video_play__deps: ['$NobbeloVideo'],
  nobbelo_video_play: function() {
    var element = NobbeloVideo.element;
    if (!element) return;
    NobbeloVideo.wasPlaying = true;
    if (!document.hidden) NobbeloVideo.start();
  },

  nobbelo_video_pause__deps: ['$NobbeloVideo'],
  nobbelo_video_pause: function() {
    NobbeloVideo.wasPlaying = false;
    if (NobbeloVideo.element) NobbeloVideo.element.pause();
  },

  nobbelo_video_rewind__deps: ['$NobbeloVideo'],
  nobbelo_video_rewind: function() {
    if (NobbeloVideo.element) NobbeloVideo.element.currentTime = 0;
  },

  // The current picture into the texture (made by the renderer, bound by it to nothing else);
  // its size in `size` (two ints), 0 x 0 before the first picture.
  nobbelo_video_upload__deps: ['$NobbeloVideo', '$GL'],
  nobbelo_video_upload: function(texture, size) {
    var element = NobbeloVideo.element;
    HEAP32[size >> 2] = 0;
    HEAP32[(size >> 2) + 1] = 0;
    if (!element || element.readyState < 2 || !element.videoWidth) return 0;
    var gl = GLctx;
    gl.bindTexture(gl.TEXTURE_2D, GL.textures[texture]);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, element);
    HEAP32[size >> 2] = element.videoWidth;
    HEAP32[(size >> 2) + 1] = element.videoHeight;
    return 1;
  },
  // [SECTION] Pictures
  //
  // Each decode is held here by its id until C++ takes its bitmap into a texture or drops it; a
  // bitmap that comes for a decode already dropped is closed at once. The options keep the
  // pixels the file's, as stb decodes them: straight alpha, no colour profile or gamma, no turn.
  $NobbeloPictures: {
    decodes: {},
    serial: 0,
    note: function(op, id, file) {
      var events = Module['nobbeloPictureEvents'];
      if (events) events.push({op: op, id: id, file: file, at: performance.now()});
    },
    // Whether every pixel is opaque by the file's kind: a JPEG, or a PNG of grey, RGB or a palette
    // with no transparent colour (a tRNS chunk) before its data.
    opaque: function(bytes) {
      if (bytes[0] == 0xff && bytes[1] == 0xd8) return true;
      if (bytes.length < 26 || bytes[25] > 3 || bytes[25] == 1) return false;
      for (var at = 8; at + 8 <= bytes.length;) {
        var type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
        if (type == 'tRNS') return false;
        if (type == 'IDAT') return true;
        at += 12 + ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
      }
      return false;
    },
  },

  nobbelo_pictures_wanted: function() {
    return !Module['nobbeloWasmPictures'] && typeof createImageBitmap == 'function' ? 1 : 0;
  },

  // A decode of the file begun: its id, or 0 when the file cannot be read.
  nobbelo_picture_begin__deps: ['$NobbeloPictures', '$FS'],
  nobbelo_picture_begin: function(path, width, height) {
    var p = NobbeloPictures, file = UTF8ToString(path), bytes;
    try {
      bytes = FS.readFile(file);
    } catch (e) {
      return 0;
    }
    var id = ++p.serial;
    var decode = p.decodes[id] = {state: 0, bitmap: null, file: file, opaque: p.opaque(bytes)};
    var fail = function() {
      if (p.decodes[id] !== decode) return;
      decode.state = -1;
      p.note('failed', id, file);
    };
    p.note('begun', id, file);
    createImageBitmap(new Blob([bytes]), {premultiplyAlpha: 'none', colorSpaceConversion: 'none', imageOrientation: 'none'})
      .then(function(bitmap) {
        if (p.decodes[id] !== decode) return bitmap.close();
        if (bitmap.width != width || bitmap.height != height) {
          bitmap.close();
          return fail();
        }
        decode.bitmap = bitmap;
        decode.state = 1;
        p.note('decoded', id, file);
      }, fail);
    return id;
  },

  // 0 while it decodes, 1 once its bitmap has come, -1 when it failed.
  nobbelo_picture_state__deps: ['$NobbeloPictures'],
  nobbelo_picture_state: function(id) {
    var decode = NobbeloPictures.decodes[id];
    return decode ? decode.state : -1;
  },

  // The bitmap into the texture, which is then its own: 2 when it is opaque by its file's kind,
  // 1 when not, 0 when it could not be uploaded. The decode is over either way.
  nobbelo_picture_upload__deps: ['$NobbeloPictures', '$GL'],
  nobbelo_picture_upload: function(id, texture) {
    var p = NobbeloPictures, decode = p.decodes[id];
    if (!decode || !decode.bitmap) return 0;
    delete p.decodes[id];
    var gl = GLctx, uploaded = true;
    gl.bindTexture(gl.TEXTURE_2D, GL.textures[texture]);
    try {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, decode.bitmap);
    } catch (e) {
      uploaded = false; // a bitmap the browser let go (a lost context)
    }
    decode.bitmap.close();
    p.note(uploaded ? 'uploaded' : 'failed', id, decode.file);
    return uploaded ? (decode.opaque ? 2 : 1) : 0;
  },

  // The decode is not wanted any more (its picture went, or its texture's context).
  nobbelo_picture_drop__deps: ['$NobbeloPictures'],
  nobbelo_picture_drop: function(id) {
    var p = NobbeloPictures, decode = p.decodes[id];
    if (!decode) return;
    delete p.decodes[id];
    if (decode.bitmap) decode.bitmap.close();
    p.note('dropped', id, decode.file);
  },

  // [SECTION] Ahead

  // Making the canvas's WebGL 2 context and the AudioContext blocks the page for tens of
  // milliseconds each (a software renderer's context and its extensions, an audio output
  // opened), while the page otherwise waits for the program to compile and the first screen's
  // files to come: they are made then, and the backend takes them. A browser that refuses
  // either leaves it to the backend, which tries again and says why.
  $NobbeloAhead__deps: ['$GL'],
  $NobbeloAhead__postset: 'NobbeloAhead.start();',
  $NobbeloAhead: {
    webgl: 0, // GL's handle of the canvas's context
    audioContext: null,
    // Once the first screen's files are asked for (the lazy pack), else as soon as this script
    // has run: never in the way of the requests that the start waits for.
    start: function() {
      var pack = Module['lazyPack'];
      (pack ? pack['firstScreenAsked'] : Promise.resolve()).then(NobbeloAhead.make);
    },
    make: function() {
      NobbeloAhead.makeWebgl();
      var Context = window.AudioContext || window.webkitAudioContext;
      try {
        if (Context) NobbeloAhead.audioContext = new Context();
      } catch (e) {
      }
    },
    // The renderer's context: no alpha (the letterbox's black beyond the content, not the
    // page), no depth, stencil or multisampling, every extension on, as emscripten's own.
    makeWebgl: function() {
      var canvas = Module['canvas'];
      if (!NobbeloAhead.webgl && canvas) {
        NobbeloAhead.webgl = GL.createContext(canvas, {
          majorVersion: 2, minorVersion: 0, alpha: false, depth: false, stencil: false,
          antialias: false, premultipliedAlpha: true, preserveDrawingBuffer: false,
          powerPreference: 'low-power', failIfMajorPerformanceCaveat: false,
          enableExtensionsByDefault: true,
        });
      }
      return NobbeloAhead.webgl;
    },
  },

  // The canvas's WebGL 2 context (GL's handle), made ahead or now; 0 when the browser gives none.
  nobbelo_page_webgl_context__deps: ['$NobbeloAhead'],
  nobbelo_page_webgl_context: function() {
    return NobbeloAhead.makeWebgl();
  },
});
