#!/usr/bin/python3
"""An operator's session with the real program, end to end: the executable copied into a fresh
program directory with a config.ini that names a pseudo-terminal's port (COM1001) and model 1,
started on this session's X display; the settings panel opened and the CSV, XML, HTTP and TXT
outputs switched on by mouse clicks where the window definition places the controls; started
with 开始获取; fed by a controller that sends one 9-byte frame every 100 ms with the game clock
running down from 1:03.0 past the minute, where the game mode switches to tenths, and the shot
clock running down past five seconds, where it gains its tenths. After each frame time.csv,
time.xml, time.txt (whole, exact bytes), the HTTP answer (exact JSON) and the two big clocks
as the screen shows them must all give that frame, and nothing on the way may show anything
but the frame before it. Then 停止获取 stops it (status text, controls, no more decoding) and
关闭程序 ends it with exit code 0.

The clocks are read from grabs of the screen, segment by segment (clock_figures.py): that is
what the operator sees, so a figure that is never drawn, drawn in the wrong band or colour, or
left stale is caught. Texts and states that are no picture (status bar, enabled and checked
controls, the shown panel) come from the accessibility tree.

Run by CTest as: xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- operator_test.py
--program <Quorvane> --grab <png kept on failure>. Needs socat, xdotool, xwd, xwininfo,
at-spi2-core, python3-gi and gir1.2-atspi-2.0.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

from operator_session import (FIRST_VIRTUAL_COM_NUMBER, START_HINT,
                              START_UP_RECORD, STARTED, STOPPED, Accessibility, Controller, Frame,
                              ProgramDirectory, Window, answer_body, ask_http, check_boxes, documents,
                              json_body, start_program, stop_process)
from screen_grab import wait_for

FRAME_INTERVAL = 0.1
# Generous: the machine may be busy with other builds and tests.
FRAME_DEADLINE = 20.0
FILES = ("time.csv", "time.xml", "time.txt")
SETTINGS = ("选择框1", "选择框2", "选择框3", "选择框4", "选择框5")


class Failure(Exception):
    pass


def game_frames():
    """The game clock from 1:03.0 and the shot clock from 7.5 down by a tenth a frame, to
    0:57.1 and 1.6. Three frames blank the shot clock by status1 16, two by status2 1."""
    frames = []
    for step in range(60):
        game = 630 - step
        shot = 75 - step
        frame = Frame(game // 600, game % 600 // 10, game % 10, shot // 10, shot % 10)
        if 10 <= step < 13:
            frame.status1 = 0x10
        if 20 <= step < 22:
            frame.status2 = 0x01
        frames.append(frame)
    return frames


class Outputs:
    """Everything that shows a frame: the three files, the HTTP answer and the two clocks."""

    def __init__(self, directory, window):
        self.directory, self.window = directory, window
        self.last_grab = None

    def observe(self):
        files = {name: self.directory.read(name) for name in FILES}
        answer = ask_http()
        game, shot, self.last_grab = self.window.read_clocks()
        return {"files": files, "answer": answer_body(answer) or answer,
                "clocks": (game, shot)}

    @staticmethod
    def expected(record, captions):
        return {"files": documents(record), "answer": json_body(record), "clocks": captions}

    def wait_for_frame(self, what, before, after):
        """Waits until every output shows `after`; until then each output may only show `before`
        (None: anything before). Gives the time taken."""
        started = time.monotonic()
        while True:
            seen = self.observe()
            done = True
            for key, now in seen.items():
                if key == "files":
                    pairs = [(name, now[name], after[key][name],
                              before[key][name] if before else None) for name in FILES]
                else:
                    pairs = [(key, now, after[key], before[key] if before else None)]
                for name, value, wanted, earlier in pairs:
                    if value == wanted:
                        continue
                    done = False
                    if before is not None and value != earlier:
                        raise Failure(f"{what}: {name} shows {value!r}, neither the frame's "
                                      f"{wanted!r} nor the one before it {earlier!r}")
            if done:
                return time.monotonic() - started
            if time.monotonic() - started > FRAME_DEADLINE:
                raise Failure(f"{what}: after {FRAME_DEADLINE:.0f} s the outputs show {seen!r}, "
                              f"not {after!r}")
            time.sleep(0.02)


def check_controls(accessibility, running):
    """The controls of a running or stopped acquisition: start, stop, the output and mode
    switches, and the status text."""
    expected = {"按钮1": not running, "按钮2": running}
    expected.update({name: not running for name in SETTINGS})
    state = STARTED if running else STOPPED

    def settled():
        texts = accessibility.status_texts()
        enabled = {name: (accessibility.control(name) or {}).get("enabled") for name in expected}
        return (texts, enabled) if texts and texts[2] == state and enabled == expected else None
    try:
        wait_for(f"the {'running' if running else 'stopped'} state", settled, seconds=FRAME_DEADLINE)
    except SystemExit:
        raise Failure(f"controls and status after {'开始获取' if running else '停止获取'}: "
                      f"status {accessibility.status_texts()}, enabled "
                      f"{ {name: accessibility.control(name) for name in expected} }, "
                      f"expected status {state!r} and enabled {expected}")


def run_session(args, workdir):
    directory = ProgramDirectory(args.program, os.path.join(workdir, "program"))
    directory.write_config(FIRST_VIRTUAL_COM_NUMBER, 1)
    config = directory.read("config.ini")
    controller = Controller(workdir)
    launcher, accessibility = Accessibility.start_bus()
    program = start_program(directory, controller.port)
    try:
        window = Window()
        accessibility.attach()
        outputs = Outputs(directory, window)

        # Start-up: both clocks at 0, the first answer the start-up values, the hint in the
        # status bar, the help page beside the program, stop disabled, the panel hidden.
        window.learn_figures()
        start_up = Outputs.expected(START_UP_RECORD, ("0:0.0", "0.0"))
        start_up["files"] = {name: None for name in FILES}
        outputs.wait_for_frame("start-up", None, start_up)
        texts = accessibility.status_texts()
        if texts is None or texts[2] != START_HINT or not texts[0].endswith(
                os.path.join(directory.path, "help.html")) or texts[1] != "版本号：1.3.8.0":
            raise Failure(f"status bar after start-up: {texts}")
        if accessibility.control("按钮2")["enabled"] or accessibility.control("选择框1")["showing"]:
            raise Failure("after start-up 停止获取 is enabled or the settings panel is shown")

        # The operator opens the settings panel and switches the four outputs on.
        window.click("按钮9")
        wait_for("the settings panel", lambda: accessibility.control("选择框1")["showing"])
        check_boxes(window, accessibility, ("选择框1", "选择框2", "选择框3", "选择框4"))
        if not accessibility.control("选择框5")["checked"]:
            raise Failure("默认比赛模式 is not checked")

        # Start: the saved port is the current one; config.ini is rewritten with the same values.
        window.click("按钮1")
        check_controls(accessibility, running=True)
        if directory.read("config.ini") != config:
            raise Failure(f"config.ini after the start: {directory.read('config.ini')!r}")

        # The start emptied the receive field: the controller's first frame is the first one
        # published.
        previous = start_up

        slowest, next_send = 0.0, time.monotonic()
        for number, frame in enumerate(game_frames(), 1):
            time.sleep(max(0.0, next_send - time.monotonic()))
            next_send = time.monotonic() + FRAME_INTERVAL
            controller.send(frame.bytes())
            wanted = Outputs.expected(frame.record(), (frame.game_caption(), frame.shot_caption()))
            took = outputs.wait_for_frame(
                f"frame {number} ({frame.hex_text().strip()})", previous, wanted)
            slowest = max(slowest, took)
            previous = wanted
        print(f"60 frames checked; slowest until every output showed its frame: {slowest:.2f} s")

        # Stop: status and controls back, and a frame sent now is not decoded.
        window.click("按钮2")
        check_controls(accessibility, running=False)
        controller.send(Frame(0, 30, 0, 20, 0).bytes())
        time.sleep(1.0)
        seen = outputs.observe()
        if seen != previous:
            raise Failure(f"after the stop a frame still reached the outputs: {seen!r}")

        # Close: the program ends by itself with exit code 0.
        window.click("按钮5")
        try:
            code = program.wait(timeout=30)
        except Exception:
            raise Failure("关闭程序 did not end the program within 30 s")
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
    except Failure:
        if "outputs" in locals() and outputs.last_grab is not None:
            os.makedirs(os.path.dirname(os.path.abspath(args.grab)), exist_ok=True)
            outputs.last_grab.save_png(args.grab)
            print(f"last grab kept in {args.grab}")
        raise
    finally:
        stop_process(program)
        stop_process(launcher)
        controller.unplug()
        log = directory.read("program.log")
        if log:
            print("program output:\n" + log.decode("utf-8", "replace"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the built executable")
    parser.add_argument("--grab", required=True, help="where to keep the last grab on failure")
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="quorvane-e2e-")
    try:
        run_session(args, workdir)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS: operator session end to end")
    return 0


if __name__ == "__main__":
    sys.exit(main())
