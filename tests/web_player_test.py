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
            150 s, byte for byte, and from the moment after a seek and from a #t link, and the page's JavaScript heap and WebAssembly memory stay flat as the
            show goes on (its clock run 8 times as fast, sound blocked, so that it takes a few seconds)
  seekkeys  the keys that move in the show (arrows, J and L, Page Up and Down, 0 to 9, "," and "."), each
            landing exactly on the frame a seek to its moment shows, paused or playing
  timeline  the nine phases on the timeline where each begins, a click at one or a drag going there, the
            "copy link" control's address (on the clipboard, or shown where the page has none) starting
            the show at that moment, and the timeline on a phone held upright, tapped and dragged
--shots DIR keeps the screenshots (start, loading, controls shown and hidden, phone upright, the end, the
timeline on a desktop, dragged, and on a phone).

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
import tempfile
import threading
import time
import wave

from web_browser import QuietHandler, browser, check, need_browser, serve, status, wait_for

RATE = 44100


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


# --- seekkeys and timeline: moving in the show -----------------------------------------------------------

# The frames a seek lands on (the VGA's refresh, 28322000 / 404100 Hz), and the song's first time through:
# 24 orders of 64 rows, 3 ticks of 750 samples a row, after 2422 samples of silence.
VGA = (283220, 4041)
SILENCE = 2422
ROW = 3 * 750


def frame_moment(n):
    return n * RATE * VGA[1] // VGA[0]


