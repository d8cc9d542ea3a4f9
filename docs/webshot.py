#!/usr/bin/python3
"""Makes docs/web.png, the README's picture of the web page: build-web/site served on this machine,
opened in headless Chromium at 800x600 on a still of scene 8.

    docs/webshot.py [SITE] [OUT]      (after scripts/web.sh; needs chromium and python3-websocket)
"""
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, 'tests', 'web'))
import devtools  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build-web', 'site')
out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'docs', 'web.png')
with devtools.Server(site) as server, devtools.Browser(800, 600) as browser:
    page = browser.page()
    page.call('Emulation.setDeviceMetricsOverride', width=800, height=600, deviceScaleFactor=1, mobile=False)
    page.navigate(server.url + '?still#t=186')
    if not page.waitfor('window.nordlys && window.nordlys.state === "still"', 300):
        sys.exit('webshot: the page drew no still')
    with open(out, 'wb') as f:
        f.write(page.screenshot())
    page.close()
print('wrote ' + out)
