#!/usr/bin/python3
"""Soak of the real program: a game's worth of frames at line rate with every output on, many
HTTP clients and a file reader at once, and every BURST_EVERY seconds a burst of trouble. Run it
through bench/run-soak (root: a loop-mounted ext4 image, fsfreeze, a network namespace).

The program runs from a program directory on the ext4 image, started and driven by mouse clicks
like an operator's session (tests/e2e/operator_session.py): the CSV, XML, TXT and HTTP outputs
and the data log on, then 开始获取. Meanwhile:
- a controller sends model-1 frames at line rate (19200 baud, 8N1: 213.3 frames/s), the clocks
  running down and the spare seventh byte counting, so consecutive frames differ;
- CLIENTS HTTP clients each ask 10 times a second; an answer counts as served when it is whole
  and well formed, as failed otherwise (refused, reset, cut short, timed out after 5 s);
- a reader reads time.csv, time.xml and time.txt whole in a loop; a read that is not one
  well-formed whole document (structure exact, each code matching its value) is torn;
- every BURST_EVERY seconds: 2000 garbage bytes, 20 short frames, 5 frames without an end
  marker; 10 HTTP clients that each send 4 MiB, 10 that never read, 10 that reset; the device
  vanishing (the pseudo-terminal's other end closed: the program stops itself with 数据获取失败)
  and coming back (a new pair at the same path, 开始获取 clicked); a 5 s fsfreeze of the image.

Decoded frames are counted from the data log, which gets one line per completed frame with its
frame text: a valid frame is decoded when its text stands alone on a line. The frame right after
garbage or frames without an end marker is not: those bytes open its frame text (the protocol
has no frame start), so it is counted apart as spoiled by the burst. At the end the last answer
must show the last frame, 停止获取 and 关闭程序 must end the program with exit code 0.
"""

import argparse
import collections
import multiprocessing
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from operator_session import (DATA_LOG, FAILED, FIRST_VIRTUAL_COM_NUMBER, HTTP_PORT,  # noqa: E402
                              STARTED, STOPPED, Accessibility, Controller, Frame, ProgramDirectory,
                              Window, answer_body, ask_http, check_boxes, json_body, start_program,
                              stop_process)
from screen_grab import wait_for  # noqa: E402

LINE_RATE = 19200 / 10 / 9  # frames a second: 10 bits a byte, 9 bytes a frame
FILES = ("time.csv", "time.xml", "time.txt")
OUTPUTS = ("选择框1", "选择框2", "选择框3", "选择框4")

# Well-formed documents: each value of its kind, and each code matching its value.
TIME = rb"(?P<time>\d+:\d+|\d+\.\d|)"
SHOT = rb"(?P<shot>\d+\.\d|\d+|)"
S1, S2 = rb"(?P<s1>\d*)", rb"(?P<s2>\d*)"
TS, SS = rb"(?P<ts>[013]?)", rb"(?P<ss>[013]?)"
DOCUMENTS = {
    "time.csv": re.compile(rb"time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n"
                           + TIME + b"," + SHOT + b"," + S1 + b"," + S2 + b"," + TS + b"," + SS),
    "time.xml": re.compile(rb'<\?xml version="1\.0"\?>\r\n<data>\r\n    <time>' + TIME
                           + rb"</time>\r\n    <ShotClock>" + SHOT
                           + rb"</ShotClock>\r\n    <status1>" + S1
                           + rb"</status1>\r\n    <status2>" + S2
                           + rb"</status2>\r\n    <timestatus>" + TS
                           + rb"</timestatus>\r\n    <shotclockstatus>" + SS
                           + rb"</shotclockstatus>\r\n</data>"),
    "time.txt": re.compile(rb"time\.Text = " + TIME + rb"\r\nShotClock\.Text = " + SHOT
                           + rb"\r\nstatus1\.Text = " + S1 + rb"\r\nstatus2\.Text = " + S2
                           + rb"\r\ntimestatus\.Text = " + TS + rb"\r\nshotclockstatus\.Text = "
                           + SS),
    "answer": re.compile(rb'\{"data":\[\{"time":"' + TIME + rb'","ShotClock":"' + SHOT
                         + rb'","status1":"' + S1 + rb'","status2":"' + S2
                         + rb'","timestatus":"' + TS + rb'","shotclockstatus":"' + SS
                         + rb'"\}\]\}'),
}