def first_frame_from(sample):
    return -(-sample * VGA[0] // (RATE * VGA[1]))


def landed(sample):
    """The show's sample a seek to SAMPLE shows first: the first frame at or after it."""
    return frame_moment(first_frame_from(max(0, sample)))


def position_at(sample):
    """The music's order and row at a sample of its first time through."""
    rows = max(0, sample - SILENCE) // ROW
    return rows // 64, rows % 64


def phase_table(driver):
    return [dict(p, start=-(-round(p["seconds"] * 1e9) * RATE // 1000000000)) for p in
            script(driver, "return window.kradulf6.phases()")]


def sample_now(driver):
    return round(status(driver)["time"] * RATE)


def check_seekkeys(site, native, selenium, shots):
    from selenium.webdriver.common.keys import Keys
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        with Page(selenium) as driver:
            start_show(driver, url)
            phases = phase_table(driver)
            starts = [p["start"] for p in phases]
            first_pass = round(script(driver, "return window.kradulf6.firstPass()") * RATE)
            check(first_pass == SILENCE + 24 * 64 * ROW, f"the music's first time through is {first_pass / RATE:.3f} s")

            def phase_of(sample):
                return max(k for k, start in enumerate(starts) if start <= sample)

            # Playing: L moves 10 s on and the show plays on from there.
            before = sample_now(driver)
            press(driver, "l")
            s = wait_for(driver, lambda s: before + 10 * RATE <= s["time"] * RATE < before + 11.5 * RATE, 10,
                         "L goes 10 s forward")
            check(abs(s["order"] * 64 + s["row"] - sum(x * y for x, y in zip(position_at(round(s["time"] * RATE)), (64, 1)))) <= 1,
                  f"L: the music is where the show's time says ({s['order']}:{s['row']} at {s['time']:.3f} s)")
            check(1.8 <= time_runs(driver) <= 2.3, "after a move the show plays on, 2 s in 2 s")
            press(driver, "k")
            s = wait_for(driver, lambda s: s["paused"], 5, "K pauses")
            moment = round(s["time"] * RATE)
            cases = [
                # (key, what it does, where it goes from the moment shown: the sample asked for)
                (".", "\".\" steps a frame forward", lambda m: frame_moment(first_frame_from(m + 1))),
                (".", "\".\" steps another frame forward", lambda m: frame_moment(first_frame_from(m + 1))),
                (",", "\",\" steps a frame back", lambda m: frame_moment(first_frame_from(m) - 1)),
                (Keys.ARROW_RIGHT, "→ goes 5 s forward", lambda m: m + 5 * RATE),
                (Keys.ARROW_LEFT, "← goes 5 s back", lambda m: m - 5 * RATE),
                ("j", "J goes 10 s back", lambda m: m - 10 * RATE),
                ("l", "L goes 10 s forward", lambda m: m + 10 * RATE),
                (Keys.PAGE_DOWN, "Page Down goes to the next phase's start", lambda m: starts[phase_of(m) + 1]),
                (Keys.PAGE_DOWN, "Page Down goes to the phase after", lambda m: starts[phase_of(m) + 1]),
                (Keys.PAGE_UP, "Page Up goes to the previous phase's start", lambda m: starts[phase_of(m) - 1]),
                ("7", "7 goes to 70 % of the first time through", lambda m: first_pass * 7 // 10),
                ("3", "3 goes to 30 %", lambda m: first_pass * 3 // 10),
                (Keys.PAGE_UP, "Page Up from within a phase goes to the start of the one before", lambda m: starts[phase_of(m) - 1]),
                ("9", "9 goes to 90 %", lambda m: first_pass * 9 // 10),
                (Keys.PAGE_DOWN, "Page Down in the last phase stays", lambda m: m),
                ("0", "0 goes to the start", lambda m: 0),
                (Keys.ARROW_LEFT, "← at the start stays there", lambda m: 0),
                ("1", "1 goes to 10 %", lambda m: first_pass // 10),
            ]
            for key, what, target in cases:
                expected = landed(target(moment))
                frames = status(driver)["frames"]
                press(driver, key)
                s = wait_for(driver, lambda s: round(s["time"] * RATE) == expected and s["paused"] and
                             (expected == moment or s["frames"] != frames), 15,
                             f"{what} (to {expected / RATE:.6f} s)")
                order, row = position_at(expected)
                check((s["order"], s["row"]) == (order, row),
                      f"{what}: paused at {expected / RATE:.6f} s, exactly, on its frame, at {s['order']}:{s['row']}")
                moment = expected
            hash_now = script(driver, "return location.hash")
            check(hash_now.startswith("#t=") and landed(-(-round(float(hash_now[3:]) * 1e9) * RATE // 1000000000)) == moment,
                  f"the address follows the moves ({hash_now})")
            # Keys that stay the browser's in the show, moves with Shift among them.
            script(driver, "window.keysLeft = []; window.addEventListener('keydown', (e) => "
                           "{ if (!e.defaultPrevented) { window.keysLeft.push(e.code); } });")
            from selenium.webdriver.common.action_chains import ActionChains
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_RIGHT).key_up(Keys.SHIFT).perform()
            press(driver, "x")
            time.sleep(0.5)
            left = script(driver, "return window.keysLeft")
            check("ArrowRight" in left and "KeyX" in left and sample_now(driver) == moment,
                  f"Shift+→ and other letters are the browser's ({left})")
            press(driver, " ")
            check(1.8 <= time_runs(driver) <= 2.3, "Space plays on from the moment gone to")
            press(driver, ".")
            time.sleep(0.5)
            check(not status(driver)["paused"] and 0.3 <= time_runs(driver, 1.0) <= 1.2,
                  "\".\" while playing leaves the show playing")
    finally:
        server.shutdown()


def phase_marks(driver):
    return script(driver, "return [...document.querySelectorAll('#phases .phase')].map((m) => {"
                          "const r = m.getBoundingClientRect(); return {left: r.left, right: r.right, top: r.top,"
                          " bottom: r.bottom, name: m.textContent, size: parseFloat(getComputedStyle(m).fontSize)}; })")


def as_phone(driver, width, height):
    """The page in a phone's screen of WIDTH x HEIGHT CSS pixels, three device pixels each, with touch."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def tap(driver, x, y, to=None):
    """A touch at (x, y), moved to TO before it lifts."""
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    if to:
        for k in range(1, 6):
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [
                {"x": x + (to[0] - x) * k / 5, "y": y + (to[1] - y) * k / 5}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def check_timeline(site, native, selenium, shots):
    from selenium.webdriver.common.action_chains import ActionChains
    server = serve(site)
    port = server.server_address[1]
    url = f"http://127.0.0.1:{port}/"
    try:
        with Page(selenium) as driver:
            # What the page puts on the clipboard, beside putting it there.
            before_load(driver, "window.copied = []; if (navigator.clipboard) { const write = "
                                "navigator.clipboard.writeText.bind(navigator.clipboard); navigator.clipboard.writeText"
                                " = (text) => { window.copied.push(text); return write(text); }; }")
            driver.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            start_show(driver, url)
            phases = phase_table(driver)
            first_pass = round(script(driver, "return window.kradulf6.firstPass()") * RATE)
            marks = phase_marks(driver)
            check([m["name"] for m in marks] == [p["name"] for p in phases],
                  f"the timeline names the nine phases ({[m['name'] for m in marks]})")
            line = rect(driver, "phases")
            at = [(m["left"] - line["left"]) / line["width"] * first_pass for m in marks]
            check(all(abs(a - p["start"]) <= first_pass / line["width"] for a, p in zip(at, phases)),
                  "each phase's mark is where it begins")
            ActionChains(driver).move_to_element(driver.find_element("id", "play")).perform()
            time.sleep(0.3)
            # A click at a phase's mark: that phase's start, exactly.
            for k in (4, 7, 1):
                ActionChains(driver).move_to_element_with_offset(driver.find_element("id", "timeline"),
                                                                 round(marks[k]["left"] + 2 - rect(driver, "timeline")["left"]
                                                                       - rect(driver, "timeline")["width"] / 2), 0).click().perform()
                s = wait_for(driver, lambda s: landed(phases[k]["start"]) <= s["time"] * RATE < landed(phases[k]["start"]) + 1.5 * RATE,
                             10, f"a click at phase {k + 1}'s mark goes to its start")
                check(position_at(round(s["time"] * RATE))[0] == int(phases[k]["position"].split(":")[0]) and
                      script(driver, "return location.hash") == f"#t={phases[k]['seconds']:.9f}".rstrip("0").rstrip("."),
                      f"phase {k + 1} ({phases[k]['name']}): order {s['order']} at {s['time']:.3f} s, the address with it")
            # A drag: the position follows the pointer, the show moves where it is let go.
            timeline = driver.find_element("id", "timeline")
            box = rect(driver, "timeline")
            x_from, x_to = marks[2]["left"] + 30, (marks[6]["left"] + marks[6]["right"]) / 2
            drag = ActionChains(driver).move_to_element_with_offset(timeline, round(x_from - box["left"] - box["width"] / 2), 0)
            drag.click_and_hold().move_by_offset(round((x_to - x_from) / 2), 0).move_by_offset(round((x_to - x_from) / 2), 0).perform()
            time.sleep(0.3)
            shown_time = script(driver, "return document.getElementById('time').textContent")
            dragged = (round(x_from) + 2 * round((x_to - x_from) / 2) - line["left"]) / line["width"] * first_pass
            check(shown_time == f"{int(dragged / RATE) // 60}:{int(dragged / RATE) % 60:02d}",
                  f"while dragged the time shown is the pointer's ({shown_time})")
            shot(driver, shots, "timeline-drag")
            ActionChains(driver).release().perform()
            s = wait_for(driver, lambda s: dragged - 0.3 * RATE <= s["time"] * RATE < dragged + 1.5 * RATE, 10,
                         f"let go, the show goes there ({dragged / RATE:.2f} s)")
            check(position_at(round(s["time"] * RATE))[0] in (12, 13) and (s["order"], s["row"]) != (0, 0),
                  f"the drag went into phase 7 ({s['order']}:{s['row']} at {s['time']:.2f} s)")
            ActionChains(driver).move_by_offset(0, -200).perform()
            time.sleep(0.2)
            shot(driver, shots, "timeline-desktop")
            # The link to this moment: on the clipboard, and opened it starts there.
            press(driver, "k")
            paused = wait_for(driver, lambda s: s["paused"], 5, "K pauses")
            ActionChains(driver).move_to_element(driver.find_element("id", "copy-link")).click().perform()
            time.sleep(0.5)
            copied = script(driver, "return window.copied")
            clipboard = driver.execute_async_script("navigator.clipboard.readText().then(arguments[0], "
                                                    "(e) => arguments[0]('refused: ' + e.message))")
            expected_link = f"{url}#t={int(paused['time'] * 1000) / 1000:.3f}".rstrip("0").rstrip(".")
            check(copied == [expected_link] and clipboard == expected_link and shown(driver, "copied"),
                  f"\"copy link\" puts {expected_link} on the clipboard ({copied}, read back {clipboard!r})")
            link_time = paused["time"]
        with Page(selenium) as driver:
            driver.get(expected_link)
            wait_for(driver, lambda s: s["ready"], 15, "the program loads")
            press(driver, " ")
            s = wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 0, 30, "the link plays")
            check(link_time - 0.001 <= s["time"] < link_time + 1.5,
                  f"the link starts the show at its moment ({s['time']:.3f} s for {link_time:.3f} s)")
        # Plain http:// on another name has no clipboard for the page: the link is shown to be copied.
        other = f"http://kradulf6.test:{port}/"
        with Page(selenium, arguments=("--host-resolver-rules=MAP kradulf6.test 127.0.0.1",)) as driver:
            start_show(driver, other)
            ActionChains(driver).move_to_element(driver.find_element("id", "copy-link")).click().perform()
            time.sleep(0.3)
            value = script(driver, "const v = document.getElementById('link'); return [v.value, "
                                   "v.selectionStart, v.selectionEnd, document.activeElement === v]")
            check(shown(driver, "link-fallback") and value[0].startswith(f"{other}#t=") and
                  value[1] == 0 and value[2] == len(value[0]) and value[3],
                  f"without a clipboard the link is shown, selected, to be copied ({value})")
        # On a phone held upright: the timeline is its own line below the picture, to be tapped or dragged.
        with Page(selenium) as driver:
            as_phone(driver, 390, 844)
            driver.get(url)
            wait_for(driver, lambda s: s["ready"], 15, "the program loads")
            begin = rect(driver, "begin")
            tap(driver, begin["left"] + 5, begin["top"] + 5)
            wait_for(driver, lambda s: s["phase"] == "show" and s["time"] > 1, 30, "a phone: the show plays")
            marks = phase_marks(driver)
            picture, line_box = rect(driver, "screen"), rect(driver, "timeline")
            check(line_box["top"] >= picture["bottom"] - 1 and line_box["width"] >= 300 and line_box["height"] >= 44,
                  f"a phone: the timeline lies below the picture, {line_box['width']:.0f} x {line_box['height']:.0f} px")
            check(all(m["size"] >= 14 for m in marks) and script(driver, "return parseFloat(getComputedStyle("
                  "document.getElementById('time')).fontSize)") >= 14, "a phone: the timeline's text is 14 px or more")
            copy = rect(driver, "copy-link")
            check(copy["width"] >= 44 and copy["height"] >= 44 and copy["bottom"] <= 844,
                  f"a phone: \"copy link\" is {copy['width']:.0f} x {copy['height']:.0f} px")
            y = line_box["top"] + line_box["height"] / 2
            tap(driver, marks[5]["left"] + 2, y)
            phases = phase_table(driver)
            wait_for(driver, lambda s: landed(phases[5]["start"]) <= s["time"] * RATE < landed(phases[5]["start"]) + 1.5 * RATE,
                     10, "a phone: a tap at phase 6's mark goes to its start")
            tap(driver, marks[1]["left"] + 10, y, to=((marks[3]["left"] + marks[3]["right"]) / 2, y))
            s = wait_for(driver, lambda s: 3 <= position_at(round(s["time"] * RATE))[0] // 2 < 4 and s["time"] < 28, 10,
                         "a phone: a drag along the timeline goes where it is let go (phase 4)")
            row = [rect(driver, target) for target in ("play", "mute", "volume", "time", "copy-link", "fullscreen")]
            check(max(r["bottom"] for r in row) - min(r["top"] for r in row) < 60,
                  "a phone: the controls but the timeline fit one line under it")
            # Light spheres, a picture to look at in the screenshot.
            tap(driver, marks[5]["left"] + 2, y)
            wait_for(driver, lambda s: s["time"] * RATE >= landed(phases[5]["start"]) + 2 * RATE, 10, "a phone: phase 6 plays")
            shot(driver, shots, "timeline-phone-upright")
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
        phone_targets = ("play", "mute", "volume", "timeline", "copy-link", "fullscreen")
        for what, width, height, below in (("a phone upright", 390, 844, True), ("a phone on its side", 844, 390, False)):
            with Page(selenium) as driver:
                as_phone(driver, width, height)
                driver.get(url)
                wait_for(driver, lambda s: s["ready"], 15, "the program loads")
                begin = rect(driver, "begin")
                size = script(driver, "return parseFloat(getComputedStyle(document.getElementById('begin')).fontSize)")
                check(begin["height"] >= 44 and size >= 14,
                      f"{what}: the start control is {begin['height']:.0f} px high, its text {size:.0f} px")
                tap(driver, begin["left"] + 5, begin["top"] + 5)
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
                    tap(driver, width / 2, height / 2)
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
  // `waiting`: what comes before the next start is the stream before it (a seek's old stream, handed over
  // until the program takes the seek at its next frame), not counted.
  const handed = window.handed = { bytes: new Uint8Array(second), filled: 0, seconds: 0, hashes: [], on: true,
                                   waiting: true };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (word, ...rest) {
    if (handed.on && word && word.start) {
      handed.filled = 0; handed.seconds = 0; handed.hashes = []; handed.waiting = false;
    } else if (handed.on && !handed.waiting && word && word.samples) {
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


def native_second_hashes(native, seconds, moment=None):
    """The native recorder's audio.wav, a hash a second: from the start, or from MOMENT at the VGA's frames
    (where the page's seek lands)."""
    frames = ["--fps", "5"] if moment is None else ["--native", "--from", moment]
    with tempfile.TemporaryDirectory(prefix="kradulf6-native-") as directory:
        subprocess.run([native, "--record", directory, *frames, "--seconds", str(seconds + 1)],
                       capture_output=True, check=True)
        with wave.open(os.path.join(directory, "audio.wav")) as w:
            frames = w.readframes(seconds * RATE)
    return [hashlib.sha256(frames[i * RATE * 4:(i + 1) * RATE * 4]).hexdigest() for i in range(seconds)]


def heap(driver):
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    used = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"]
    return used, script(driver, "return window.Module.HEAPU8.length")


def handed_hashes(driver, seconds, what):
    """The page's stream since its latest start, a hash a second, once SECONDS of it have been handed over."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        hashes = script(driver, "return window.handed.hashes")
        if len(hashes) >= seconds and all(hashes[:seconds]):
            break
        time.sleep(0.25)
    check(len(hashes) >= seconds, f"{what}: {seconds} s of the stream handed over in time ({len(hashes)} s)")
    return hashes[:seconds]


def check_exact(site, native, selenium, shots):
    seconds = 150
    expected = native_second_hashes(native, seconds)
    # After a seek, and from a link to a moment (#t): the stream from the moment, as the native recorder
    # records it from there.
    moved = 12
    moves = (("a seek", "52.3"), ("a link to a moment", "100.5"))
    expected_moved = {moment: native_second_hashes(native, moved, moment) for _, moment in moves}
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
            for what, moment in moves[:1]:
                # Nothing counts until the new stream starts: the hashes of the stream before it are gone.
                script(driver, "Object.assign(window.handed, {on: true, bytes: new Uint8Array(44100 * 4), filled: 0,"
                               " seconds: 0, hashes: [], waiting: true}); window.kradulf6.seek(arguments[0])", moment)
                differ = [i for i, h in enumerate(handed_hashes(driver, moved, what)) if h != expected_moved[moment][i]]
                check(not differ, f"{what} to {moment} s: the stream handed over from there is the native recorder's "
                      f"audio.wav from that moment for {moved} s, byte for byte (seconds that differ: {differ})")
        for what, moment in moves[1:]:
            with Page(selenium, autoplay=False) as driver:
                before_load(driver, HANDED_HASHES)
                driver.get(f"http://127.0.0.1:{server.server_address[1]}/?autostart#t={moment}")
                differ = [i for i, h in enumerate(handed_hashes(driver, moved, what)) if h != expected_moved[moment][i]]
                check(not differ, f"{what} (#t={moment}): the stream handed over is the native recorder's audio.wav "
                      f"from that moment for {moved} s, byte for byte (seconds that differ: {differ})")
                s = status(driver)
                check(float(moment) <= s["time"] < float(moment) + moved + 20,
                      f"{what}: the show's time counts from the moment ({s['time']:.2f} s)")
    finally:
        server.shutdown()


CHECKS = {"ways": check_ways, "blocked": check_blocked, "keys": check_keys, "loading": check_loading,
          "layout": check_layout, "offline": check_offline, "exact": check_exact, "seekkeys": check_seekkeys,
          "timeline": check_timeline}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--shots")
    args = parser.parse_args()

    webdriver, Service = need_browser(args.site)
    selenium = argparse.Namespace(webdriver=webdriver, Service=Service)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    CHECKS[args.check](os.path.abspath(args.site), args.native, selenium, args.shots)
    print("passed")


if __name__ == "__main__":
    main()
