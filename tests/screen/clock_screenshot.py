#!/usr/bin/env python3
"""Starts the real program on the X display of this session (xvfb-run gives one), with or
without a window manager, and checks what the screen shows after start-up: the window and its
frame cover the screen exactly, its caption carries the version, the first HTTP answer is the
108-byte start-up body, and each clock's figures, found by their colour in a grab of the whole
screen, lie inside that clock's band. The grab is kept as a PNG for a look by eye.

Needs: xwd (x11-apps), xwininfo and xprop (x11-utils), curl, and openbox for --window-manager.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

from screen_grab import (client_geometry, find_window, frame_extents, grab_screen, run,
                         screen_size, wait_for)

GAME_CLOCK_COLOUR = (255, 128, 64)
SHOT_CLOCK_COLOUR = (255, 0, 0)
START_UP_BODY = (b'{"data":[{"time":"0.0","ShotClock":"0.0","status1":"","status2":"",'
                 b'"timestatus":"1","shotclockstatus":"1"}]}')
# A clock's figures cover far more pixels than this in their own colour.
MIN_FIGURE_PIXELS = 500


def rows(text):
    first, last = text.split(":")
    return int(first), int(last)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--window-manager", choices=["none", "openbox"], default="none")
    parser.add_argument("--game-rows", type=rows, required=True, help="first:last, in the window")
    parser.add_argument("--shot-rows", type=rows, required=True, help="first:last, in the window")
    parser.add_argument("--grab", required=True, help="where to keep the grab, a .png")
    args = parser.parse_args()

    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    children = []
    try:
        if args.window_manager == "openbox":
            children.append(subprocess.Popen(["openbox", "--sm-disable"],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("the window manager", lambda: "window id #" in
                     run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
        environment.pop("QUORVANE_SERIAL_PORTS", None)
        children.append(subprocess.Popen([args.program], env=environment,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        width, height = screen_size()
        window = wait_for("the main window", lambda: find_window("Quorvane V1.3.8.0"))

        answer = subprocess.run(["curl", "-s", "-i", "--max-time", "10", "http://127.0.0.1:8180/"],
                                capture_output=True, check=False).stdout
        check(answer.startswith(b"HTTP/1.1 200 OK\r\n") and b"\r\nContent-Length:108\r\n" in answer
              and answer.endswith(b"\r\n\r\n" + START_UP_BODY), f"start-up answer: {answer!r}")

        # The frame, and with it the window, covers the screen exactly.
        def framed():
            x, y, w, h = client_geometry(window)
            left, right, top, bottom = frame_extents(window)
            frame = (x - left, y - top, w + left + right, h + top + bottom)
            return (x, y, w, h) if frame == (0, 0, width, height) else None

        deadline = time.monotonic() + 10
        while not framed() and time.monotonic() < deadline:
            time.sleep(0.1)
        check(framed() is not None, f"frame of {client_geometry(window)} with extents "
              f"{frame_extents(window)} does not cover the {width}x{height} screen")
        client_x, client_y, client_w, client_h = client_geometry(window)

        def clocks_drawn():
            grab = grab_screen()
            game = grab.points_of(GAME_CLOCK_COLOUR)
            shot = grab.points_of(SHOT_CLOCK_COLOUR)
            if len(game) >= MIN_FIGURE_PIXELS and len(shot) >= MIN_FIGURE_PIXELS:
                return grab, game, shot
            return None

        grab, game, shot = wait_for("both clocks on the screen", clocks_drawn)
        os.makedirs(os.path.dirname(os.path.abspath(args.grab)), exist_ok=True)
        grab.save_png(args.grab)
        for name, points, (first, last) in (("game clock", game, args.game_rows),
                                            ("shot clock", shot, args.shot_rows)):
            top, bottom = client_y + first, client_y + last
            outside = [p for p in points if not top <= p[1] <= bottom]
            check(not outside, f"{name}: {len(outside)} of {len(points)} figure pixels lie outside "
                  f"rows {top} to {bottom}, first {outside[:3]}")
            middle = sum(p[0] for p in points) / len(points)
            check(abs(middle - (client_x + client_w / 2)) < client_w * 0.05,
                  f"{name}: figures centred at x {middle:.0f}, not in the middle")
            print(f"{name}: {len(points)} figure pixels in rows "
                  f"{min(p[1] for p in points)} to {max(p[1] for p in points)}, band {top} to {bottom}")
        check(client_y + client_h <= height, "the window's bottom edge, its status bar, is off screen")
    finally:
        for child in reversed(children):
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()

    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print(f"PASS: {width}x{height}, window manager {args.window_manager}, grab in {args.grab}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
