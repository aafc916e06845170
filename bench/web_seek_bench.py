#!/usr/bin/python3
"""web_seek_bench.py [SITE] — what a jump to a moment costs in the web page, in headless Chromium, with
sound; the goal is at most 1 s for moments within the first 10 minutes.

Serves the site that scripts/web.sh made (default build-web/) as the page tests do (tests/web_browser.py)
and prints, for a moment every minute up to the tenth:
  - start: the page opened at #t=SECONDS (?autostart): the time from the start to the first frame of the
    show, less the same at #t=0 (the start-up, which both have);
  - jump: kradulf6.seek(SECONDS) while the show plays, from the call until the page's status shows the
    moment's music order (the status is polled every 10 ms);
and the median and the worst of each.  Run it by hand; it takes about a minute.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web_browser import await_status, browser, serve, status  # noqa: E402  the page tests' server and browser

MOMENTS = range(60, 601, 60)


def start_to_first_frame(driver, page, seconds, visit):
    driver.get(f"{page}?autostart&visit={visit}#t={seconds}")
    if await_status(driver, lambda s: s["phase"] == "show" and s["frames"] > 0, 120) is None:
        sys.exit(f"web_seek_bench: the page at #t={seconds} showed no frame (status {status(driver)})")
    return driver.execute_script("return window.kradulf6.timing()")["startToFirstFrame"] / 1000


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    server = serve(site)
    driver, profile = browser(webdriver, Service)
    try:
        page = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        base = start_to_first_frame(driver, page, 0, "base")
        starts = []
        for n, seconds in enumerate(MOMENTS):
            starts.append(start_to_first_frame(driver, page, seconds, n) - base)
            print(f"start at {seconds:3d} s: {starts[-1]:.3f} s")
        # Jumps while the show plays: the loop of orders 12 to 23 comes round again and again, so a moment's
        # order is known from the loop's length; a jump is counted once the status shows that order.
        phases = driver.execute_script("return window.kradulf6.phases()")
        order_seconds = (phases[1]["seconds"] - phases[0]["seconds"]) / 2
        loop_start = phases[6]["seconds"]
        jumps = []
        for seconds in MOMENTS:
            order = 12 + int((seconds - loop_start) / order_seconds) % 12
            begun = time.monotonic()
            driver.execute_script(f"window.kradulf6.seek({seconds})")
            if await_status(driver, lambda s: s["order"] == order, 30, poll=0.01) is None:
                sys.exit(f"web_seek_bench: seek({seconds}) did not reach order {order} (status {status(driver)})")
            jumps.append(time.monotonic() - begun)
            print(f"jump to {seconds:3d} s: {jumps[-1]:.3f} s")
            time.sleep(0.5)
        print(f"start: median {statistics.median(starts):.3f} s, worst {max(starts):.3f} s")
        print(f"jump: median {statistics.median(jumps):.3f} s, worst {max(jumps):.3f} s")
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
