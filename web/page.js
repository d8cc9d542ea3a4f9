// The page around the show: loads the asset set with a progress bar, starts the show on a click
// (or at once with ?autoplay where sound may start unasked, or ?still for one frame), lays the
// canvas out (4:3 for the exact mode, square pixels for a render size), plays the sound through an
// AudioWorklet and keeps window.nordlys up to date. The page watches (pause, seeks and a control
// bar with the scenes as chapters); ?design keeps the show's own rule that any key ends it. It
// loads the threaded program (nordlys-mt.js) where the page is cross-origin isolated (by the
// server's headers or by our service worker, coi.js), the one without threads (nordlys.js)
// elsewhere. ?render=exact draws the designed 320 x 200; ?render=WxH that size; ?render=auto (the
// default) the canvas's size in device pixels, at most 1920 x 1080, a step smaller while presents
// are missed, and again after a resize. ?threads=N draws on N threads (the threaded program only).
// The program (nordlys.wasm, host/hostweb.cpp) calls the methods of Module.page; constants.js and
// scenes.js, made by the build and loaded first, have the numbers both sides use (the sound's
// rate, the command kinds, the clock, the scene titles and starts).
'use strict';

const nordlys = {
  state: 'loading',  // loading, waiting, playing, still, ended
  scene: 0,
  time: 0,
  presents: 0,
  shown: 0,
  underruns: 0,
  audio: 'none',     // the AudioContext's state
  render: 'exact',   // the size drawn: "WxH" or "exact"
  threads: 1,        // threads drawing
  missed: 0,         // presents made later than their slot
  paused: false,
  position: 0,       // show seconds of the picture on the canvas
  seeks: 0,
  lastseekms: 0,     // from the last seek to its first picture
  volume: 1,
  muted: false,
};
window.nordlys = nordlys;

