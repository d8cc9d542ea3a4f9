#!/usr/bin/python3
"""The web page's figures against its aims: the size of the program on the wire (under 1 MB
gzip-compressed), the first frame after the page opens (within 3 s on a local server), and a minute
of play (70 presents a second of show time, no underruns). Not run by the tests.

    bench/webpage.py [SITE] [SECONDS]     (after scripts/web.sh; needs chromium, python3-websocket)
"""
import gzip
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, 'tests', 'web'))
import devtools  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build-web', 'site')
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
total = 0
for name in ('nordlys.wasm', 'nordlys.js', 'page.js', 'worklet.js', 'index.html'):
    with open(os.path.join(site, name), 'rb') as f:
        data = f.read()
    packed = len(gzip.compress(data, 9))
    total += packed
    print('%-13s %8d bytes, %7d gzip-compressed' % (name, len(data), packed))
print('program and page: %d bytes gzip-compressed' % total)

with devtools.Server(site) as server, devtools.Browser() as browser:
    page = browser.page()
    opened = time.monotonic()
    page.navigate(server.url + '?autoplay')
    if not page.waitfor('window.nordlys && window.nordlys.shown > 0', 60):
        sys.exit('webpage: no frame within 60 s')
    print('first frame %.2f s after the page was opened' % (time.monotonic() - opened))
    first = page.evaluate('window.nordlys')
    start = time.monotonic()
    time.sleep(seconds)
    last = page.evaluate('window.nordlys')
    took = time.monotonic() - start
    print('%.0f s of play: %.1f presents/s, %.1f shown/s, %.2f s of show time, %d underruns, audio %s' %
          (took, (last['presents'] - first['presents']) / took, (last['shown'] - first['shown']) / took,
           last['time'] - first['time'], last['underruns'] - first['underruns'], last['audio']))
    page.close()
