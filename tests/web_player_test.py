#!/usr/bin/python3
"""web_player_test.py SITE NATIVE CHECK [--shots DIR] — the web page as a player, in headless Chromium.

CHECK is one of:
  ways      the sound comes from http://localhost and https:// (an AudioWorklet), from plain http:// on a
            name that is not this machine's (not a secure context: a ScriptProcessor), and where the
            browser has no Web Audio at all the show plays silent with a note that says so
  blocked   with sound refused until a click (?autostart), the show plays on its own clock with a "sound
            off" control, and a click on it brings the sound in step
  keys      the start screen leaves the browser its keys; Space and K pause and play, M mutes, F is full
            screen, a hidden tab pauses and comes back with no underrun, "]" ends the show and "play
            again" starts it again
  loading   a slow connection shows the bytes loaded with the start control off; a missing program, one
            that does not compile and a connection that stops each say so on the page
  layout    the controls shown on the mouse's movement and hidden after it; on a phone upright they lie
            below the picture, targets of 44 CSS px and text of 14 CSS px; on its side a tap shows them
  offline   a second visit with the server gone loads and plays from the service worker's files, and a
            new version of the page replaces the old on the next visit
  exact     the sound the page hands to the browser is the native recorder's audio.wav for its first
            150 s, byte for byte, and the page's JavaScript heap and WebAssembly memory stay flat as the
            show goes on (its clock run 8 times as fast, sound blocked, so that it takes a few seconds)
--shots DIR keeps the screenshots (start, loading, controls shown and hidden, phone upright, the end).

Exits 77 (skipped) when the site, chromium, chromium-driver or selenium is missing.
"""

import argparse
import functools
import hashlib
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import wave

from web_browser import QuietHandler, await_status, browser, serve, status

SKIP = 77
RATE = 44100


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def check(condition, what):
    if not condition:
        print(f"FAILED: {what}")
        sys.exit(1)
    print(f"ok: {what}")


def wait_for(driver, predicate, seconds, what):
    s = await_status(driver, predicate, seconds)
    if s is None:
        check(False, f"{what} within {seconds} s (status now {status(driver)})")
    return s


def script(driver, code, *arguments):
    return driver.execute_script(code, *arguments)


class Page:
    """A browser on the site, quit and removed at the end."""

    def __init__(self, selenium, **options):
        self.driver, self.profile = browser(selenium.webdriver, selenium.Service, **options)

    def __enter__(self):
        return self.driver

    def __exit__(self, *exc):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


def shot(driver, shots, name):
    if shots:
        driver.save_screenshot(os.path.join(shots, f"{name}.png"))


def before_load(driver, code):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": code})


def press(driver, keys):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(driver).send_keys(keys).perform()


def start_show(driver, url):
    driver.get(url)
    wait_for(driver, lambda s: s["ready"], 15, "the program loads")
    press(driver, " ")
    return wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 0.5, 20, "the show plays")


def time_runs(driver, seconds=2.0):
    before = status(driver)["time"]
    time.sleep(seconds)
    return status(driver)["time"] - before


def rect(driver, element_id):
    return script(driver, "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                  "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};",
                  element_id)


def shown(driver, element_id):
    return script(driver, "return document.getElementById(arguments[0])"
                  ".checkVisibility({checkOpacity: true, checkVisibilityCSS: true});", element_id)


# --- ways: where the page is put -----------------------------------------------------------------------