def well_formed(kind, document):
    match = DOCUMENTS[kind].fullmatch(document) if document is not None else None
    if match is None:
        return False
    time_text, shot = match["time"], match["shot"]
    time_code = b"1" if b"." in time_text else b"0" if b":" in time_text else b"3"
    shot_code = b"" if not shot else b"1" if b"." in shot else b"0"
    # The default game mode is on throughout: codes 0, 1 and the blank only.
    return match["ts"] == time_code and match["ss"] == shot_code and time_text != b""


def frame_of(number):
    """The number-th frame of the game: clocks running down, the spare byte counting."""
    game = 7199 - number % 7200
    shot = 240 - number % 241
    return Frame(game // 600, game % 600 // 10, game % 10, shot // 10, shot % 10,
                 spare=number % 256)


def garbage(count, rng):
    """Random bytes in which 0xAB is never followed by 0xCD."""
    data = bytearray(rng.randrange(256) for _ in range(count))
    for i in range(1, count):
        if data[i - 1] == 0xAB and data[i] == 0xCD:
            data[i] = 0xCC
    if data and data[-1] == 0xAB:
        data[-1] = 0xAA
    return bytes(data)


# ----------------------------------------------------------------------------------------------
# Worker processes


# Live counters shared by the workers: frames sent, answers served, answers failed, torn reads.
SENT, SERVED, FAILED_ANSWERS, TORN = range(4)


def count(live, index, amount=1):
    with live.get_lock():
        live[index] += amount


def sender_main(commands, replies, sender_path, stop, live):
    """Sends frames at line rate to the controller's sender end; on command, writes junk
    between two frames, or lets go of the line and takes it up again."""
    fd, number, base, sent_since_base = -1, 0, 0.0, 0
    clean, spoiled = collections.Counter(), 0
    spoil_next = False

    def open_line():
        nonlocal fd, base, sent_since_base
        fd = os.open(sender_path, os.O_WRONLY | os.O_NOCTTY)
        base, sent_since_base = time.monotonic(), 0

    def write(data):
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]

    open_line()
    while not stop.is_set():
        while not commands.empty():
            command, argument = commands.get()
            if command == "junk":
                write(argument[0])
                spoil_next = spoil_next or argument[1]
            elif command == "let go":
                os.close(fd)
                fd = -1
            elif command == "take up":
                open_line()
            replies.put(command)
        if fd < 0:
            time.sleep(0.005)
            continue
        due = int((time.monotonic() - base) * LINE_RATE) - sent_since_base
        if due > LINE_RATE / 10:
            # The line was held up (the program did not read): a line never goes faster than
            # its rate, so the frames of that time are not sent at all.
            base, sent_since_base = time.monotonic(), 0
            due = 1
        if due > 0:
            batch = []
            for _ in range(due):
                frame = frame_of(number).bytes()
                number += 1
                batch.append(frame)
                if spoil_next:
                    spoiled += 1
                    spoil_next = False
                else:
                    clean[frame.hex(" ").upper() + " "] += 1
            write(b"".join(batch))
            sent_since_base += len(batch)
            count(live, SENT, len(batch))
        time.sleep(0.002)
    if fd >= 0:
        os.close(fd)
    replies.put(("counts", number, spoiled, dict(clean)))


