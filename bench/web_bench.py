#!/usr/bin/python3
"""web_bench.py [SITE] [--seconds S] [--throttle N] [--seek T] — how fast the web page plays, in headless Chromium.

Serves the site that scripts/web.sh made (default build-web/) on 127.0.0.1, opens it in Debian's chromium
as the page tests do (tests/web_page_test.py: chromium-driver, python3-selenium, sound allowed without a
click), presses a key once the page has loaded, as a person would, and prints:
  - the time from the page's request until its program is compiled and ready, from the key to the
    first frame of the show (the first title), and the longest the start-up kept the browser's thread
    before giving it back;
  - over S seconds of the scenes (default 60, from music order 8 on): the frames shown a second, against
    the animation frames the browser offered in that time, and how many of those came without a new
    frame (dropped);
  - the program's time for each frame (from the animation frame that gives it the thread back to the
    frame made): median, 99th percentile and the longest;
  - the sound stream's underruns;
  - the bytes the page loaded, uncompressed: every file the browser fetched, as it reports them, and the
    site's files on disk (the page, its script and style, the audio worklet, kradulf6.js, kradulf6.wasm).
With --throttle N Chromium runs the page's thread N times slower (its DevTools CPU throttling; 6 is its
low-end phone).  With --seek T the page jumps to T seconds of show once the show has begun
(kradulf6.seek), and the S seconds are measured from there: how it plays on after a seek.  Run it by hand (the README gives the figures); it takes about S + 40 seconds.
"""

import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web_browser import await_status, browser, serve, status  # noqa: E402  the page tests' server and browser

# The files a browser loads for the page (the node recorder beside them is not one of them).
PAGE_FILES = ("index.html", "page.css", "page.js", "audio-worklet.js", "service-worker.js", "manifest.webmanifest",
              "kradulf6-48.png", "kradulf6-96.png", "kradulf6-192.png", "kradulf6.js", "kradulf6.wasm")
SCENES_ORDER = 8  # the titles end as order 8 begins


def wait_for(driver, predicate, seconds, what):
    s = await_status(driver, predicate, seconds, poll=0.02)
    if s is None:
        sys.exit(f"web_bench: {what} did not happen within {seconds} s (status {status(driver)})")
    return s


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default="build-web")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--throttle", type=float, default=1)
    parser.add_argument("--seek", type=float, default=None)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.site, "kradulf6.wasm")):
        sys.exit(f"web_bench: no web build in {args.site} (scripts/web.sh --out {args.site} makes it)")

    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    server = serve(args.site)
    driver, profile = browser(webdriver, Service)
    try:
        if args.throttle != 1:
            driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": args.throttle})
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/")
        # Loaded: the program compiled, the start screen up.
        wait_for(driver, lambda s: s["ready"], 30, "the program's load")
        ready = driver.execute_script("return window.kradulf6.timing().ready")
        driver.find_element(By.TAG_NAME, "body").send_keys(Keys.SPACE)
        wait_for(driver, lambda s: s["phase"] == "show" and s["frames"] > 0, 30, "the show's first frame")
        first = driver.execute_script("return window.kradulf6.timing().startToFirstFrame")
        hold = driver.execute_script("return window.kradulf6.timing().startUpHold")

        if args.seek is None:
            wait_for(driver, lambda s: s["order"] >= SCENES_ORDER, 60, f"music order {SCENES_ORDER}")
        else:
            driver.execute_script("window.kradulf6.seek(arguments[0])", f"{args.seek:g}")
            wait_for(driver, lambda s: s["time"] >= args.seek, 30, f"the show at {args.seek:g} s")
        # The animation frames the browser offers from here on, and those that came with no new frame of
        # the program's since the one before.
        timed = driver.execute_script(
            "const bench = window.bench = {offered: 0, missed: 0, last: window.kradulf6.status().frames, running: true};"
            "const tick = () => { if (!bench.running) { return; } bench.offered += 1;"
            " const frames = window.kradulf6.status().frames; if (frames === bench.last) { bench.missed += 1; }"
            " bench.last = frames; requestAnimationFrame(tick); };"
            "requestAnimationFrame(tick); return window.kradulf6.timing().frames;")
        before = status(driver)
        start = time.monotonic()
        time.sleep(args.seconds)
        after = status(driver)
        elapsed = time.monotonic() - start
        offered, missed = driver.execute_script(
            "window.bench.running = false; return [window.bench.offered, window.bench.missed]")
        timing = driver.execute_script("return window.kradulf6.timing(arguments[0])", timed)
        sound = driver.execute_script("return window.kradulf6.sound()")
        loaded = driver.execute_script(
            "const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));"
            "return all.map(e => [e.name, e.decodedBodySize]);")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    shown = after["frames"] - before["frames"]
    work = timing["work"]
    print(f"the page loaded and its program compiled {ready:.0f} ms after its request")
    print(f"start (a key) to the first title frame: {first:.0f} ms; the longest the start-up kept the browser's "
          f"thread: {hold:.0f} ms")
    print(f"scenes: {elapsed:.1f} s from order {before['order']} row {before['row']} to order {after['order']} "
          f"row {after['row']}")
    print(f"  frames shown: {shown} = {shown / elapsed:.2f} a second; animation frames offered: {offered} = "
          f"{offered / elapsed:.2f} a second; offered without a new frame: {missed}")
    print(f"  program's time a frame: median {statistics.median(work):.2f} ms, 99th percentile "
          f"{percentile(work, 0.99):.2f} ms, longest {max(work):.2f} ms ({len(work)} frames)")
    print(f"  sound: {'WebAudio' if sound['playing'] else 'silent'}, underruns {sound['underruns']}")
    fetched = sum(size for _, size in loaded)
    on_disk = sum(os.path.getsize(os.path.join(args.site, name)) for name in PAGE_FILES)
    print(f"bytes loaded, uncompressed: {fetched} as the browser reports them ({len(loaded)} files: "
          f"{', '.join(os.path.basename(name.split('?')[0]) or 'index.html' for name, _ in loaded)}); "
          f"the page's {len(PAGE_FILES)} files on disk: {on_disk}")


if __name__ == "__main__":
    main()