def https_server(site, directory):
    """SITE over https on 127.0.0.1 with a certificate made here (the browser told to take it)."""
    key, cert = os.path.join(directory, "key.pem"), os.path.join(directory, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=localhost"], check=True, capture_output=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def check_ways(site, native, selenium, shots):
    with tempfile.TemporaryDirectory(prefix="kradulf6-tls-") as directory:
        plain = serve(site)
        secure = https_server(site, directory) if shutil.which("openssl") else None
        port, tls_port = plain.server_address[1], secure.server_address[1] if secure else 0
        cases = [
            # (what, url, browser arguments, script before the page, the way, a secure context)
            ("http://localhost", f"http://localhost:{port}/", (), None, "worklet", True),
            ("plain http:// on another name", f"http://kradulf6.test:{port}/",
             ("--host-resolver-rules=MAP kradulf6.test 127.0.0.1",), None, "script-processor", False),
            ("a browser without Web Audio", f"http://127.0.0.1:{port}/", (),
             "delete window.AudioContext; delete window.webkitAudioContext;", "none", True),
        ]
        if secure:
            cases.append(("https://", f"https://localhost:{tls_port}/", ("--ignore-certificate-errors",), None,
                          "worklet", True))
        else:
            print("note: no openssl, https:// not tried")
        try:
            for what, url, arguments, code, way, secure_context in cases:
                with Page(selenium, arguments=arguments) as driver:
                    if code:
                        before_load(driver, code)
                    start_show(driver, url)
                    sound = script(driver, "return window.kradulf6.sound()")
                    check(script(driver, "return window.isSecureContext") == secure_context and sound["way"] == way,
                          f"{what}: the sound's way is {way} ({sound})")
                    ran = time_runs(driver)
                    check(1.8 <= ran <= 2.3, f"{what}: the show plays on, 2 s in 2 s ({ran:.2f} s)")
                    sound = script(driver, "return window.kradulf6.sound()")
                    if way == "none":
                        check(shown(driver, "note") and script(driver, "return document.getElementById('note').textContent")
                              .startswith("no sound: "), f"{what}: the page says why there is no sound")
                    else:
                        check(sound["playing"] and sound["underruns"] == 0 and status(driver)["soundOn"],
                              f"{what}: the sound plays and never ran dry ({sound})")
        finally:
            plain.shutdown()
            if secure:
                secure.shutdown()


# --- blocked: sound refused until a click --------------------------------------------------------------

def check_blocked(site, native, selenium, shots):
    server = serve(site)
    try:
        with Page(selenium, autoplay=False) as driver:
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/?autostart")
            wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 1, 20, "?autostart plays the show")
            s = status(driver)
            check(not s["soundOn"] and shown(driver, "sound-off") and
                  driver.find_element("id", "sound-off").text == "sound off — click for sound",
                  "with sound refused, the show plays and says \"sound off — click for sound\"")
            ran = time_runs(driver)
            check(1.8 <= ran <= 2.3, f"the show's clock runs without the sound ({ran:.2f} s in 2 s)")
            before = status(driver)["time"]
            clicked = time.monotonic()
            driver.find_element("id", "sound-off").click()
            wait_for(driver, lambda s: s["soundOn"], 5, "a click brings the sound")
            time.sleep(1.5)
            after, elapsed = status(driver)["time"], time.monotonic() - clicked
            sound = script(driver, "return window.kradulf6.sound()")
            check(abs((after - before) - elapsed) < 0.35 and sound["underruns"] == 0 and not shown(driver, "sound-off"),
                  f"the sound comes in step: the clock went on {after - before:.2f} s in {elapsed:.2f} s, "
                  f"underruns {sound['underruns']}")
    finally:
        server.shutdown()


# --- keys ------------------------------------------------------------------------------------------------

