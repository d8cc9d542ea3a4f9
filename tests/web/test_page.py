#!/usr/bin/python3
"""The web page in headless Chromium, against the native program.

    tests/web/test_page.py SITE NORDLYS DATA [OUT]

SITE is the page's folder (build-web/site), NORDLYS the native program and DATA its asset set.
1. Served without the cross-origin headers, with ?coi=0 (no service worker: the page runs the
   build without threads): for one moment of every scene, the canvas of ?still&render=exact#t=S (the first page load, then changed
   hashes, each going on from the moment before) equals, byte for byte, the first frame that
   `NORDLYS --frames DIR --from S --to S+0.02` writes, and window.nordlys names that scene; a
   moment past the end shows the final picture, and a missing, negative or unreadable moment is 0.
2. Ten seconds of ?autoplay&render=exact there: the state is playing, presents rise, the audio
   runs; a key ends the show. The first second of sound handed to the worklet equals the audio.wav
   of `NORDLYS --frames DIR --from 0 --to 1`, sample for sample. The rate of presents and the
   underruns are printed, not checked (a loaded machine may miss them).
3. Served with the headers (the threaded build): the stills of ?still&render=WxH at 1280x720 and
   1920x1080, one per scene, equal byte for byte the frames of `NORDLYS --render WxH --frames`, and
   the page names the scene. Then ten seconds of ?autoplay&render=1280x720, as in 2, with the
   missed presents.
4. Served without the headers and without ?coi=0: the page's service worker isolates it, and a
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
    page.navigate(url + '?autoplay&render=' + render + extra)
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