(function () {
  // The sound's rate and the commands' kinds are the program's (constants.js, made by the build).
  const rate = hostaudiorate;
  const query = new URLSearchParams(location.search);
  const still = query.has('still');
  const autoplay = query.has('autoplay');
  // Watching: keys and clicks are controls. With ?design any key ends the show, as in the program.
  const watch = !still && !query.has('design');
  const canvas = document.getElementById('screen');
  const paint = canvas.getContext('2d', { alpha: false });
  const line = document.getElementById('line');
  const overlay = document.getElementById('overlay');
  const status = document.getElementById('status');
  const bar = document.getElementById('bar');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  let image = paint.createImageData(canvas.width, canvas.height);
  const threaded = self.crossOriginIsolated === true;

  // --- the render size ---
  // The show's sizes: even, height 200 .. 4320, 4:3 to 21:9 (video/rendersize.h), 3840 x 2160 at most here.
  function fitsize(w, h) {
    w = Math.floor(w);
    h = Math.floor(h);
    if (w * 3 < h * 4) h = Math.floor(w * 3 / 4);
    if (w * 9 > h * 21) w = Math.floor(h * 21 / 9);
    if (w > 3840 || h > 2160) {
      const k = Math.min(3840 / w, 2160 / h);
      w = Math.floor(w * k);
      h = Math.floor(h * k);
    }
    w -= w % 2;
    h -= h % 2;
    return h >= 200 && w * 3 >= h * 4 && w * 9 <= h * 21 ? { width: w, height: h } : null;
  }
  const asked = (query.get('render') || 'auto').toLowerCase();
  const fixed = /^(\d+)x(\d+)$/.exec(asked);
  const automatic = asked === 'auto';
  let autocap = 1;  // auto: the fraction of the window's size drawn, lowered when presents are missed
  // The size to draw now: null for the exact mode.
  function rendersize() {
    if (fixed) return { width: Number(fixed[1]), height: Number(fixed[2]) };
    if (!automatic) return null;
    const full = document.fullscreenElement != null;
    const dpr = window.devicePixelRatio || 1;
    let w = window.innerWidth * dpr;
    let h = (window.innerHeight - (full ? 0 : 2 * line.offsetHeight)) * dpr;
    const k = Math.min(1, 1920 / w, 1080 / h) * autocap;
    return fitsize(w * k, h * k) || fitsize(320, 240);
  }
  let threads = Number(query.get('threads')) || 0;
  if (!threaded) threads = 1;
  function commandof(kind, seconds) {
    const r = rendersize();
    return { kind, seconds, width: r ? r.width : 0, height: r ? r.height : 0, threads };
  }

  // The moment of the hash (#t=SECONDS): a negative, NaN or missing value is 0.
  function moment() {
    const m = /(?:^#|&)t=([^&]*)/.exec(location.hash);
    const s = m ? parseFloat(decodeURIComponent(m[1])) : 0;
    return s > 0 ? s : 0;
  }

  // --- frames: a moment lands on the frame a recording with --from writes first, 70 a second ---
  const fps = pcrefreshrate;
  function frameof(seconds) {
    return Math.max(0, Math.ceil(seconds * fps - 1e-6));
  }
  // The show seconds of a frame's start, as the program's clock has it (whole ticks).
  function secondsof(frame) {
    return Math.ceil(frame * pcclockrate / fps) / pcclockrate;
  }
  // The shortest text for the hash that lands on the frame: hundredths of a second, rounded down
  // (a frame is 14 ms long, so one of them always falls inside it).
  function hashtext(frame) {
    return (Math.floor(frame * 100 / fps) / 100).toFixed(2);
  }
  function clocktext(seconds) {
    const s = Math.max(0, Math.floor(seconds));
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }
  function sethash(frame) {
    history.replaceState(null, '', location.pathname + location.search + '#t=' + hashtext(frame));
  }

  // --- layout: the exact mode at 4:3 at the largest whole factor that fits, else scaled down to
  // fit; a render size in device pixels as drawn, or scaled down to fit ---
  function layout() {
    const full = document.fullscreenElement != null;
    const w = window.innerWidth;
    const h = window.innerHeight - (full ? 0 : 2 * line.offsetHeight);
    const exact = canvas.width === 320 && canvas.height === 200;
    const dpr = exact ? 1 : window.devicePixelRatio || 1;
    const pw = canvas.width / dpr;
    const ph = exact ? pw * 3 / 4 : canvas.height / dpr;
    let k = Math.floor(Math.min(w / pw, h / ph));
    if (k < 1 || !exact) k = Math.min(1, w / pw, h / ph);
    canvas.style.width = Math.floor(pw * k) + 'px';
    canvas.style.height = Math.floor(ph * k) + 'px';
  }
  // After a resize, once it has rested for a moment, a play goes on at the new size.
  let resized = 0;
  function onresize() {
    layout();
    clearTimeout(resized);
    resized = setTimeout(resizeplay, 700);
  }
  window.addEventListener('resize', onresize);
  document.addEventListener('fullscreenchange', onresize);
  layout();

  function togglefullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('full').addEventListener('click', (e) => {
    e.stopPropagation();
    togglefullscreen();
  });
  document.getElementById('stage').addEventListener('dblclick', togglefullscreen);

  // --- the overlay ---
  function show(text, { progress = false, click = false, button = false } = {}) {
    status.textContent = text;
    bar.hidden = !progress;
    again.hidden = !button;
    overlay.classList.toggle('clickable', click);
    overlay.hidden = false;
  }
  function hide() {
    overlay.hidden = true;
  }

  // --- commands to the program ---
  let command = null;
  let key = false;
  let seeking = null;    // the seek on its way: { at (performance.now()), frame, taken }
  function ask(kind, seconds) {
    command = commandof(kind, seconds);
  }
  function sizename(c) {
    return c.width ? c.width + 'x' + c.height : 'exact';
  }
  // Playing at another size than the canvas asks for now: on from this moment at that size.
  function resizeplay() {
    if (nordlys.state !== 'playing' || !automatic) return;
    const r = rendersize();
    if (r && r.width + 'x' + r.height !== nordlys.render) ask(hostwebplay, nordlys.time);
  }
  // Auto: missed presents over a second of play draw a size smaller (three quarters), down to a
  // quarter of the window's.
  let lastmissed = 0;
  setInterval(() => {
    const more = nordlys.missed - lastmissed;
    lastmissed = nordlys.missed;
    if (!automatic || nordlys.state !== 'playing' || more < 3 || autocap <= 0.25) return;
    autocap *= 0.75;
    resizeplay();
  }, 1000);

  // --- sound ---
  let context = null;
  let node = null;
  let ready = null;      // resolves once the worklet is there
  let sent = 0;          // frames sent since the sound started
  let report = null;     // the worklet's last { played, time }
  let startwall = 0;     // performance.now() at the start, for the clock without sound
  let sounding = false;
  let held = -1;         // paused: the frames heard at the pause, which the worklet went back to
  let floor = 0;         // resumed: what is heard never goes back behind the held moment
  let gain = null;       // the volume, after the worklet

  // Made in a click (or on an autoplay page) so the browser lets it run.
  function makecontext() {
    if (context) return ready;
    try {
      context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      nordlys.audio = 'unavailable';
      return Promise.resolve();
    }
    nordlys.audio = context.state;
    context.onstatechange = () => { nordlys.audio = context.state; };
    ready = context.audioWorklet.addModule('worklet.js').then(() => {
      node = new AudioWorkletNode(context, 'nordlys-sound', { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = (e) => {
        report = e.data;
        nordlys.underruns = e.data.underruns;
      };
      gain = context.createGain();
      node.connect(gain).connect(context.destination);
      setgain();
      if (nordlys.paused) node.port.postMessage({ pause: true, at: Math.max(0, held) });
    }).catch(() => { nordlys.audio = 'unavailable'; });
    context.resume().catch(() => {});
    return ready;
  }

  // In a click, or on an autoplay page: a context made earlier without a gesture may still wait.
  function start() {
    hide();
    const made = makecontext();
    if (context) context.resume().catch(() => {});
    made.then(() => ask(hostwebplay, moment()));
  }

  overlay.addEventListener('click', () => {
    if (nordlys.state === 'waiting') start();
  });
  again.addEventListener('click', (e) => {
    e.stopPropagation();
    if (context) context.resume().catch(() => {});
    hide();
    message.textContent = '';
    ask(hostwebplay, moment());
  });

  // With ?design every key but F11 and the modifiers alone is the key, while the show plays.
  const notkeys = new Set(['F11', 'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'Fn']);
  window.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      e.preventDefault();
      togglefullscreen();
      return;
    }
    if (watch) {
      if (watchkey(e)) e.preventDefault();
      return;
    }
    if (notkeys.has(e.key)) return;
    if (nordlys.state === 'playing') {
      key = true;
      e.preventDefault();
    }
  });

  window.addEventListener('hashchange', () => {
    if (still) ask(hostwebstill, moment());
    else if (watch && running()) seek(frameof(moment()));
    else if (nordlys.state === 'playing') ask(hostwebplay, moment());
  });

  // --- watching: pause, seeks, the volume and the control bar ---
  const controls = document.getElementById('controls');
  const scrub = document.getElementById('scrub');
  const thumb = document.getElementById('thumb');
  const tip = document.getElementById('tip');
  const clock = document.getElementById('clock');
  const volumetext = document.getElementById('volume');
  const seekingtext = document.getElementById('seeking');
  const playicon = document.getElementById('playicon');
  const length = showframes / fps;
  const chapters = [];   // the scrubber's ten parts, each with its played fill

  function running() {
    return nordlys.state === 'playing' || nordlys.state === 'still' || nordlys.state === 'ended';
  }
  // The frame the page stands at: the one a seek is on its way to, else the one on the canvas.
  function here() {
    if (seeking) return seeking.frame;
    return Math.round(nordlys.position * fps);
  }

  // Paused, a seek draws the frame of its moment and holds; playing, it plays from there.
  function seek(frame) {
    frame = Math.max(0, Math.min(showframes, Math.round(frame)));
    ask(nordlys.paused ? hostwebstill : hostwebplay, secondsof(frame));
    command.seek = true;
    seeking = { at: performance.now(), frame, taken: false };
    nordlys.seeks++;
    sethash(frame);
    seekingtext.hidden = false;
    wake();
    showbar();
  }

  // Paused, what is heard holds at the frame heard now, and the worklet goes back to that frame;
  // resumed, both go on from it (the wall clock too).
  function sendpause(paused) {
    if (paused) {
      held = heardframes();
      if (node) node.port.postMessage({ pause: true, at: held });
      return;
    }
    if (held >= 0) {
      floor = held;
      startwall = performance.now() - held * 1000 / rate;
      held = -1;
    }
    if (node) node.port.postMessage({ pause: false });
  }

  // Frames heard since the start: the worklet's count moved on by the context's clock, less the
  // output latency; the wall clock while the context does not run; the held frame while paused.
  function heardframes() {
    if (!sounding) return 0;
    if (held >= 0) return held;
    let h = floor;
    if (!context || context.state !== 'running') {
      h = (performance.now() - startwall) * rate / 1000;
    } else if (report) {
      const latency = context.outputLatency || context.baseLatency || 0;
      h = report.played + (context.currentTime - report.time - latency) * rate;
      if (report.paused) h = Math.min(h, report.played);  // the worklet holds: nothing more is heard
    }
    return Math.max(floor, Math.min(h, sent));
  }

  // Paused, the picture holds and the sound fades out; a seek on its way lands as a still.
  function pause() {
    if (nordlys.paused || !running()) return;
    nordlys.paused = true;
    if (command && command.kind === hostwebplay) command.kind = hostwebstill;
    sendpause(true);
    sethash(here());
    showbar();
  }

  // Resumed, picture and sound go on together from the held moment: the worklet takes frames again,
  // or after a still the program plays from its moment (the same run goes on).
  function resume() {
    if (!nordlys.paused) return;
    nordlys.paused = false;
    if (context) context.resume().catch(() => {});
    sendpause(false);
    if (command && command.kind === hostwebstill) command.kind = hostwebplay;
    else if (nordlys.state === 'still' || nordlys.state === 'ended') ask(hostwebplay, secondsof(here()));
    showbar();
  }

  function togglepause() {
    if (nordlys.state === 'waiting') start();
    else if (nordlys.paused) resume();
    else pause();
  }

  function setgain() {
    if (!gain) return;
    const v = nordlys.muted ? 0 : nordlys.volume * nordlys.volume;
    gain.gain.setTargetAtTime(v, context.currentTime, 0.005);
  }
  function volume(step) {
    if (step === 0) nordlys.muted = !nordlys.muted;
    else {
      nordlys.volume = Math.round(Math.max(0, Math.min(1, nordlys.volume + step)) * 10) / 10;
      nordlys.muted = false;
    }
    setgain();
    volumetext.textContent = nordlys.muted ? 'muted' : 'volume ' + Math.round(nordlys.volume * 100) + '%';
  }

  // The chapter a frame lies in, 0 for scene 1.
  function chapterof(frame) {
    let c = 0;
    while (c + 1 < scenestarts.length && scenestarts[c + 1] <= frame) c++;
    return c;
  }

  // The keys of the program's watching mode; true for a key the page took.
  function watchkey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return false;
    wake();
    const k = e.key;
    if (k === ' ' || k === 'k' || k === 'K') {
      togglepause();
      return true;
    }
    if (!running()) return false;
    const s = 5 * fps;
    const steps = { ArrowLeft: -s, j: -s, J: -s, ArrowRight: s, l: s, L: s, ArrowDown: -6 * s, ArrowUp: 6 * s };
    if (k in steps) seek(here() + steps[k]);
    else if (k === 'PageUp') {
      // Half a second into a scene, its own start; else the one before.
      const f = here() - fps / 2;
      let c = scenestarts.length - 1;
      while (c > 0 && scenestarts[c] > f) c--;
      seek(scenestarts[c] <= f ? scenestarts[c] : 0);
    } else if (k === 'PageDown') {
      const f = here();
      const next = scenestarts.find((start) => start > f);
      if (next !== undefined) seek(next);
    } else if (k === 'Home') seek(0);
    else if (k === 'End') seek(scenestarts[scenestarts.length - 1]);
    else if (k.length === 1 && k >= '0' && k <= '9') seek(scenestarts[(Number(k) + 9) % 10]);
    else if ((k === ',' || k === '<') && nordlys.paused) seek(here() - 1);
    else if ((k === '.' || k === '>') && nordlys.paused) seek(here() + 1);
    else if (k === 'm' || k === 'M') volume(0);
    else if (k === '-' || k === '_') volume(-0.1);
    else if (k === '+' || k === '=') volume(0.1);
    else return false;
    return true;
  }

  // The bar: shown on any key or mouse movement, faded 2 s after (held while paused, hovered or
  // dragged).
  let fadetimer = 0;
  let hovered = false;
  let dragging = false;
  function wake() {
    if (!watch) return;
    controls.classList.add('shown');
    clearTimeout(fadetimer);
    fadetimer = setTimeout(() => {
      if (!nordlys.paused && !hovered && !dragging) controls.classList.remove('shown');
    }, 2000);
  }

  function showbar() {
    if (!watch) return;
    const frame = Math.min(here(), showframes);
    const c = chapterof(frame);
    for (let i = 0; i < chapters.length; i++) {
      const start = scenestarts[i];
      const end = i + 1 < scenestarts.length ? scenestarts[i + 1] : showframes;
      const part = i < c ? 1 : i > c ? 0 : (frame - start) / Math.max(1, end - start);
      chapters[i].firstElementChild.style.width = Math.max(0, Math.min(1, part)) * 100 + '%';
    }
    thumb.style.left = 100 * frame / showframes + '%';
    clock.textContent = clocktext(frame / fps) + ' / ' + clocktext(length);
    playicon.setAttribute('d', nordlys.paused ? 'M3 2l11 6-11 6z' : 'M3 2h3.5v12H3zM9.5 2H13v12H9.5z');
    seekingtext.hidden = !seeking;
  }

  // The frame under a point of the scrubber.
  function scrubframe(x) {
    const r = scrub.getBoundingClientRect();
    return Math.round(Math.max(0, Math.min(1, (x - r.left) / r.width)) * showframes);
  }

  function tiptext(frame) {
    const c = chapterof(frame);
    return (c + 1) + ' \u00b7 ' + scenetitles[c + 1] + ' \u00b7 ' + clocktext(frame / fps);
  }

  if (watch) {
    document.getElementById('full').title = 'full screen (F11)';
    controls.appendChild(document.getElementById('full'));
    controls.hidden = false;
    scenestarts.forEach((start, i) => {
      const end = i + 1 < scenestarts.length ? scenestarts[i + 1] : showframes;
      const part = document.createElement('div');
      part.className = 'chapter';
      // The parts are the scenes, with a gap at each one's start: the chapter marks.
      part.style.left = 'calc(' + 100 * start / showframes + '% + ' + (i ? 1 : 0) + 'px)';
      part.style.width = 'calc(' + 100 * (end - start) / showframes + '% - ' + (i ? 2 : 0) + 'px)';
      part.appendChild(document.createElement('div'));
      scrub.insertBefore(part, thumb);
      chapters.push(part);
    });
    document.getElementById('play').addEventListener('click', (e) => {
      e.stopPropagation();
      togglepause();
    });
    controls.addEventListener('click', (e) => e.stopPropagation());
    controls.addEventListener('dblclick', (e) => e.stopPropagation());
    controls.addEventListener('pointerenter', () => { hovered = true; });
    controls.addEventListener('pointerleave', () => { hovered = false; wake(); });
    // A click or a drag on the scrubber seeks where it is let go; the thumb follows the pointer.
    scrub.addEventListener('pointerdown', (e) => {
      if (!running()) return;
      dragging = true;
      scrub.setPointerCapture(e.pointerId);
      thumb.style.left = 100 * scrubframe(e.clientX) / showframes + '%';
    });
    scrub.addEventListener('pointermove', (e) => {
      const frame = scrubframe(e.clientX);
      tip.hidden = false;
      tip.textContent = tiptext(frame);
      tip.style.left = 100 * frame / showframes + '%';
      if (dragging) thumb.style.left = 100 * frame / showframes + '%';
    });
    scrub.addEventListener('pointerleave', () => { tip.hidden = true; });
    scrub.addEventListener('pointerup', (e) => {
      if (!dragging) return;
      dragging = false;
      seek(scrubframe(e.clientX));
      if (e.pointerType !== 'mouse') tip.hidden = true;
    });
    scrub.addEventListener('pointercancel', () => { dragging = false; showbar(); });
    // A click or a tap on the picture pauses or resumes.
    document.getElementById('stage').addEventListener('click', () => {
      wake();
      if (running()) togglepause();
    });
    window.addEventListener('pointermove', wake);
    window.addEventListener('pointerdown', wake);
    showbar();
  }

  // While playing, the link follows the position about once a second.
  let lasthash = 0;
  function onposition() {
    if (seeking && seeking.taken) {
      nordlys.lastseekms = performance.now() - seeking.at;
      seeking = null;
    }
    const now = performance.now();
    if (nordlys.paused || now - lasthash >= 1000) {
      lasthash = now;
      if (!seeking && (nordlys.paused || nordlys.state === 'playing')) sethash(here());
    }
    if (watch && !barqueued) {
      barqueued = true;
      requestAnimationFrame(() => {
        barqueued = false;
        showbar();
      });
    }
  }
  let barqueued = false;

  // A turn of the browser without setTimeout's clamping to 4 ms: a message to ourselves.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => turns.shift()();
  function turn(resolve) {
    turns.push(resolve);
    channel.port2.postMessage(0);
  }

  let lastline = '';
  let making = false;  // the overlay shows the render set being drawn

  window.Module = {
    canvas,
    print: (text) => { lastline = text; console.log(text); },
    printErr: (text) => { lastline = text; console.warn(text); },
    preRun: [loaddata, loadfonts, loadcache],
    page: {
      takecommand() {
        const c = command;
        command = null;
        if (c) {
          nordlys.render = sizename(c);
          nordlys.threads = threaded ? c.threads || navigator.hardwareConcurrency || 1 : 1;
          nordlys.missed = 0;
          lastmissed = 0;
        }
        if (c && c.seek && seeking) seeking.taken = true;
        return c;
      },
      // The render sets in /cache to the browser's storage (IndexedDB), and what /cache dropped
      // dropped there.
      keepcache() {
        window.Module.FS.syncfs(false, () => {});
      },
      // The render set's pictures being drawn before the show: done of total, on the bar.
      progress(what, done, total) {
        if (done >= total) {
          if (making) hide();
          making = false;
          return;
        }
        making = true;
        show('drawing ' + what + ' \u00b7 ' + done + ' of ' + total, { progress: true });
        bar.firstElementChild.style.width = (100 * done / total) + '%';
      },
      commandpending: () => command !== null,
      takekey() {
        const k = key;
        key = false;
        return k;
      },
      // The next animation frame (frame != 0), or just a turn of the browser; never longer than
      // 50 ms, since a hidden page gets no animation frames.
      wait(frame) {
        return new Promise((resolve) => {
          if (!frame) {
            turn(resolve);
            return;
          }
          let done = false;
          const go = () => {
            if (!done) {
              done = true;
              resolve();
            }
          };
          requestAnimationFrame(go);
          setTimeout(go, 50);
        });
      },
      draw(rgba, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          image = paint.createImageData(width, height);
          layout();
        }
        if (image.width !== width || image.height !== height) {
          image = paint.createImageData(width, height);
        }
        image.data.set(rgba);
        paint.putImageData(image, 0, 0);
      },
      sound(frames) {
        sent += frames.length / 2;
        if (node) node.port.postMessage({ frames }, [frames.buffer]);
      },
      soundstart() {
        sent = 0;
        report = null;
        sounding = true;
        startwall = performance.now();
        floor = 0;
        held = nordlys.paused ? 0 : -1;
        if (node) node.port.postMessage({ start: true });
      },
      soundstop() {
        sounding = false;
        if (node) node.port.postMessage({ stop: true });
      },
      heard: heardframes,
      set(field, value) {
        nordlys[field] = value;
        if (field === 'position') onposition();
      },
      setstate(state) {
        nordlys.state = state;
        // A still the page no longer holds paused for (resumed while it was on its way) plays on.
        if (state === 'still' && watch && !nordlys.paused && !command) ask(hostwebplay, secondsof(here()));
        if (state === 'playing' || state === 'still') hide();
        if (state === 'ended') {
          show(message.textContent ? 'The show ended early.' : 'The show has ended.', { button: true });
        }
      },
      setscene(scene, name) {
        nordlys.scene = scene;
        const title = scenetitles[scene] || '';
        const text = title ? 'scene ' + scene + ' \u00b7 ' + title : '';
        line.textContent = text;
        document.title = text ? 'Nordlys \u2014 ' + title : 'Nordlys';
      },
      message(text) {
        message.textContent = lastline ? text + ': ' + lastline : text;
      },
    },
  };

  // The program: threaded where the page may share memory with its workers.
  let loaded = false;
  function loadprogram() {
    if (loaded) return;
    loaded = true;
    const script = document.createElement('script');
    script.src = threaded ? 'nordlys-mt.js' : 'nordlys.js';
    script.async = true;
    document.body.appendChild(script);
  }
  // A host that does not send the isolating headers: our service worker (coi.js) adds them, and
  // the page reloads once under it. Where that cannot be (no service workers, not a secure
  // context, no reload within 3 s, or not isolated after it), the program without threads; ?coi=0
  // asks for that.
  function isolate() {
    const worker = navigator.serviceWorker;
    if (query.get('coi') === '0') {
      // Without the worker: one that is in charge from an earlier visit goes, and the page reloads.
      if (!worker || !worker.controller) return false;
      worker.getRegistrations().then((all) => Promise.all(all.map((r) => r.unregister())))
        .then(() => location.reload(), loadprogram);
      return true;
    }
    if (threaded || !window.isSecureContext || !worker || worker.controller) return false;
    try {
      if (sessionStorage.getItem('nordlys-coi') === '1') return false;
      sessionStorage.setItem('nordlys-coi', '1');
    } catch (e) {
      return false;
    }
    worker.addEventListener('controllerchange', () => {
      if (!loaded) location.reload();
    });
    worker.register('coi.js').then(() => setTimeout(loadprogram, 3000), loadprogram);
    return true;
  }
  if (threaded) {
    try { sessionStorage.removeItem('nordlys-coi'); } catch (e) { /* no storage */ }
  }
  if (!isolate()) loadprogram();

  // The asset set, one file per asset (data/files.txt lists them with their sizes), fetched into
  // the program's /data before it runs, with the bar showing the bytes so far.
  function loaddata() {
    const M = window.Module;
    M.addRunDependency('data');
    show('loading', { progress: true });
    const fill = bar.firstElementChild;
    fetch('data/files.txt').then((r) => {
      if (!r.ok) throw new Error('data/files.txt: ' + r.status);
      return r.text();
    }).then((text) => {
      const files = text.split('\n').filter((l) => l.trim()).map((l) => {
        const [name, size] = l.trim().split(/\s+/);
        return { name, size: Number(size) };
      });
      const total = files.reduce((n, f) => n + f.size, 0) || 1;
      let got = 0;
      M.FS.mkdir('/data');
      return Promise.all(files.map((f) => fetch('data/' + f.name).then(async (r) => {
        if (!r.ok) throw new Error(f.name + ': ' + r.status);
        const reader = r.body.getReader();
        const parts = [];
        let length = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          parts.push(value);
          length += value.length;
          got += value.length;
          fill.style.width = Math.min(100, 100 * got / total) + '%';
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const p of parts) {
          bytes.set(p, at);
          at += p.length;
        }
        M.FS.writeFile('/data/' + f.name, bytes);
      })));
    }).then(() => {
      M.removeRunDependency('data');
      dataready();
    }).catch((e) => {
      show('The asset set could not be loaded.');
      message.textContent = String(e.message || e);
    });
  }

  // The fonts the pictures are set in, where the program looks for them.
  function loadfonts() {
    const M = window.Module;
    M.addRunDependency('fonts');
    const dir = '/usr/share/fonts/truetype/dejavu';
    fetch('fonts/files.txt').then((r) => {
      if (!r.ok) throw new Error('fonts/files.txt: ' + r.status);
      return r.text();
    }).then((text) => {
      let at = '';
      for (const part of dir.split('/').slice(1)) {
        at += '/' + part;
        try { M.FS.mkdir(at); } catch (e) { /* there already */ }
      }
      const names = text.split('\n').filter((l) => l.trim()).map((l) => l.trim().split(/\s+/)[0]);
      return Promise.all(names.map((n) => fetch('fonts/' + n).then((r) => {
        if (!r.ok) throw new Error(n + ': ' + r.status);
        return r.arrayBuffer();
      }).then((b) => M.FS.writeFile(dir + '/' + n, new Uint8Array(b)))));
    }).then(() => M.removeRunDependency('fonts')).catch((e) => {
      show('The fonts could not be loaded.');
      message.textContent = String(e.message || e);
    });
  }

  // The render sets of earlier visits, from the browser's storage into /cache; without storage
  // (a private window) /cache is only the visit's own.
  function loadcache() {
    const M = window.Module;
    M.FS.mkdir('/cache');
    try {
      M.FS.mount(M.IDBFS, {}, '/cache');
    } catch (e) {
      return;
    }
    M.addRunDependency('cache');
    M.FS.syncfs(true, () => M.removeRunDependency('cache'));
  }

  // Data in: a still draws at once; ?autoplay starts where the browser lets sound start unasked;
  // otherwise the click.
  function dataready() {
    if (still) {
      hide();
      ask(hostwebstill, moment());
      return;
    }
    nordlys.state = 'waiting';
    wake();
    if (autoplay) {
      makecontext();
      if (context && context.state === 'running') {
        start();
        return;
      }
      // Some browsers say so only a moment later.
      setTimeout(() => {
        if (nordlys.state === 'waiting' && context && context.state === 'running') start();
      }, 300);
    }
    show('click to start', { click: true });
  }
})();