def check_keys(site, native, selenium, shots):
    from selenium.webdriver.common.keys import Keys
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        with Page(selenium) as driver:
            # The times the page asks for the screen to stay on.
            before_load(driver, "window.wakeAsked = 0; if (navigator.wakeLock) { const ask = "
                        "navigator.wakeLock.request.bind(navigator.wakeLock); navigator.wakeLock.request = "
                        "(kind) => { window.wakeAsked += 1; return ask(kind); }; }")
            driver.get(url)
            wait_for(driver, lambda s: s["ready"], 15, "the program loads")
            shot(driver, shots, "start")
            # What the page left to the browser: the keys whose default it did not prevent.
            record = ("window.keysLeft = []; window.addEventListener('keydown', (e) => "
                      "{ if (!e.defaultPrevented) { window.keysLeft.push(e.code); } });")
            script(driver, record)
            others = (("Tab", Keys.TAB, "Tab"), ("Shift", Keys.SHIFT, "ShiftLeft"), ("a letter", "x", "KeyX"),
                      ("Escape", Keys.ESCAPE, "Escape"))
            for name, key, code in others:
                press(driver, key)
                time.sleep(0.3)
                check(status(driver)["phase"] == "start" and code in script(driver, "return window.keysLeft"),
                      f"on the start screen {name} is the browser's: no start")
            start_show(driver, url)
            check(script(driver, "return window.wakeAsked") >= 1, "the show asks for the screen to stay on")
            script(driver, record)
            for name, key, code in others[:3]:
                press(driver, key)
                check(code in script(driver, "return window.keysLeft"), f"in the show {name} is the browser's")
            # The controls' buttons, shown by the mouse.
            from selenium.webdriver.common.action_chains import ActionChains
            for button, what, holds in (("play", "the pause button pauses", lambda s, snd: s["paused"]),
                                        ("play", "the play button plays on", lambda s, snd: not s["paused"]),
                                        ("mute", "the mute button mutes", lambda s, snd: snd["muted"]),
                                        ("mute", "the mute button unmutes", lambda s, snd: not snd["muted"])):
                ActionChains(driver).move_to_element(driver.find_element("id", button)).click().perform()
                time.sleep(0.3)
                check(holds(status(driver), script(driver, "return window.kradulf6.sound()")), what)
            cases = [
                # (key, what it does, status or sound it leaves)
                (" ", "Space pauses", lambda s, snd: s["paused"]),
                ("k", "K plays on", lambda s, snd: not s["paused"]),
                ("k", "K pauses", lambda s, snd: s["paused"]),
                (" ", "Space plays on", lambda s, snd: not s["paused"]),
                ("m", "M mutes", lambda s, snd: snd["muted"] and not s["soundOn"]),
                ("m", "M unmutes", lambda s, snd: not snd["muted"] and s["soundOn"]),
                ("f", "F is full screen", lambda s, snd: script(driver, "return document.fullscreenElement !== null")),
                ("f", "F leaves full screen", lambda s, snd: script(driver, "return document.fullscreenElement === null")),
            ]
            for key, what, holds in cases:
                press(driver, key)
                time.sleep(0.4)
                check(holds(status(driver), script(driver, "return window.kradulf6.sound()")), what)
                if status(driver)["paused"]:
                    stood = time_runs(driver, 1.0)
                    frames = status(driver)["frames"]
                    time.sleep(0.5)
                    check(stood == 0 and status(driver)["frames"] == frames,
                          f"{what}: the picture and the clock stand ({stood} s)")
            check(script(driver, "return window.wakeAsked") >= 2, "playing on after a pause asks again")
            # A hidden tab: the show pauses and comes back where it was, the sound not run dry.
            before = status(driver)["time"]
            show_tab = driver.current_window_handle
            driver.switch_to.new_window("tab")
            time.sleep(2)
            driver.close()
            driver.switch_to.window(show_tab)
            time.sleep(0.5)
            back = status(driver)
            sound = script(driver, "return window.kradulf6.sound()")
            check(not back["paused"] and back["time"] - before < 1.2 and sound["underruns"] == 0,
                  f"a hidden tab pauses and comes back in step ({back['time'] - before:.2f} s of show over 2.5 s away,"
                  f" underruns {sound['underruns']})")
            check(1.8 <= time_runs(driver) <= 2.3, "back in view the show plays on")
            press(driver, "]")
            wait_for(driver, lambda s: s["phase"] == "ended", 5, "\"]\" ends the show")
            check(shown(driver, "again") and driver.find_element("id", "again").text == "play again",
                  "after \"dork!\" the page offers \"play again\"")
            shot(driver, shots, "end")
            driver.find_element("id", "again").click()
            wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 0.5, 20, "\"play again\" plays the show")
            press(driver, Keys.ESCAPE)
            wait_for(driver, lambda s: s["phase"] == "ended", 5, "Escape ends the show")
    finally:
        server.shutdown()


# --- loading ---------------------------------------------------------------------------------------------

class StallingHandler(QuietHandler):
    """Sends the program's first bytes, then nothing for longer than the page waits."""

    def do_GET(self):
        if not self.path.startswith("/kradulf6.wasm"):
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Type", "application/wasm")
        self.send_header("Content-Length", "1200000")
        self.end_headers()
        self.wfile.write(b"\0asm\1\0\0\0")
        self.wfile.flush()
        time.sleep(40)


