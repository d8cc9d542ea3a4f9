#!/usr/bin/python3
"""The web page in headless Chromium, against the native program.

    tests/web/test_page.py SITE NORDLYS DATA [OUT]

SITE is the page's folder (build-web/site), NORDLYS the native program and DATA its asset set.
1. Served without the cross-origin headers, with ?coi=0 (no service worker: the page runs the
   build without threads): for one moment of every scene, the canvas of ?still&render=exact#t=S (the first page load, then changed
   hashes, each going on from the moment before) equals, byte for byte, the first frame that
   `NORDLYS --frames DIR --from S --to S+0.02` writes, and window.nordlys names that scene; a
   moment past the end shows the final picture, and a missing, negative or unreadable moment is 0.
2. Ten seconds of ?autoplay&design&render=exact there: the state is playing, presents rise, the
   audio runs; a key ends the show. The first second of sound handed to the worklet equals the
   audio.wav of `NORDLYS --frames DIR --from 0 --to 1`, sample for sample. The rate of presents and
   the underruns are printed, not checked (a loaded machine may miss them).
3. Watching (the default) there: Space pauses and holds the picture and the heard position, and
   the picture is the native frame of the position; seeks by key (while paused: 5 s on, a frame on
   and back, the next scene, a scene by number), by a click on the scrubber and by a changed hash
   (while playing, then paused) each land on the native frame of their moment; resumed, a paused
   play goes on from the held moment; the link follows.
4. Served with the headers (the threaded build): the stills of ?still&render=WxH at 1280x720 and
   1920x1080, one per scene, equal byte for byte the frames of `NORDLYS --render WxH --frames`, and
   the page names the scene. Then ten seconds of ?autoplay&design&render=1280x720, as in 2, with
   the missed presents.
5. Served without the headers and without ?coi=0: the page's service worker isolates it, and a
   1280x720 still is drawn on threads, equal to the native frame.
Pictures that differ are written to OUT (default: a folder beside SITE) as PNG files. Exit status 0
when everything holds, 1 with a line for each fault.
"""
import base64
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

# A moment inside each scene of the show (seconds), scenes 1 to 10; two of them between frames.
MOMENTS = [15, 46.01, 77, 96, 119, 150.3, 169, 186, 246, 266]
PASTEND = 100000     # shows the final picture, the frame of the last moment above
# Hashes whose moment is 0, each on a fresh page.
ZEROS = ['', '#t=-5', '#t=abc']
STILLSECONDS = 600   # for all the stills together: the page fast-forwards through the show once
RENDERSIZES = ['1280x720', '1920x1080']
PLAYSECONDS = 10
# The pages served without the headers that are to stay so: the service worker left out.
NOWORKER = '&coi=0'
SOUNDFRAMES = 48000  # the first second of the page's sound, against the native recording's

# Installed before the page's own scripts: keeps a copy of the first SOUNDFRAMES frames the program
# hands to the page's sound (Module.page.sound) in window.soundtap.
TAP = """
Object.defineProperty(window, 'Module', { configurable: true, set(m) {
  const tap = new Int16Array(2 * %d);
  let at = 0;
  const sound = m.page.sound;
  m.page.sound = (frames) => {
    const n = Math.min(frames.length, tap.length - at);
    tap.set(frames.subarray(0, n), at);
    at += n;
    window.soundtap = tap.subarray(0, at);
    sound(frames);
  };
  Object.defineProperty(window, 'Module', { value: m, writable: true, configurable: true });
} });
""" % SOUNDFRAMES

faults = []


def fault(text):
    print('FAULT: ' + text)
    faults.append(text)


