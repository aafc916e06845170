#!/usr/bin/env python3
"""web_seek_test.py SITE: the page from a moment, in headless Chromium.

kradulf6.phases() gives the program's nine phases before the show starts; #t=SECONDS in the address
starts the show there (ten seconds into the last phase: its first frame is already in that phase, no
title before it); a malformed #t starts at the start; kradulf6.seek refuses what is not seconds of the
show and, before the start, sets where it goes; while the show runs, with sound, it jumps back into
the sphere interior and on into the zoom layers, the address following.  Exits 77 (skipped) without a
web build, chromium or selenium."""
import shutil
import sys
import time

from web_browser import await_status, browser, check, need_browser, serve, status



def main():
    site = sys.argv[1]
    webdriver, Service = need_browser(site)
    server = serve(site)
    driver, profile = browser(webdriver, Service)
    try:
        page = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        driver.get(page + "?mute")
        phases = None
        for _ in range(200):
            phases = driver.execute_script("return window.kradulf6.phases()")
            if phases is not None:
                break
            time.sleep(0.05)
        check(phases is not None and len(phases) == 9 and [p["phase"] for p in phases] == list(range(1, 10)),
              f"phases() lists the nine phases before the start: {phases}")
        check(all(p["name"] and ":" in p["position"] for p in phases), "each with its name and order:row")
        check(all(a["seconds"] < b["seconds"] for a, b in zip(phases, phases[1:])), "in the order they come")
        refused = driver.execute_script(
            "try { window.kradulf6.seek('soon'); return null; } catch (e) { return e.message; }")
        check(refused is not None and "seconds" in refused, f"seek('soon') is refused: {refused}")
        driver.execute_script("window.kradulf6.seek(12.5)")
        check(driver.current_url.endswith("#t=12.5"), "seek before the start puts the moment in the address")

        last = phases[8]
        last_order = int(last["position"].split(":")[0])
        driver.get(page + f"?mute&autostart#t={last['seconds'] + 10:.3f}")
        first = await_status(driver, lambda s: s["phase"] == "show" and s["frames"] > 0, 60)
        check(first is not None and first["order"] >= last_order,
              f"#t in the last phase shows it from the first frame on: {first}")

        # Another query, so that the browser loads the page again rather than only moving to the hash.
        driver.get(page + "?mute&autostart&again#t=soon")
        first = await_status(driver, lambda s: s["phase"] == "show" and s["frames"] > 0, 60)
        check(first is not None and first["order"] == 0 and first["row"] < 8,
              f"a malformed #t starts at the start: {first}")

        # With sound: the stream starts again at each jump, and the clock with it.
        driver.get(page + f"?autostart&sound#t={last['seconds'] + 10:.3f}")
        check(await_status(driver, lambda s: s["frames"] > 0 and s["order"] >= last_order, 60) is not None,
              "with sound, the show starts in the last phase")
        check(driver.execute_script("return window.kradulf6.sound().playing"), "and plays its sound")
        # Jumps back and on, one after another as a person dragging a timeline makes them.
        jumps = [(phases[4], 1, "back into the sphere interior"), (phases[7], 1, "on into the zoom layers"),
                 (phases[5], 2, "back into the light spheres"), (phases[8], 3, "on into the last phase"),
                 (phases[6], 1, "back into the tube")]
        for target, into, name in jumps:
            order = int(target["position"].split(":")[0])
            moment = target["seconds"] + into
            driver.execute_script(f"window.kradulf6.seek('{moment:.3f}')")
            arrived = await_status(driver, lambda s: s["order"] in (order, order + 1), 20)
            check(arrived is not None, f"seek({moment:.3f}) jumps {name}: {arrived or status(driver)}")
            check(driver.current_url.endswith(f"#t={moment:.3f}"), "the address follows the jump")
            # A third of a second on, the clock (the sound heard) has moved on by about six rows, not stood
            # still while reports of the stream before the jump came in.
            time.sleep(0.33)
            later = status(driver)
            rows = (later["order"] * 64 + later["row"]) - (arrived["order"] * 64 + arrived["row"])
            check(3 <= rows <= 12, f"and plays on from there at once: {arrived} then {later}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        server.shutdown()
    print("passed")


if __name__ == "__main__":
    main()
