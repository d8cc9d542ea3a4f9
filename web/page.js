// The page around the show: loads the asset set with a progress bar, starts the show on a click
// (or at once with ?autoplay where sound may start unasked, or ?still for one frame), lays the
// canvas out (4:3 for the exact mode, square pixels for a render size), plays the sound through an
// AudioWorklet and keeps window.nordlys up to date. It loads the threaded program (nordlys-mt.js)
// where the page is cross-origin isolated, the one without threads (nordlys.js) elsewhere.
// ?render=exact draws the designed 320 x 200; ?render=WxH that size; ?render=auto (the default)
// the canvas's size in device pixels, at most 1920 x 1080, a step smaller while presents are
// missed, and again after a resize. ?threads=N draws on N threads (the threaded program only).
// The program (nordlys.wasm, host/hostweb.cpp) calls the methods of Module.page; constants.js,
// loaded first, has the numbers both sides use (hostaudiorate, the command kinds).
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
};
window.nordlys = nordlys;

(function () {
  // The sound's rate and the commands' kinds are the program's (constants.js, made by the build).
  const rate = hostaudiorate;
  const query = new URLSearchParams(location.search);
  const still = query.has('still');
  const autoplay = query.has('autoplay');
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
      node.connect(context.destination);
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

  // Every key but F11 and the modifiers alone is the key, while the show plays.
  const notkeys = new Set(['F11', 'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'Fn']);
  window.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      e.preventDefault();
      togglefullscreen();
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
    else if (nordlys.state === 'playing') ask(hostwebplay, moment());
  });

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
        if (node) node.port.postMessage({ start: true });
      },
      soundstop() {
        sounding = false;
        if (node) node.port.postMessage({ stop: true });
      },
      // Frames heard since the start: the worklet's count moved on by the context's clock, less
      // the output latency; the wall clock while the context does not run.
      heard() {
        if (!sounding) return 0;
        if (!context || context.state !== 'running' || !report) {
          if (context && context.state === 'running') return 0;  // the first frames are on their way
          return (performance.now() - startwall) * rate / 1000;
        }
        const latency = context.outputLatency || context.baseLatency || 0;
        const h = report.played + (context.currentTime - report.time - latency) * rate;
        return Math.max(0, Math.min(h, sent));
      },
      set(field, value) {
        nordlys[field] = value;
      },
      setstate(state) {
        nordlys.state = state;
        if (state === 'playing' || state === 'still') hide();
        if (state === 'ended') {
          show(message.textContent ? 'The show ended early.' : 'The show has ended.', { button: true });
        }
      },
      setscene(scene, name) {
        nordlys.scene = scene;
        const text = scene >= 1 && scene <= 10 ? 'scene ' + scene + ' \u00b7 ' + name : '';
        line.textContent = text;
        document.title = text ? 'Nordlys \u2014 ' + name : 'Nordlys';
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