class SlowHandler(QuietHandler):
    """Sends the program 64 KiB at a time, 6 times a second: a slow connection."""

    def do_GET(self):
        if not self.path.startswith("/kradulf6.wasm"):
            return super().do_GET()
        with open(os.path.join(self.directory, "kradulf6.wasm"), "rb") as f:
            program = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/wasm")
        self.send_header("Content-Length", str(len(program)))
        self.end_headers()
        for at in range(0, len(program), 65536):
            self.wfile.write(program[at:at + 65536])
            self.wfile.flush()
            time.sleep(1 / 6)


def serve_with(directory, handler, port=0):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=directory))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def check_loading(site, native, selenium, shots):
    server = serve_with(site, SlowHandler)
    try:
        with Page(selenium) as driver:
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/")
            seen = []
            deadline = time.monotonic() + 20
            while not status(driver)["ready"] and time.monotonic() < deadline:
                seen.append(script(driver, "const b = document.getElementById('begin');"
                                   "return [document.getElementById('loading').value, b.disabled]"))
                if len(seen) == 4:
                    shot(driver, shots, "loading")
                time.sleep(0.2)
            part_way = [value for value, disabled in seen if 0 < value < 1 and disabled]
            check(len(part_way) >= 3 and [v for v, _ in seen] == sorted(v for v, _ in seen),
                  f"the bar shows the bytes loaded, growing, with the start control off ({len(part_way)} readings part way)")
            check(status(driver)["ready"] and driver.find_element("id", "begin").is_enabled(),
                  "once loaded the start control is on")
    finally:
        server.shutdown()
    with tempfile.TemporaryDirectory(prefix="kradulf6-broken-") as broken:
        for name in os.listdir(site):
            if not name.endswith(".wasm"):
                shutil.copy(os.path.join(site, name), broken)
        cases = [
            # (what, the wasm file's bytes or None, the handler, the message's start, seconds)
            ("the program missing", None, QuietHandler, "the program (kradulf6.wasm) could not be loaded: 404", 10),
            ("a program that does not compile", b"\0asm\1\0\0\0garbage", QuietHandler,
             "the program could not be compiled by this browser", 10),
            ("a connection that stops", None, StallingHandler, "nothing of the program has arrived for 30 s", 40),
        ]
        for what, wasm, handler, message, seconds in cases:
            path = os.path.join(broken, "kradulf6.wasm")
            if os.path.exists(path):
                os.remove(path)
            if wasm is not None:
                with open(path, "wb") as f:
                    f.write(wasm)
            server = serve_with(broken, handler)
            try:
                with Page(selenium) as driver:
                    driver.get(f"http://127.0.0.1:{server.server_address[1]}/")
                    wait_for(driver, lambda s: s["phase"] == "failed", seconds, f"{what}: the page fails")
                    text = driver.find_element("id", "message").text
                    check(shown(driver, "message") and text.startswith(message) and not shown(driver, "begin"),
                          f"{what}: the page says {text!r}")
            finally:
                server.shutdown()


# --- layout ----------------------------------------------------------------------------------------------

