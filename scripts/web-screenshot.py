#!/usr/bin/python3
"""web-screenshot.py SITE OUT — the web page as a person sees it during the show, for the README.

Serves SITE (scripts/web.sh --out SITE) on 127.0.0.1 and opens it muted in headless Chromium, in a window
of 1024 x 640: the 4:3 picture with the page's black beside it, and the full-screen button.  When the show
reaches the first portrait (order 8, rows 8 and 9: the frame of docs/three-displays.png, the same in
every respect on both rows) the program is held at its next animation frame, and the window is taken,
so every run makes the same picture.  The frame held is the first shown at row 9: a frame shows what
the music's position said when the frame before it was done, so the first frame at row 8 may still be
the scene before.  OUT is written as an indexed PNG (ImageMagick), without time
stamps.  scripts/pictures.sh --site SITE calls it for docs/web-page.png.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web_browser import browser, serve  # noqa: E402

ORDER = 8
ROW = 9
WIDTH, HEIGHT = 1024, 640

# Replaces the page's wait for the next animation frame: once a frame of the chosen rows is shown, the
# program waits for one that never comes, and the canvas keeps that frame.
HOLD = """
const [order, row, done] = arguments;
const page = window.Module.page;
const nextFrame = page.nextFrame;
page.nextFrame = () => {
  const s = window.kradulf6.status();
  if (s.order === order && s.row === row) {
    requestAnimationFrame(() => requestAnimationFrame(() => done(s)));
    return new Promise(() => {});
  }
  if (s.order > order || (s.order === order && s.row > row)) {
    done(null);
  }
  return nextFrame();
};
"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: scripts/web-screenshot.py SITE OUT")
    site, out = sys.argv[1:]
    if not os.path.exists(os.path.join(site, "kradulf6.wasm")):
        sys.exit(f"web-screenshot: no web build in {site} (scripts/web.sh --out {site} makes it)")
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    server = serve(site)
    driver, profile = browser(webdriver, Service)
    work = tempfile.mkdtemp(prefix="kradulf6-screenshot-")
    try:
        driver.set_script_timeout(120)
        # The page's own size exactly (a window's size would include the browser's frame), at one device
        # pixel a CSS pixel.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        # A machine too busy to show a frame in the 51 ms of the row misses it: the page starts again.
        for _ in range(3):
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/?mute&autostart")
            held = driver.execute_async_script(HOLD, ORDER, ROW)
            if held is not None:
                break
        else:
            sys.exit(f"web-screenshot: the show passed order {ORDER} row {ROW} three times without a frame there")
        shot = os.path.join(work, "page.png")
        driver.save_screenshot(shot)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    try:
        subprocess.run(["convert", shot, "-strip", "-define", "png:exclude-chunks=date,time", f"PNG8:{out}"],
                       check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"web-screenshot: {out}, the page held at order {held['order']} row {held['row']}, frame {held['frames']}")


if __name__ == "__main__":
    main()
