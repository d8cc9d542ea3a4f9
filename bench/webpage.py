#!/usr/bin/python3
"""The web page's figures against its aims, on this machine (not run by the tests):
- the program's size on the wire (both builds, gzip-compressed);
- the first frame at 1920x1080 on a first visit (the pictures drawn in the page) and on a second
  (read back from the browser's storage): aims 3 s and 1 s;
- frames shown a second and missed presents at 1920x1080 on 4 threads and on all of them, and at
  1280x720 on 1 thread (the build without threads, served without the headers and ?coi=0): aim 60 a second
  with none missed;
- the browser's peak memory at 1920x1080 (aim at most 1.5 GB), and the machine's load.

    bench/webpage.py [SITE] [SECONDS]     (after scripts/web.sh; needs chromium, python3-websocket)
"""
import gzip
import os
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, 'tests', 'web'))
import devtools  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build-web', 'site')
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
for build in ('nordlys', 'nordlys-mt'):
    total = 0
    for name in (build + '.wasm', build + '.js', 'page.js', 'worklet.js', 'index.html'):
        with open(os.path.join(site, name), 'rb') as f:
            total += len(gzip.compress(f.read(), 9))
    print('%-10s program and page: %d bytes gzip-compressed' % (build, total))
print('load average before: %s' % ' '.join(open('/proc/loadavg').read().split()[:3]))


def browsermemory(browser):
    """The memory of the browser and all its processes, in bytes: the sum of their proportional set
    sizes (Linux /proc/PID/smaps_rollup), so that pages shared between them count once."""
    rows = subprocess.run(['ps', '-e', '-o', 'pid=,ppid='], capture_output=True, text=True).stdout.split()
    parent = dict(zip(map(int, rows[0::2]), map(int, rows[1::2])))
    family = {browser.process.pid}
    grown = True
    while grown:
        more = {pid for pid, up in parent.items() if up in family} - family
        family |= more
        grown = bool(more)
    total = 0
    for pid in family:
        try:
            for line in open('/proc/%d/smaps_rollup' % pid):
                if line.startswith('Pss:'):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


def firstframe(page, url):
    opened = time.monotonic()
    page.navigate(url)
    if not page.waitfor('window.nordlys && window.nordlys.state === "playing" && window.nordlys.shown > 0', 120):
        print('no first frame: %s' % page.evaluate('JSON.stringify(window.nordlys)'))
        return None
    return time.monotonic() - opened


def play(url, label, width, height):
    """A play in a browser of its own, so that no earlier page is counted."""
    with devtools.Browser(width=width, height=height) as browser:
        page = browser.page()
        if firstframe(page, url) is None:
            return
        first = page.evaluate('window.nordlys')
        t0 = time.monotonic()
        peak = 0
        while time.monotonic() - t0 < seconds:
            time.sleep(1)
            peak = max(peak, browsermemory(browser))
        last = page.evaluate('window.nordlys')
        took = time.monotonic() - t0
        page.close()
    print('%-28s %5.1f frames shown a second, %4.1f presents a second, %d missed, %d underruns, '
          'peak memory %.2f GB (%s threads)' %
          (label, (last['shown'] - first['shown']) / took, (last['presents'] - first['presents']) / took,
           last['missed'], last['underruns'], peak / 1e9, last['threads']))


with devtools.Server(site, isolated=True) as server:
    with devtools.Browser(width=1920, height=1130) as browser:
        times = []
        for visit in range(2):
            page = browser.page()
            times.append(firstframe(page, server.url + '?autoplay&render=1920x1080'))
            page.close()
        print('first frame at 1920x1080: %s s on a first visit, %s s on a second' %
              tuple('%.2f' % t if t else '-' for t in times))
    play(server.url + '?autoplay&render=1920x1080&threads=4', '1920x1080, 4 threads:', 1920, 1130)
    play(server.url + '?autoplay&render=1920x1080', '1920x1080, all threads:', 1920, 1130)
with devtools.Server(site) as server:
    play(server.url + '?autoplay&render=1280x720&coi=0', '1280x720, 1 thread:', 1280, 800)
print('load average after: %s' % ' '.join(open('/proc/loadavg').read().split()[:3]))