def check_layout(site, native, selenium, shots):
    from selenium.webdriver.common.action_chains import ActionChains
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        with Page(selenium) as driver:
            start_show(driver, url)
            # So that the picture with the controls hidden is the title's letters, at 7.5 s.
            wait_for(driver, lambda s: s["time"] > 4.3, 20, "the show plays on")
            ActionChains(driver).move_by_offset(300, 300).perform()
            time.sleep(0.5)
            check(shown(driver, "controls"), "the mouse's movement shows the controls")
            shot(driver, shots, "controls-shown")
            time.sleep(3.2)
            check(not shown(driver, "controls"), "2.5 s without it hides them")
            shot(driver, shots, "controls-hidden")
        phone_targets = ("play", "mute", "volume", "fullscreen")
        for what, width, height, below in (("a phone upright", 390, 844, True), ("a phone on its side", 844, 390, False)):
            with Page(selenium) as driver:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
                driver.get(url)
                wait_for(driver, lambda s: s["ready"], 15, "the program loads")
                begin = rect(driver, "begin")
                size = script(driver, "return parseFloat(getComputedStyle(document.getElementById('begin')).fontSize)")
                check(begin["height"] >= 44 and size >= 14,
                      f"{what}: the start control is {begin['height']:.0f} px high, its text {size:.0f} px")
                driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                    "type": "touchStart", "touchPoints": [{"x": begin["left"] + 5, "y": begin["top"] + 5}]})
                driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                wait_for(driver, lambda s: s["phase"] in ("console", "show"), 5, f"{what}: a tap starts the page")
                console = script(driver, "return parseFloat(getComputedStyle(document.getElementById('console')).fontSize)")
                check(console >= 14, f"{what}: the console's text is {console:.0f} px")
                # At 7.5 s the title's letters are up: a picture to look at in the screenshot.
                wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 7.5, 30, "the show plays")
                picture = rect(driver, "screen")
                bar = rect(driver, "controls")
                if below:
                    check(shown(driver, "controls") and bar["top"] >= picture["bottom"] - 1 and bar["bottom"] <= height,
                          f"{what}: the controls stay below the picture ({bar} under {picture})")
                    shot(driver, shots, "phone-upright")
                else:
                    check(not shown(driver, "controls"), f"{what}: the controls are not over the picture unasked")
                    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                        "type": "touchStart", "touchPoints": [{"x": width / 2, "y": height / 2}]})
                    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                    time.sleep(0.5)
                    check(shown(driver, "controls"), f"{what}: a tap shows the controls")
                    shot(driver, shots, "phone-side")
                for target in phone_targets:
                    r = rect(driver, target)
                    check(r["width"] >= 44 and r["height"] >= 44, f"{what}: {target} is {r['width']:.0f} x {r['height']:.0f} px")
                time_size = script(driver, "return parseFloat(getComputedStyle(document.getElementById('time')).fontSize)")
                check(time_size >= 14, f"{what}: the time's text is {time_size:.0f} px")
    finally:
        server.shutdown()


# --- offline ---------------------------------------------------------------------------------------------

def check_offline(site, native, selenium, shots):
    with tempfile.TemporaryDirectory(prefix="kradulf6-site-") as copy:
        shutil.copytree(site, copy, dirs_exist_ok=True)
        server = serve(copy)
        port = server.server_address[1]
        url = f"http://127.0.0.1:{port}/"
        with Page(selenium) as driver:
            driver.get(url)
            wait_for(driver, lambda s: s["ready"], 15, "the program loads")
            driver.set_script_timeout(30)
            kept = driver.execute_async_script(
                "const done = arguments[0]; navigator.serviceWorker.ready.then(async () => {"
                " for (let i = 0; i < 100; i += 1) { const keys = await (await caches.open('kradulf6-page')).keys();"
                "  if (keys.length >= 11) { done(keys.length); return; } await new Promise(r => setTimeout(r, 100)); }"
                " done(0); });")
            check(kept >= 11, f"the first visit keeps the page's files ({kept})")
            server.shutdown()
            server.server_close()
            start_show(driver, url)
            check(1.8 <= time_runs(driver) <= 2.3, "with the server gone a second visit loads and plays")
            # A new version on the server: the next visit has it.
            with open(os.path.join(copy, "index.html"), encoding="utf-8") as f:
                page = f.read()
            with open(os.path.join(copy, "index.html"), "w", encoding="utf-8") as f:
                f.write(page.replace("<title>kradulf6</title>", "<title>kradulf6, the next version</title>"))
            server = serve_with(copy, QuietHandler, port)
            try:
                driver.get(url)
                check(driver.title == "kradulf6, the next version", f"the next visit has the new version ({driver.title!r})")
            finally:
                server.shutdown()


# --- exact -----------------------------------------------------------------------------------------------