def writepng(path, width, height, rgb):
    rows = b''.join(b'\0' + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def nativeframes(nordlys, data, folder, render=None):
    """The first frame of each moment's recording, all recorded side by side (render: at WxH, the
    sound left out; the set made first, once)."""
    runs = []
    extra = ['--render', render] if render else []
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, 'cache'))
    if render:
        subprocess.run([nordlys, '--data', data, '--frames', os.path.join(folder, 'set' + render), '--from', '0',
                        '--to', '0.02'] + extra, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    for s in ([] if render else [0]) + MOMENTS:
        out = os.path.join(folder, '%st%d' % (render or '', s))
        runs.append((s, out, subprocess.Popen([nordlys, '--data', data, '--frames', out, '--from', str(s),
                                               '--to', str(s + 0.02)] + extra,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)))
    out = os.path.join(folder, 'sound')
    if not render:
        runs.append(('sound', out, subprocess.Popen([nordlys, '--data', data, '--frames', out, '--from', '0',
                                                     '--to', '1'], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))
    frames = {}
    for s, out, run in runs:
        _, err = run.communicate()
        pngs = sorted(f for f in os.listdir(out) if f.endswith('.png')) if os.path.isdir(out) else []
        if run.returncode != 0 or not pngs:
            fault('the native recording at %s s failed: %s' % (s, err.decode(errors='replace').strip()))
            continue
        if s == 'sound':
            frames[s] = os.path.join(out, 'audio.wav')
            continue
        frames[s] = (pngs[0], devtools.readpng(os.path.join(out, pngs[0])))
    return frames


def comparestill(page, s, scene, native, outdir):
    name, (nw, nh, nrgb) = native
    w, h, rgba = page.canvas()
    rgb = devtools.rgbfromrgba(rgba)
    state = page.evaluate('window.nordlys')
    if scene is not None and state['scene'] != scene:
        fault('at %s s the page names scene %s, not %d' % (s, state['scene'], scene))
    if (w, h) != (nw, nh) or rgb != nrgb:
        differing = sum(1 for i in range(0, min(len(rgb), len(nrgb)), 3) if rgb[i:i + 3] != nrgb[i:i + 3])
        os.makedirs(outdir, exist_ok=True)
        label = ''.join(c if c.isalnum() or c in '.-' else '_' for c in str(s))
        writepng(os.path.join(outdir, 'page-t%s.png' % label), w, h, rgb)
        writepng(os.path.join(outdir, 'native-t%s.png' % label), nw, nh, nrgb)
        fault('at %s s the canvas (%dx%d) differs from the native %s (%dx%d) in %d pixels; both are in %s' %
              (s, w, h, name, nw, nh, differing, outdir))
    else:
        print('still %s: scene %s, %dx%d, equal to the native %s' % (s, state['scene'], w, h, name))


def waitstill(page, s, shown, seconds):
    drawn = ('window.nordlys && window.nordlys.state === "still" && window.nordlys.time === %s'
             ' && window.nordlys.shown > %d' % (s, shown))
    if page.waitfor(drawn, max(seconds, 1)):
        return True
    fault('no still at %s s within %d s (window.nordlys: %s)' %
          (s, seconds, page.evaluate('JSON.stringify(window.nordlys)')))
    return False


def stills(page, url, frames, outdir, render=None, extra=''):
    query = '?still&render=' + (render or 'exact') + extra
    for h in ([] if render else ZEROS):
        page.navigate('about:blank')
        page.navigate(url + query + h)
        if waitstill(page, 0, 0, 60) and 0 in frames:
            comparestill(page, query + h, None, frames[0], outdir)
    started = time.monotonic()
    shown = 0
    for i, s in enumerate(MOMENTS + ([] if render else [PASTEND])):
        if i == 0:
            page.navigate('about:blank')
            page.navigate(url + query + '#t=%s' % s)
        else:
            page.evaluate('location.hash = "#t=%s"' % s)
        if not waitstill(page, s, shown, STILLSECONDS - (time.monotonic() - started)):
            return
        shown = page.evaluate('window.nordlys.shown')
        native = frames.get(MOMENTS[-1] if s == PASTEND else s)
        if native:
            comparestill(page, s, min(i + 1, 10), native, os.path.join(outdir, render or 'exact'))
    print('stills %s (%d threads): %.1f s for the show\'s moments, one after the other' %
          (render or 'exact', page.evaluate('window.nordlys.threads'), time.monotonic() - started))


def comparesound(page, wav):
    tapped = page.evaluate('''(() => {
        const t = window.soundtap || new Int16Array(0);
        const b = new Uint8Array(t.buffer, t.byteOffset, t.byteLength);
        let s = '';
        for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
        return btoa(s);
    })()''')
    got = base64.b64decode(tapped)
    with open(wav, 'rb') as f:
        native = f.read()[44:44 + 4 * SOUNDFRAMES]
    peak = max(abs(v) for v in struct.unpack('<%dh' % (len(native) // 2), native)) if native else 0
    if got != native:
        first = next((i for i in range(0, min(len(got), len(native)), 4) if got[i:i + 4] != native[i:i + 4]), None)
        fault('the page\'s first %d sound frames differ from the native audio.wav (%d frames; the first '
              'difference at frame %s)' % (len(got) // 4, len(native) // 4, first if first is None else first // 4))
    elif peak == 0:
        fault('the first second of sound is silent on both sides')
    else:
        print('autoplay: the first %d sound frames equal the native audio.wav (peak %d)' % (len(got) // 4, peak))


def play(page, url, wav, render='exact', extra=''):
    page.navigate('about:blank')
    page.call('Page.enable')
    tap = page.call('Page.addScriptToEvaluateOnNewDocument', source=TAP)['identifier']
    opened = time.monotonic()
    page.navigate(url + '?autoplay&design&render=' + render + extra)
    if not page.waitfor('window.nordlys && window.nordlys.state === "playing" && window.nordlys.shown > 0', 60):
        fault('?autoplay did not start playing (window.nordlys: %s)' % page.evaluate('JSON.stringify(window.nordlys)'))
        return
    print('autoplay: first frame shown %.2f s after the page was opened' % (time.monotonic() - opened))
    first = page.evaluate('window.nordlys')
    t0 = time.monotonic()
    time.sleep(PLAYSECONDS)
    last = page.evaluate('window.nordlys')
    seconds = time.monotonic() - t0
    if last['state'] != 'playing':
        fault('after %d s of play the state is %s' % (PLAYSECONDS, last['state']))
    if last['presents'] <= first['presents']:
        fault('presents did not rise in %d s of play (%s to %s)' % (PLAYSECONDS, first['presents'], last['presents']))
    if last['audio'] != 'running':
        fault('the audio is %s, not running' % last['audio'])
    if extra == NOWORKER and page.evaluate('self.crossOriginIsolated'):
        fault('served without the headers and with ?coi=0, the page is cross-origin isolated')
    if last['render'] != render:
        fault('the page plays at %s, not %s' % (last['render'], render))
    print('autoplay %s (%d threads): %.1f presents/s, %.1f shown/s, %.2f s of show time in %.2f s, %d underruns, '
          '%d missed, audio %s' %
          (render, last['threads'], (last['presents'] - first['presents']) / seconds,
           (last['shown'] - first['shown']) / seconds, last['time'] - first['time'], seconds, last['underruns'],
           last['missed'], last['audio']))
    page.call('Page.removeScriptToEvaluateOnNewDocument', identifier=tap)
    if wav:
        comparesound(page, wav)
    page.key()
    if not page.waitfor('window.nordlys.state === "ended"', 60):
        fault('a key did not end the show (window.nordlys: %s)' % page.evaluate('JSON.stringify(window.nordlys)'))
    else:
        print('autoplay: a key ended the show')


def hashtext(frame):
    """The page's hash for a frame: hundredths of a second, rounded down (a frame is 14 ms)."""
    return '%.2f' % (frame * 100 // 70 / 100)


class Native:
    """The first frame `--frames --from S` writes for a frame's moment, recorded when first asked."""

    def __init__(self, nordlys, data, folder):
        self.nordlys, self.data, self.folder, self.frames = nordlys, data, folder, {}

    def frame(self, frame):
        if frame not in self.frames:
            s = hashtext(frame)
            out = os.path.join(self.folder, 'f%d' % frame)
            run = subprocess.run([self.nordlys, '--data', self.data, '--frames', out, '--from', s, '--to',
                                  '%.2f' % (float(s) + 0.02)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            pngs = sorted(f for f in os.listdir(out) if f.endswith('.png')) if os.path.isdir(out) else []
            if run.returncode != 0 or not pngs:
                fault('the native recording at %s s failed: %s' % (s, run.stderr.decode(errors='replace').strip()))
                return None
            self.frames[frame] = (pngs[0], devtools.readpng(os.path.join(out, pngs[0])))
        return self.frames[frame]


def state(page):
    return page.evaluate('({...window.nordlys, hash: location.hash})')


def atframe(page, native, what, outdir):
    """The canvas against the native frame of the page's position; returns the frame."""
    s = state(page)
    frame = round(s['position'] * 70)
    if s['hash'] != '#t=' + hashtext(frame):
        fault('%s: the hash is %s at frame %d (%s s)' % (what, s['hash'], frame, s['position']))
    n = native.frame(frame)
    if n:
        comparestill(page, '%s (frame %d)' % (what, frame), None, n, outdir)
    return frame


def seekdone(page, seeks, what, frame=None):
    """Waits for seek number seeks to show its first picture, paused or playing."""
    cond = 'window.nordlys.seeks === %d && window.nordlys.lastseekms > 0 && document.getElementById("seeking").hidden' % seeks
    if frame is not None:
        cond += ' && Math.round(window.nordlys.position * 70) === %d' % frame
    if not page.waitfor(cond, 60):
        fault('%s: the seek did not land (window.nordlys: %s)' % (what, page.evaluate('JSON.stringify(window.nordlys)')))
        return False
    return True


def resumed(page, what):
    """Resumes a paused play: the heard position goes on from where it was held, with no jump and no
    new seek, and the picture follows it."""
    held = state(page)
    started = time.monotonic()
    page.key(' ', 'Space')
    if not page.waitfor('!window.nordlys.paused && window.nordlys.time > %r' % held['time'], 10):
        fault('%s: resumed, the heard position stayed at %s s' % (what, held['time']))
        return
    s = state(page)
    if s['time'] - held['time'] > time.monotonic() - started + 0.05 or s['seeks'] != held['seeks']:
        fault('%s: resumed, the show did not go on from the held moment: %s then %s' % (what, held, s))
    if not page.waitfor('window.nordlys.position > %r' % (held['position'] + 0.2), 10):
        fault('%s: resumed, the picture stayed at %s s' % (what, held['position']))


def watch(page, url, native, outdir):
    page.navigate('about:blank')
    page.navigate(url + '?autoplay&render=exact' + NOWORKER + '#t=40')
    if not page.waitfor('window.nordlys && window.nordlys.state === "playing" && window.nordlys.position >= 40', 60):
        fault('watching did not start at 40 s (window.nordlys: %s)' % page.evaluate('JSON.stringify(window.nordlys)'))
        return
    page.key(' ', 'Space')
    if not page.waitfor('window.nordlys.paused', 5):
        fault('Space did not pause')
        return
    time.sleep(0.5)
    a = state(page)
    time.sleep(1)
    b = state(page)
    if (a['position'], a['time'], a['shown']) != (b['position'], b['time'], b['shown']) or b['state'] != 'playing':
        fault('paused, the show went on: %s then %s' % (a, b))
    frame = atframe(page, native, 'paused', outdir)
    starts = page.evaluate('scenestarts')
    seeks = b['seeks']
    # Seeks while paused, each a still of its frame; the frames they land on, from the one before.
    keys = [('ArrowRight', 'ArrowRight', lambda f: f + 350), ('.', 'Period', lambda f: f + 1),
            (',', 'Comma', lambda f: f - 1), ('PageDown', 'PageDown', lambda f: min(s for s in starts if s > f)),
            ('3', 'Digit3', lambda f: starts[2]), ('.', 'Period', lambda f: f + 1)]
    for key, code, to in keys:
        frame = to(frame)
        page.key(key, code)
        seeks += 1
        if not seekdone(page, seeks, 'key %s' % key, frame):
            return
        if page.evaluate('window.nordlys.state') != 'still':
            fault('key %s while paused: the state is %s, not still' % (key, page.evaluate('window.nordlys.state')))
        atframe(page, native, 'key %s' % key, outdir)
    page.key(' ', 'Space')
    if not page.waitfor('window.nordlys.state === "playing" && !window.nordlys.paused && '
                        'window.nordlys.position > %f' % (frame / 70 + 0.5), 30):
        fault('Space did not resume from frame %d (window.nordlys: %s)' % (frame, page.evaluate('JSON.stringify(window.nordlys)')))
    else:
        print('watch: paused, six seeks by key landed, resumed (the last seek %s ms)' % page.evaluate('window.nordlys.lastseekms'))
    # A click on the scrubber at scene 5's start, and a changed hash, while playing; each paused
    # a moment after and held against the native frame.
    box = page.evaluate('(() => { const r = document.getElementById("scrub").getBoundingClientRect();'
                        ' return [r.left, r.width, r.top + r.height / 2]; })()')
    total = page.evaluate('showframes')
    pixel = total / box[1]   # frames under one pixel of the scrubber
    # What seeks, and the frames its first picture may be on: from its frame to half a second on
    # (the position is read a moment after the seek lands, while it plays).
    for what, act, low, high in [
            ('scrubber', lambda: page.click(box[0] + box[1] * (starts[4] + 0.5) / total, box[2]),
             starts[4] - pixel, starts[4] + pixel + 35),
            ('hash', lambda: page.evaluate('location.hash = "#t=150.3"'), 10521, 10521 + 35)]:
        act()
        seeks += 1
        if not seekdone(page, seeks, what):
            return
        s = state(page)
        if s['paused'] or s['state'] != 'playing':
            fault('%s: the seek while playing does not play (%s)' % (what, s))
        if not low <= round(s['position'] * 70) <= high:
            fault('%s: the seek landed on frame %d, not in %d..%d' % (what, round(s['position'] * 70), low, high))
        if page.waitfor('window.nordlys.position > %f' % (s['position'] + 0.5), 10):
            page.key('k', 'KeyK')
            page.waitfor('window.nordlys.paused', 5)
            time.sleep(0.5)
            frame = atframe(page, native, what, outdir)
            print('watch: the seek by %s played on to frame %d (%s ms)' % (what, frame, s['lastseekms']))
        else:
            fault('%s: the play after the seek did not go on' % what)
        resumed(page, what)
    # The link follows while playing.
    before = state(page)['hash']
    time.sleep(2.5)
    after = state(page)['hash']
    if before == after:
        fault('playing, the hash stayed %s' % after)


def isolatedbyworker(page, url, frames, outdir):
    """Without the headers and without ?coi=0, the page's service worker adds them: after its one
    reload the page is isolated and draws a render still on threads."""
    s = MOMENTS[0]
    page.navigate(url + '?still&render=%s#t=%s' % (RENDERSIZES[0], s))
    if not waitstill(page, s, 0, 120):
        return
    if not page.evaluate('self.crossOriginIsolated') or page.evaluate('window.nordlys.threads') < 2:
        fault('served without the headers, the service worker did not make the page isolated (threads: %s)' %
              page.evaluate('window.nordlys.threads'))
        return
    print('without the headers: isolated by the service worker, %d threads' % page.evaluate('window.nordlys.threads'))
    if s in frames:
        comparestill(page, 'worker %s' % s, 1, frames[s], os.path.join(outdir, 'worker'))


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    site, nordlys, data = sys.argv[1:4]
    outdir = sys.argv[4] if len(sys.argv) == 5 else os.path.join(os.path.dirname(os.path.abspath(site)), 'test-out')
    for path in (os.path.join(site, 'index.html'), os.path.join(site, 'nordlys.wasm'),
                 os.path.join(site, 'nordlys-mt.wasm'), nordlys):
        if not os.path.exists(path):
            print('test_page: %s is missing' % path)
            return 1
    with tempfile.TemporaryDirectory(prefix='nordlys-frames-') as folder:
        frames = nativeframes(nordlys, data, folder)
        with devtools.Server(site) as server, devtools.Browser() as browser:
            page = browser.page()
            stills(page, server.url, frames, outdir, extra=NOWORKER)
            play(page, server.url, frames.get('sound'), extra=NOWORKER)
            watch(page, server.url, Native(nordlys, data, folder), outdir)
            page.close()
        with devtools.Server(site, isolated=True) as server, devtools.Browser() as browser:
            page = browser.page()
            renderframes = {render: nativeframes(nordlys, data, folder, render) for render in RENDERSIZES}
            for render in RENDERSIZES:
                stills(page, server.url, renderframes[render], outdir, render)
            play(page, server.url, None, '1280x720')
            page.close()
        with devtools.Server(site) as server, devtools.Browser() as browser:
            page = browser.page()
            isolatedbyworker(page, server.url, renderframes[RENDERSIZES[0]], outdir)
            page.close()
    if faults:
        print('test_page: %d fault(s)' % len(faults))
        return 1
    print('test_page: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
