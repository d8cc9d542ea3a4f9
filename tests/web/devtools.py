"""A small client of the Chrome DevTools protocol over its websocket, the headless Chromium it drives,
a static web server for the page, and a PNG reader for the native program's frames.

    with Browser() as b:                       # headless Chromium on a fresh profile
        page = b.page()
        page.navigate('http://127.0.0.1:8071/?still#t=15')
        page.waitfor('window.nordlys.state === "still"', 60)
        rgba = page.canvas()                   # the canvas's pixels, width x height x 4 bytes

Only the standard library and python3-websocket (Debian) are used.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket


class ProtocolError(Exception):
    pass


class Page:
    """One page target: commands are sent and their answers awaited; the console's lines and the
    page's uncaught exceptions are kept in console (after Runtime.enable), other events skipped."""

    def __init__(self, url, timeout=60):
        self.ws = websocket.create_connection(url, timeout=timeout, suppress_origin=True)
        self.next = 0
        self.console = []

    def call(self, method, **params):
        self.next += 1
        ident = self.next
        self.ws.send(json.dumps({'id': ident, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get('id') != ident:
                self.keep(message)
                continue
            if 'error' in message:
                raise ProtocolError('%s: %s' % (method, message['error'].get('message')))
            return message.get('result', {})

    def keep(self, event):
        params = event.get('params', {})
        if event.get('method') == 'Runtime.consoleAPICalled':
            self.console.append(' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', [])))
        elif event.get('method') == 'Runtime.exceptionThrown':
            details = params.get('exceptionDetails', {})
            self.console.append('uncaught: ' + str(details.get('exception', {}).get('description', details.get('text'))))

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise ProtocolError('%s: %s' % (expression, result['exceptionDetails'].get('text')))
        return result['result'].get('value')

    def navigate(self, url):
        self.call('Page.navigate', url=url)

    def waitfor(self, expression, seconds):
        """Polls expression until it is true; returns False when seconds have gone by first."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                if self.evaluate(expression):
                    return True
            except ProtocolError:
                pass  # the page is still on its way (window.nordlys not there yet)
            time.sleep(0.1)
        return False

    def canvas(self):
        """The canvas's pixels as (width, height, RGBA bytes)."""
        encoded = self.evaluate('''(() => {
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];
        })()''')
        return encoded[0], encoded[1], base64.b64decode(encoded[2])

    def key(self, key='a', code='KeyA'):
        for kind in ('keyDown', 'keyUp'):
            # Only a printable key has a text; Chromium refuses one for ArrowRight and the like.
            text = key if kind == 'keyDown' and len(key) == 1 else ''
            self.call('Input.dispatchKeyEvent', type=kind, key=key, code=code, text=text)

    def click(self, x, y, count=1):
        for kind in ('mousePressed', 'mouseReleased'):
            self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=count)

    def screenshot(self):
        return base64.b64decode(self.call('Page.captureScreenshot', format='png')['data'])

    def close(self):
        self.ws.close()


class Browser:
    """Headless Chromium with a fresh profile and a DevTools port of its own choosing."""

    def __init__(self, width=1024, height=768, autoplay=True):
        self.size = (width, height)
        self.autoplay = autoplay
        self.profile = None
        self.process = None

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix='nordlys-chromium-')
        program = shutil.which('chromium') or shutil.which('chromium-browser')
        if not program:
            raise RuntimeError('chromium is not installed (Debian package chromium)')
        args = [program, '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + self.profile,
                '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
                '--window-size=%d,%d' % self.size]
        if self.autoplay:
            args.append('--autoplay-policy=no-user-gesture-required')
        if os.geteuid() == 0:
            args.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
        args.append('about:blank')
        # Chromium's own temporary folders go inside the profile, so they go with it.
        env = dict(os.environ, TMPDIR=self.profile)
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        portfile = os.path.join(self.profile, 'DevToolsActivePort')
        end = time.monotonic() + 30
        while not os.path.exists(portfile) or os.path.getsize(portfile) == 0:
            if self.process.poll() is not None or time.monotonic() > end:
                raise RuntimeError('chromium did not open its DevTools port')
            time.sleep(0.1)
        with open(portfile) as f:
            self.port = int(f.readline())
        return self

    def page(self):
        with urllib.request.urlopen('http://127.0.0.1:%d/json/list' % self.port) as r:
            targets = json.load(r)
        for t in targets:
            if t.get('type') == 'page':
                return Page(t['webSocketDebuggerUrl'])
        raise RuntimeError('chromium has no page')

    def __exit__(self, *exc):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # Its helper processes may still write into the profile for a moment after it ends.
        for _ in range(20):
            if not self.profile or not os.path.exists(self.profile):
                break
            shutil.rmtree(self.profile, ignore_errors=True)
            time.sleep(0.1)


class Server:
    """The page's folder served on 127.0.0.1 from a thread, on a port of the system's choosing."""

    def __init__(self, folder, isolated=False):
        handler = functools.partial(Isolated if isolated else Quiet, directory=folder)
        self.httpd = socketserver.ThreadingTCPServer(('127.0.0.1', 0), handler)
        self.httpd.daemon_threads = True
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def __enter__(self):
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Isolated(Quiet):
    """Sends the two headers that make the page cross-origin isolated (it may share memory)."""

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()


def readpng(path):
    """An 8-bit RGB or RGBA PNG without interlacing (what the native program writes) as
    (width, height, RGB bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('%s: not a PNG file' % path)
    at, idat, header = 8, [], None
    while at + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError('%s: only 8-bit RGB or RGBA PNG files without interlacing are read' % path)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b''.join(idat))
    stride = width * bpp
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        previous = line
    if bpp == 4:
        out = bytearray(b for i, b in enumerate(out) if i % 4 != 3)
    return width, height, bytes(out)


def rgbfromrgba(rgba):
    """Drops every fourth byte."""
    out = bytearray(len(rgba) // 4 * 3)
    out[0::3] = rgba[0::4]
    out[1::3] = rgba[1::4]
    out[2::3] = rgba[2::4]
    return bytes(out)
