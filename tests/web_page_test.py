#!/usr/bin/python3
"""web_page_test.py SITE NATIVE [--mute] — the web page as a person meets it, in headless Chromium.

Serves the web build's site SITE (scripts/web.sh --out SITE) on 127.0.0.1 and drives Debian's chromium
through chromium-driver and python3-selenium.  Checks the start screen; the DOS console after Space,
drawn while the textures are generated; after 40 s of the show the music at order 8 or later and at
least 57 new frames a second over the last 10 s; the canvas, read back as the first portrait is drawn,
dot for dot the frame that the site's node recorder (kradulf6-record.js) makes at that moment; a
screenshot of the canvas at 4:3, on black, in the colours of the frames shown while it was taken, dot
for dot with no blur; Escape ending it with "dork!" on a line of its own; and the console text the same
as the native program's (NATIVE, run as a one-frame recording).  With sound (WebAudio, autoplay
allowed) the stream must never run dry; with --mute the page is loaded with ?mute and plays muted.

Exits 77 (skipped) when the site, chromium, chromium-driver, selenium or node is missing.
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from web_browser import browser, check, need_browser, serve, skip, status, wait_for



def console_text(driver):
    return driver.execute_script("return document.getElementById('console').textContent")


def native_console(native):
    with tempfile.TemporaryDirectory(prefix="kradulf6-native-") as directory:
        try:
            run = subprocess.run([native, "--record", directory, "--seconds", "0.02"], capture_output=True, check=True,
                                 timeout=60)
        except subprocess.TimeoutExpired:
            check(False, "the native program's one-frame recording ended within 60 s")
    # The DOS console ends its lines with "\n\r"; the page's console shows lines.
    return run.stdout.decode("utf-8").replace("\r", "")


# The first portrait (order 8, rows 8 and 9) is the same in every frame of both rows: the frame that
# shows it in the page is the recorder's frame of that moment, whatever the page's frame rate.
PORTRAIT_ORDER = 8
PORTRAIT_ROWS = (8, 9)
CANVAS_WIDTH, CANVAS_HEIGHT = 720, 100

# Wraps the page's frame(): once a frame drawn from a position of the portrait's rows is on the
# canvas, the canvas is read back (RGBA bytes, base64) into window.portraitCanvas.  A frame shows what
# the music's position said when the frame before it was done, so it is taken when both that frame's
# position and the one before it are in the rows.
CATCH_PORTRAIT = """
const [first, last] = arguments;
const page = window.Module.page;
const frame = page.frame;
const canvas = document.getElementById('screen');
let before = -1;
window.portraitCanvas = null;
page.frame = (...args) => {
  frame.apply(page, args);
  const position = args[2];
  if (window.portraitCanvas === null && before >= first && position <= last) {
    const dots = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < dots.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, dots.subarray(i, i + 0x8000));
    }
    window.portraitCanvas = {width: canvas.width, height: canvas.height, rgba: btoa(text)};
  }
  before = position;
};
"""


def recorded_portrait(site):
    """The portrait as the site's node recorder draws it, as the canvas holds it: RGB bytes of 720 x 100,
    a cell's 9 dots its left pixel 4 times and its right pixel 5 times."""
    from PIL import Image

    recorder = os.path.abspath(os.path.join(site, "kradulf6-record.js"))
    with tempfile.TemporaryDirectory(prefix="kradulf6-portrait-") as directory:
        try:
            subprocess.run(["node", recorder, "--record", "out", "--fps", "20", "--seconds", "27"], cwd=directory,
                           capture_output=True, check=True, timeout=120)
        except subprocess.TimeoutExpired:
            check(False, "the node recorder's 27 s ended within 120 s")
        with open(os.path.join(directory, "out", "frames.tsv")) as log:
            rows = [line.split("\t") for line in log.read().splitlines()[1:]]
        frames = [int(r[0]) for r in rows if int(r[2]) == PORTRAIT_ORDER and int(r[3]) in PORTRAIT_ROWS]
        pictures = {Image.open(os.path.join(directory, "out", f"frame-{n:05d}.png")).convert("RGB").tobytes()
                    for n in frames}
    check(len(frames) >= 2 and len(pictures) == 1,
          f"the recorder's frames {frames} at order {PORTRAIT_ORDER} rows {PORTRAIT_ROWS} are one picture")
    picture = pictures.pop()
    dots = bytearray()
    for y in range(CANVAS_HEIGHT):
        for cell in range(CANVAS_WIDTH // 9):
            left = 3 * (y * 160 + cell * 2)
            dots += picture[left:left + 3] * 4 + picture[left + 3:left + 6] * 5
    return bytes(dots)


def check_canvas(driver, expected):
    """The canvas read back at the portrait, dot for dot the recorder's frame."""
    caught = driver.execute_script("return window.portraitCanvas")
    check(caught is not None, f"a frame of order {PORTRAIT_ORDER} rows {PORTRAIT_ROWS} was drawn")
    check((caught["width"], caught["height"]) == (CANVAS_WIDTH, CANVAS_HEIGHT),
          f"the canvas is {CANVAS_WIDTH} x {CANVAS_HEIGHT} dots ({caught['width']} x {caught['height']})")
    rgba = base64.b64decode(caught["rgba"])
    rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
    wrong = [i // 3 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[i:i + 3]]
    where = sorted({(i % CANVAS_WIDTH, i // CANVAS_WIDTH) for i in wrong})
    rows = sorted({y for _, y in where})
    columns = sorted({x for x, _ in where})
    check(not wrong, f"the canvas at the portrait is the recorder's frame dot for dot ({len(wrong)} dots differ"
          + (f", in rows {rows[0]}..{rows[-1]} and columns {columns[0]}..{columns[-1]})" if wrong else ")"))


def check_screenshot(driver, png_path):
    """The canvas at 4:3, the page around it black, and every dot in a colour of a frame shown."""
    from PIL import Image

    rect = driver.execute_script(
        "const r = document.getElementById('screen').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height, window.innerWidth, window.innerHeight, devicePixelRatio];")
    left, top, width, height, inner_width, inner_height, ratio = rect
    check(abs(width * 3 - height * 4) <= 4 and (abs(width - inner_width) <= 1 or abs(height - inner_height) <= 1),
          f"the canvas is the largest 4:3 rectangle in the window ({width} x {height} in {inner_width} x {inner_height})")
    before = status(driver)["frames"]
    driver.save_screenshot(png_path)
    after = status(driver)["frames"]
    shown = driver.execute_script("return window.kradulf6.frameColours(arguments[0], arguments[1])", before - 1, after)
    image = Image.open(png_path).convert("RGB")
    scale_x, scale_y = image.width / inner_width, image.height / inner_height
    box = (round(left * scale_x), round(top * scale_y), round((left + width) * scale_x), round((top + height) * scale_y))
    inside = image.crop(box)
    colours = {(r << 16) | (g << 8) | b for (_, (r, g, b)) in inside.getcolors(maxcolors=1 << 20)}
    frames_with_all = [c["frame"] for c in shown if colours <= set(c["colours"])]
    check(len(colours) >= 2, f"the screenshot shows a picture ({len(colours)} colours)")
    check(frames_with_all,
          f"every dot of the screenshot is in the DAC's colours of one frame shown while it was taken "
          f"(frames {before - 1}..{after}: {sorted(colours - set().union(*(set(c['colours']) for c in shown)))[:8]} are not)")
    # Around the picture the page is black.
    outside = [(x, y) for x in (0, image.width - 1) for y in (0, image.height // 2, image.height - 1)
               if not (box[0] <= x < box[2] and box[1] <= y < box[3])]
    outside += [(box[0] - 1, image.height // 2), (box[2], image.height // 2)] if box[0] > 0 else \
               [(image.width // 2, box[1] - 1), (image.width // 2, box[3])] if box[1] > 0 else []
    check(all(image.getpixel(p) == (0, 0, 0) for p in outside if 0 <= p[0] < image.width and 0 <= p[1] < image.height),
          "the page around the picture is black")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("--mute", action="store_true")
    args = parser.parse_args()

    webdriver, Service = need_browser(args.site)
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    if not shutil.which("node"):
        skip("node is missing (scripts/setup.sh --web installs it)")
    try:
        import PIL  # noqa: F401
    except ImportError as error:
        skip(f"{error.name} is missing for {sys.executable} (scripts/setup.sh --web installs python3-pil)")

    expected_console = native_console(args.native)
    expected_portrait = recorded_portrait(args.site)
    server = serve(args.site)
    driver, profile = browser(webdriver, Service)
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/" + ("?mute" if args.mute else "")
        driver.get(url)
        # Every repaint of the console while the page starts, with its time, to show that the marks come as
        # they are made.
        driver.execute_script(
            "window.consoleSeen = [];"
            "new MutationObserver(() => window.consoleSeen.push("
            "[performance.now(), document.getElementById('console').textContent]))"
            ".observe(document.getElementById('console'), {childList: true, characterData: true, subtree: true});")
        driver.execute_script(CATCH_PORTRAIT, (PORTRAIT_ORDER << 8) + PORTRAIT_ROWS[0],
                              (PORTRAIT_ORDER << 8) + PORTRAIT_ROWS[-1])

        start_screen = driver.find_element(By.ID, "begin")
        wait_for(driver, lambda s: s["ready"], 10, "the program loads")
        check(status(driver)["phase"] == "start" and start_screen.is_displayed()
              and start_screen.text == "click, or press Space, to start", "the start screen asks for a click or Space")
        time.sleep(1)
        check(status(driver)["phase"] == "start", "the page waits on the start screen")

        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.SPACE)
        shown_at = time.monotonic()
        wait_for(driver, lambda s: s["phase"] in ("console", "show"), 5, "Space starts the page")
        wait_for(driver, lambda s: s["phase"] == "show", 10, "the show begins")
        seen = driver.execute_script("return window.consoleSeen")
        credit = expected_console.split("\n")[0]
        check(seen and all(t.startswith(credit) for _, t in seen), f"the console shows the credit line first: {credit!r}")
        # The page takes the thread back for a repaint every 33 ms of start-up: a fast machine may make every
        # mark within two of them, a slow one shows many; either way a start-up longer than a slice shows marks
        # part way, and the counts never go back.
        marks = [t.count("\u2219") + t.count("\u25a0") for _, t in seen]
        span = seen[-1][0] - seen[0][0] if seen else 0
        part_way = [m for m in marks if 0 < m < 197]
        check(marks == sorted(marks) and (span < 66 or part_way),
              f"the progress marks are drawn as they come (console repainted with {sorted(set(marks))} marks"
              f" over {span:.0f} ms)")
        if not args.mute:
            check(driver.execute_script("return window.kradulf6.sound().playing"), "the soundtrack plays on WebAudio")

        time.sleep(max(0.0, shown_at + 30 - time.monotonic()))
        at30 = status(driver)
        time.sleep(10)
        at40 = status(driver)
        check(at40["phase"] == "show" and at40["order"] >= 8, f"after 40 s the show is at order 8 or later ({at40})")
        rate = (at40["frames"] - at30["frames"]) / 10
        check(rate >= 57, f"at least 57 frames a second over the last 10 s ({rate:.1f})")
        if not args.mute:
            check(driver.execute_script("return window.kradulf6.sound().underruns") == 0,
                  "the sound's stream never ran dry")

        check_canvas(driver, expected_portrait)
        with tempfile.TemporaryDirectory(prefix="kradulf6-shot-") as shots:
            check_screenshot(driver, os.path.join(shots, "page.png"))

        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        wait_for(driver, lambda s: s["phase"] == "ended", 5, "Escape ends the show")
        text = console_text(driver)
        check(driver.find_element(By.ID, "console").is_displayed() and text.rstrip("\n").split("\n")[-1] == "dork!",
              "the console comes back with \"dork!\" on a line of its own")
        check(text == expected_console, "the console says what the native program says")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
