"""web_browser.py — the web page in headless Chromium, for its tests (web_page_test.py, web_player_test.py,
web_seek_test.py), its benchmark (bench/web_bench.py) and its picture (scripts/web-screenshot.py): a local
server for the site, Debian's chromium driven through chromium-driver and python3-selenium, the page's
status read, and the tests' checks."""

import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time


# The site's files with WebAssembly's type (which the browser compiles as it streams in), no request log.
class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve(site):
    """Serves the directory SITE on 127.0.0.1 at a free port, on a thread, until server.shutdown()."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(webdriver, Service, width=1280, height=1024, autoplay=True, arguments=()):
    """Headless Chromium in a window of WIDTH x HEIGHT, sound allowed without a click (unless not AUTOPLAY:
    then only after one), with ARGUMENTS besides, in a profile of its own: (driver, profile directory), to
    be quit and removed."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="kradulf6-chromium-")
    policy = "no-user-gesture-required" if autoplay else "document-user-activation-required"
    for argument in ("--headless=new", f"--autoplay-policy={policy}", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-first-run", "--force-color-profile=srgb", f"--window-size={width},{height}",
                     f"--user-data-dir={profile}", *arguments):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(30)
    return driver, profile


def status(driver):
    """The page's window.kradulf6.status(): phase, order, row, frames."""
    return driver.execute_script("return window.kradulf6.status()")


def await_status(driver, predicate, seconds, poll=0.05):
    """The page's status once PREDICATE holds of it, polled every POLL s; None when SECONDS pass first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        s = status(driver)
        if predicate(s):
            return s
        time.sleep(poll)
    return None


# The tests' checks: one line each, "ok: …" or "FAILED: …" and the end of the test (status 1); a test
# that cannot run here ends with SKIP, which ctest counts as skipped.
SKIP = 77


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def need_browser(site):
    """Selenium's (webdriver, Service) for a test of the page on SITE; the test is skipped where there is no
    web build in SITE, no chromium or chromium-driver, or no selenium."""
    if not os.path.exists(os.path.join(site, "index.html")) or \
       not os.path.exists(os.path.join(site, "kradulf6.wasm")):
        skip(f"no web build in {site} (scripts/web.sh --out {site} makes it)")
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (scripts/setup.sh --web installs it)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        skip(f"{error.name} is missing for {sys.executable} (scripts/setup.sh --web installs python3-selenium)")
    return webdriver, Service


def check(condition, what):
    if not condition:
        print(f"FAILED: {what}")
        sys.exit(1)
    print(f"ok: {what}")


def wait_for(driver, predicate, seconds, what):
    """The page's status once PREDICATE holds of it; the test fails when SECONDS pass first."""
    s = await_status(driver, predicate, seconds)
    if s is None:
        check(False, f"{what} within {seconds} s (status now {status(driver)})")
    return s