# Before the page: its clock 8 times as fast, and the stream it hands to the audio thread hashed a second
# at a time from the stream's start.
HANDED_HASHES = """
(() => {
  const realNow = performance.now.bind(performance);
  const origin = realNow();
  performance.now = () => origin + (realNow() - origin) * 8;
  const second = 44100 * 4;
  const handed = window.handed = { bytes: new Uint8Array(second), filled: 0, seconds: 0, hashes: [], on: true };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (word, ...rest) {
    if (handed.on && word && word.start) {
      handed.filled = 0; handed.seconds = 0; handed.hashes = [];
    } else if (handed.on && word && word.samples) {
      let bytes = new Uint8Array(word.samples.buffer, word.samples.byteOffset, word.samples.byteLength);
      while (bytes.length > 0) {
        const n = Math.min(bytes.length, second - handed.filled);
        handed.bytes.set(bytes.subarray(0, n), handed.filled);
        handed.filled += n;
        bytes = bytes.subarray(n);
        if (handed.filled === second) {
          const at = handed.seconds;
          handed.hashes[at] = null;
          crypto.subtle.digest("SHA-256", handed.bytes.slice()).then((d) => {
            handed.hashes[at] = Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join("");
          });
          handed.filled = 0;
          handed.seconds += 1;
        }
      }
    }
    return post.call(this, word, ...rest);
  };
})();
"""


def native_second_hashes(native, seconds):
    with tempfile.TemporaryDirectory(prefix="kradulf6-native-") as directory:
        subprocess.run([native, "--record", directory, "--fps", "5", "--seconds", str(seconds + 1)],
                       capture_output=True, check=True)
        with wave.open(os.path.join(directory, "audio.wav")) as w:
            frames = w.readframes(seconds * RATE)
    return [hashlib.sha256(frames[i * RATE * 4:(i + 1) * RATE * 4]).hexdigest() for i in range(seconds)]


def heap(driver):
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    used = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]
    return used, script(driver, "return window.Module.HEAPU8.length")


def check_exact(site, native, selenium, shots):
    seconds = 150
    expected = native_second_hashes(native, seconds)
    server = serve(site)
    try:
        with Page(selenium, autoplay=False) as driver:
            before_load(driver, HANDED_HASHES)
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/?autostart")
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                hashes = script(driver, "return window.handed.hashes")
                if len(hashes) >= seconds and all(hashes[:seconds]):
                    break
                time.sleep(0.5)
            script(driver, "window.handed.on = false; window.handed.bytes = null;")
            check(len(hashes) >= seconds, f"{seconds} s of the stream handed over in time ({len(hashes)} s)")
            differ = [i for i in range(seconds) if hashes[i] != expected[i]]
            check(not differ, f"the stream handed to the browser is the native recorder's audio.wav for {seconds} s, "
                  f"byte for byte (seconds that differ: {differ[:10]})")
            # The show goes on for minutes more (at 8 times): what the page keeps does not grow.
            time.sleep(2)
            first = heap(driver)
            readings = []
            for _ in range(3):
                time.sleep(15)
                readings.append(heap(driver))
            s = status(driver)
            grown = max(r[0] for r in readings) - first[0]
            check(s["phase"] == "show" and s["time"] > seconds + 200,
                  f"the show played on to {s['time']:.0f} s ({s['frames']} frames)")
            check(grown < 12 * 1024 and all(r[1] == first[1] for r in readings),
                  f"the JavaScript heap stays flat ({first[0]} bytes, then {[r[0] for r in readings]}) and the "
                  f"WebAssembly memory too ({first[1]} bytes, then {[r[1] for r in readings]})")
    finally:
        server.shutdown()


CHECKS = {"ways": check_ways, "blocked": check_blocked, "keys": check_keys, "loading": check_loading,
          "layout": check_layout, "offline": check_offline, "exact": check_exact}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--shots")
    args = parser.parse_args()

    if not os.path.exists(os.path.join(args.site, "index.html")) or \
       not os.path.exists(os.path.join(args.site, "kradulf6.wasm")):
        skip(f"no web build in {args.site} (scripts/web.sh --out {args.site} makes it)")
    for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (scripts/setup.sh --web installs it)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        skip(f"{error.name} is missing for {sys.executable} (scripts/setup.sh --web installs python3-selenium)")
    selenium = argparse.Namespace(webdriver=webdriver, Service=Service)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    CHECKS[args.check](os.path.abspath(args.site), args.native, selenium, args.shots)
    print("passed")


if __name__ == "__main__":
    main()