def poller_main(clients, stop, results, live):
    """`clients` HTTP clients, each asking 10 times a second."""
    lock = threading.Lock()
    totals = {"served": 0, "failed": 0, "slowest": 0.0, "failures": collections.Counter()}
    latencies = []

    def client():
        while not stop.is_set():
            started = time.monotonic()
            answer = ask_http(timeout=5.0)
            took = time.monotonic() - started
            body = answer_body(answer)
            with lock:
                if body is not None and well_formed("answer", body):
                    totals["served"] += 1
                    latencies.append(took)
                    count(live, SERVED)
                else:
                    totals["failed"] += 1
                    count(live, FAILED_ANSWERS)
                    totals["failures"][answer if isinstance(answer, str) else
                                       f"malformed: {answer[:200]!r}"] += 1
                totals["slowest"] = max(totals["slowest"], took)
            time.sleep(max(0.0, started + 0.1 - time.monotonic()))

    threads = [threading.Thread(target=client) for _ in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    latencies.sort()
    results.put({**totals, "failures": dict(totals["failures"]), "latencies": latencies[::10]})


def reader_main(directory, stop, results, live):
    """Reads the three files whole, one after another, in a loop."""
    reads, torn, examples = 0, collections.Counter(), []
    while not stop.is_set():
        for name in FILES:
            try:
                with open(os.path.join(directory, name), "rb") as source:
                    document = source.read()
            except FileNotFoundError:
                document = None
            reads += 1
            if not well_formed(name, document):
                torn[name] += 1
                count(live, TORN)
                if len(examples) < 5:
                    examples.append((name, document))
        time.sleep(0.001)
    results.put({"reads": reads, "torn": dict(torn), "examples": examples})


# ----------------------------------------------------------------------------------------------
# Bursts


def abusive_clients(seconds=5.0):
    """10 clients that each send 4 MiB, 10 that never read, 10 that reset at once; gives how
    many of them could connect."""
    connected = [0]
    lock = threading.Lock()

    def connect():
        client = socket.create_connection(("127.0.0.1", HTTP_PORT), timeout=10)
        with lock:
            connected[0] += 1
        return client

    def flood():
        try:
            with connect() as client:
                client.sendall(os.urandom(1 << 20) * 4)
        except OSError:
            pass

    def never_read():
        try:
            with connect() as client:
                client.sendall(b"GET / HTTP/1.1\r\n\r\n")
                time.sleep(seconds)
        except OSError:
            pass

    def reset():
        try:
            client = connect()
            client.sendall(b"GET / HTTP/1.1\r\n\r\n")
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            client.close()
        except OSError:
            pass

    threads = [threading.Thread(target=kind) for kind in (flood, never_read, reset) for _ in range(10)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return connected[0]


class Freezer:
    """fsfreeze of one mount point; always thawed again."""

    def __init__(self, mount_point):
        self.mount_point, self.frozen = mount_point, False

    def freeze(self):
        subprocess.run(["fsfreeze", "-f", self.mount_point], check=True, timeout=30)
        self.frozen = True

    def thaw(self):
        if self.frozen:
            subprocess.run(["fsfreeze", "-u", self.mount_point], check=False, timeout=30)
            self.frozen = False


# ----------------------------------------------------------------------------------------------
# The run


def process_figures(pid):
    with open(f"/proc/{pid}/status") as status:
        values = dict(line.split(":", 1) for line in status)
    return {"VmRSS": values["VmRSS"].strip(), "VmHWM": values["VmHWM"].strip(),
            "fds": len(os.listdir(f"/proc/{pid}/fd")), "threads": int(values["Threads"])}


def data_log_frames(path):
    """Counts of the frame texts of the data log's lines."""
    counts = collections.Counter()
    with open(path, "rb") as log:
        for line in log:
            # "yyyy-MM-dd HH:mm:ss", three spaces, the frame text, CR LF.
            counts[line[22:].rstrip(b"\r\n").decode("gbk", "replace")] += 1
    return counts


def run(args, workdir):
    image, mount_point = os.path.join(workdir, "disk.img"), os.path.join(workdir, "mnt")
    with open(image, "wb") as out:
        out.truncate(args.image_mib << 20)
    subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True)
    os.makedirs(mount_point)
    subprocess.run(["mount", "-o", "loop", image, mount_point], check=True)
    freezer = Freezer(mount_point)
    children, program, launcher, controller = [], None, None, None
    # Workers are spawned afresh: the accessibility bindings of this process stay here.
    context = multiprocessing.get_context("spawn")
    stop, live = context.Event(), context.Array("q", 4)
    report = {}
    try:
        directory = ProgramDirectory(args.program, os.path.join(mount_point, "program"))
        directory.write_config(FIRST_VIRTUAL_COM_NUMBER, 1)
        controller = Controller(os.path.join(workdir, "line"))
        launcher, accessibility = Accessibility.start_bus()
        # What the program prints goes beside the image, not onto the file system that freezes.
        program = start_program(directory, controller.port, os.path.join(workdir, "program.log"))
        window = Window()
        accessibility.attach()

        # The operator's set-up: every output and the data log on, then start.
        window.click("按钮9")
        wait_for("the settings panel", lambda: accessibility.control("选择框1")["showing"])
        check_boxes(window, accessibility, OUTPUTS)
        (game_top, game_bottom), _ = window.clock_bands()
        origin_left, _ = window.origin()
        # The data panel: a right click on the game clock, away from both panels.
        window.click_at(origin_left + window.screen_width * 3 // 4, (game_top + game_bottom) // 2, 3)
        wait_for("the data panel", lambda: accessibility.control("选择框6")["showing"])
        check_boxes(window, accessibility, ("选择框6",))
        window.click("按钮1")
        accessibility.wait_for_state(STARTED)

        commands, replies, results = (context.Queue() for _ in range(3))
        sender = context.Process(target=sender_main,
                                 args=(commands, replies, controller.sender, stop, live))
        pollers = [context.Process(target=poller_main, args=(clients, stop, results, live))
                   for clients in split(args.clients, 5)]
        reader = context.Process(target=reader_main, args=(directory.path, stop, results, live))
        children = [sender, reader, *pollers]
        for child in children:
            child.start()

        def command(name, argument=None):
            commands.put((name, argument))
            reply = replies.get(timeout=30)
            assert reply == name, reply

        def alive():
            if program.poll() is not None:
                raise RuntimeError(f"the program ended with {program.returncode}")

        rng = random.Random(11)
        started = time.monotonic()
        time.sleep(10)
        alive()
        report["start"] = process_figures(program.pid)
        print(f"after 10 s: {report['start']}", flush=True)
        bursts, timings = collections.Counter(), collections.defaultdict(list)
        next_burst = started + args.burst_every
        while time.monotonic() - started < args.duration:
            time.sleep(max(0.0, min(next_burst, started + args.duration) - time.monotonic()))
            alive()
            if time.monotonic() - started >= args.duration:
                break
            next_burst += args.burst_every
            # Garbage, short frames (each with its own end marker: "complete" but short), and
            # frames without an end marker, which open the next frame's text.
            command("junk", (garbage(2000, rng), True))
            command("junk", (b"".join(bytes([0x21, 0x00, 0xAB, 0xCD]) for _ in range(20)), False))
            command("junk", (b"".join(frame_of(i).bytes()[:-2] for i in range(5)), True))
            bursts["junk"] += 1
            bursts["abusive clients connected"] += abusive_clients()
            # The device vanishes: the program must stop itself, then start again on a click.
            command("let go")
            time.sleep(0.3)
            controller.unplug()
            gone = time.monotonic()
            accessibility.wait_for_state(FAILED, seconds=30)
            timings["device gone until 数据获取失败"].append(time.monotonic() - gone)
            controller.plug_in()
            back = time.monotonic()
            window.click("按钮1")
            accessibility.wait_for_state(STARTED, seconds=30)
            timings["click on 开始获取 until 开始获取数据"].append(time.monotonic() - back)
            command("take up")
            bursts["device gone and back"] += 1
            # The program directory's file system freezes for 5 s.
            freezer.freeze()
            try:
                time.sleep(5)
            finally:
                freezer.thaw()
            bursts["freezes"] += 1
            alive()
            with open(directory.file(DATA_LOG), "rb") as log:
                lines = log.read().count(b"\n")
            print(f"{time.monotonic() - started:4.0f} s: {bursts['freezes']} bursts, frames sent "
                  f"{live[SENT]}, data log lines {lines}, answers {live[SERVED]} served "
                  f"{live[FAILED_ANSWERS]} failed, torn reads {live[TORN]}, "
                  f"{process_figures(program.pid)}", flush=True)

        report["end"] = process_figures(program.pid)
        report["run time (s)"] = round(time.monotonic() - started)
        report["bursts"] = dict(bursts)
        report.update({f"{name}, slowest (s)": round(max(values), 2)
                       for name, values in timings.items()})
        stop.set()
        _, sent, spoiled, clean = replies.get(timeout=60)
        poll_results = [results.get(timeout=60) for _ in range(len(pollers) + 1)]
        for child in children:
            child.join(timeout=30)
        # Everything sent has been read and written once the last answer shows the last frame
        # and the data log has stopped growing.
        final = wait_for("the last frame in the answer",
                         lambda: answer_body(ask_http()) == json_body(frame_of(sent - 1).record()),
                         seconds=30)
        log_path = directory.file(DATA_LOG)
        size = -1
        while size != os.path.getsize(log_path):
            size = os.path.getsize(log_path)
            time.sleep(1)
        window.click("按钮2")
        accessibility.wait_for_state(STOPPED)
        window.click("按钮5")
        exit_code = program.wait(timeout=30)

        logged = data_log_frames(log_path)
        clean_texts = clean
        decoded = sum(min(n, logged.get(text, 0)) for text, n in clean_texts.items())
        doubled = sum(max(0, logged.get(text, 0) - n) for text, n in clean_texts.items())
        others = sum(n for text, n in logged.items() if text not in clean_texts)
        reader_result = next(r for r in poll_results if "reads" in r)
        http = [r for r in poll_results if "served" in r]
        latencies = sorted(x for r in http for x in r["latencies"])
        failures = collections.Counter()
        for r in http:
            failures.update(r["failures"])
        report.update({
            "frames sent": sent, "spoiled by a burst before them": spoiled,
            "valid frames sent whole": sent - spoiled, "decoded": decoded,
            "missed": sent - spoiled - decoded, "decoded twice": doubled,
            "other frame texts in the data log": others,
            "answers served": sum(r["served"] for r in http),
            "answers failed": sum(r["failed"] for r in http), "failures": dict(failures),
            "answer time median/p99/max (ms)": (
                round(1000 * latencies[len(latencies) // 2], 1),
                round(1000 * latencies[int(len(latencies) * 0.99)], 1),
                round(1000 * max(r["slowest"] for r in http), 1)) if latencies else None,
            "file reads": reader_result["reads"], "torn reads": reader_result["torn"],
            "torn examples": reader_result["examples"],
            "last answer shows the last frame": bool(final), "exit code": exit_code,
            "crashes": 0,
        })
    except RuntimeError as error:
        report["crashes"] = 1
        report["error"] = str(error)
    finally:
        stop.set()
        freezer.thaw()
        for child in children:
            child.join(timeout=10)
            if child.is_alive():
                child.terminate()
        stop_process(program)
        stop_process(launcher)
        if controller is not None:
            controller.unplug()
        subprocess.run(["umount", mount_point], check=False)
    return report


def split(total, parts):
    return [total // parts + (1 if i < total % parts else 0) for i in range(parts)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the built executable")
    parser.add_argument("--duration", type=float, default=600, help="seconds (default 600)")
    parser.add_argument("--burst-every", type=float, default=30, help="seconds (default 30)")
    parser.add_argument("--clients", type=int, default=50, help="HTTP clients (default 50)")
    parser.add_argument("--image-mib", type=int, default=256, help="size of the ext4 image")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("soak: needs root for the loop mount and fsfreeze")
    workdir = tempfile.mkdtemp(prefix="quorvane-soak-")
    # Ctrl+C and SIGTERM end the run through its clean-up: thaw, stop, unmount.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        report = run(args, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print()
    for key, value in report.items():
        print(f"{key}: {value}")
    ok = (report.get("crashes") == 0 and report.get("missed") == 0 and
          report.get("answers failed") == 0 and not report.get("torn reads") and
          report.get("exit code") == 0)
    print("SOAK PASSED" if ok else "SOAK MISSED ITS TARGET")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
