"""The pieces of an operator's session with the real program, shared by the end-to-end test and
the soak: a program directory of its own, a scoreboard controller on a socat pseudo-terminal,
the main window's controls found where its definition places them and clicked with xdotool, the
window's accessibility tree (AT-SPI) for texts and control states, the two big clocks read back
from the screen, the HTTP answer on port 8180, and the documents a frame must give.

Runs under an X display (xvfb-run) and a D-Bus session (dbus-run-session), with Debian's
python3 (the AT-SPI bindings come as python3-gi and gir1.2-atspi-2.0).
"""

import errno
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screen"))

from clock_figures import FigureShape  # noqa: E402
from screen_grab import client_geometry, find_window, grab_screen, screen_size, wait_for  # noqa: E402

CAPTION = "Quorvane V1.3.8.0"
HTTP_PORT = 8180
GAME_CLOCK_COLOUR = (255, 128, 64)
SHOT_CLOCK_COLOUR = (255, 0, 0)
START_HINT = "请在设置后再点击开始获取，工作时不能拔掉数据线！"
STARTED = "开始获取数据"
FAILED = "数据获取失败"
STOPPED = "停止获取数据"
FIRST_VIRTUAL_COM_NUMBER = 1001
DATA_LOG = "数据日志.log"

# Places of the controls as the window definition gives them: the parent (None for the window
# itself) and left, top, width and height within it.
PLACES = {
    "按钮9": (None, (24, 16, 80, 32)),
    "按钮1": (None, (134, 16, 100, 32)),
    "按钮2": (None, (264, 16, 100, 32)),
    "按钮5": (None, (394, 16, 100, 32)),
    "分组框2": (None, (8, 56, 256, 304)),
    "分组框1": (None, (8, 344, 424, 368)),
    "选择框1": ("分组框2", (24, 122, 104, 24)),
    "选择框4": ("分组框2", (128, 124, 104, 24)),
    "选择框2": ("分组框2", (24, 152, 104, 24)),
    "选择框5": ("分组框2", (128, 154, 104, 24)),
    "选择框3": ("分组框2", (24, 182, 104, 24)),
    "选择框6": ("分组框1", (8, 160, 216, 24)),
}
# Captions, by which the accessibility tree names the controls.
CAPTIONS = {
    "按钮9": "设置", "按钮1": "开始获取", "按钮2": "停止获取", "按钮5": "关闭程序",
    "选择框1": "输出CSV文件", "选择框2": "输出XML文件", "选择框3": "HTTP输出JSON",
    "选择框4": "输出TXT文件", "选择框5": "默认比赛模式", "选择框6": "保存数据日志",
}


def gbk(text):
    return text.encode("gbk")


# ----------------------------------------------------------------------------------------------
# Frames and what they must give


class Frame:
    """One model-1 frame of the controller: status1, status2, game seconds, game minutes, the
    tenths byte (shot tenths times 10 plus game tenths), shot seconds, one byte the program does
    not read, and the end marker."""

    def __init__(self, minutes, seconds, tenths, shot_seconds, shot_tenths,
                 status1=0x21, status2=0x00, spare=0x04):
        self.minutes, self.seconds, self.tenths = minutes, seconds, tenths
        self.shot_seconds, self.shot_tenths = shot_seconds, shot_tenths
        self.status1, self.status2, self.spare = status1, status2, spare

    def bytes(self):
        return bytes([self.status1, self.status2, self.seconds, self.minutes,
                      self.shot_tenths * 10 + self.tenths, self.shot_seconds, self.spare,
                      0xAB, 0xCD])

    def hex_text(self):
        return "".join(f"{b:02X} " for b in self.bytes())

    def game_caption(self):
        return f"{self.minutes}:{self.seconds:02d}.{self.tenths}"

    def shot_caption(self):
        return f"{self.shot_seconds}.{self.shot_tenths}"

    def record(self):
        """time, ShotClock, status1, status2, timestatus, shotclockstatus in the default game
        mode."""
        if self.minutes >= 1:
            time_text, time_status = f"{self.minutes}:{self.seconds:02d}", "0"
        else:
            time_text, time_status = f"{self.seconds:02d}.{self.tenths}", "1"
        if self.status1 in (16, 17) or self.status2 == 1:
            shot, shot_status = "", ""
        elif self.shot_seconds <= 5:
            shot, shot_status = f"{self.shot_seconds}.{self.shot_tenths}", "1"
        elif self.shot_tenths > 0:
            shot, shot_status = f"{self.shot_seconds + 1:02d}", "0"
        else:
            shot, shot_status = str(self.shot_seconds), "0"
        return (time_text, shot, str(self.status1), str(self.status2), time_status, shot_status)


START_UP_RECORD = ("0.0", "0.0", "", "", "1", "1")


def documents(record):
    """The whole bytes of time.csv, time.xml and time.txt for one record."""
    time_text, shot, status1, status2, time_status, shot_status = record
    return {
        "time.csv": gbk("time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n"
                        + ",".join(record)),
        "time.xml": gbk(f'<?xml version="1.0"?>\r\n<data>\r\n    <time>{time_text}</time>\r\n'
                        f"    <ShotClock>{shot}</ShotClock>\r\n    <status1>{status1}</status1>\r\n"
                        f"    <status2>{status2}</status2>\r\n"
                        f"    <timestatus>{time_status}</timestatus>\r\n"
                        f"    <shotclockstatus>{shot_status}</shotclockstatus>\r\n</data>"),
        "time.txt": gbk(f"time.Text = {time_text}\r\nShotClock.Text = {shot}\r\n"
                        f"status1.Text = {status1}\r\nstatus2.Text = {status2}\r\n"
                        f"timestatus.Text = {time_status}\r\nshotclockstatus.Text = {shot_status}"),
    }


def json_body(record):
    names = ("time", "ShotClock", "status1", "status2", "timestatus", "shotclockstatus")
    members = ",".join(f'"{name}":"{value}"' for name, value in zip(names, record))
    return ('{"data":[{' + members + "}]}").encode("utf-8")


# ----------------------------------------------------------------------------------------------
# The program, its directory and its serial line


class ProgramDirectory:
    """A directory of the program's own: the executable and its help page copied in, and the
    config.ini the operator's last start left (code page 936, CR LF lines)."""

    def __init__(self, program, path=None):
        self.path = path or tempfile.mkdtemp(prefix="quorvane-operator-")
        os.makedirs(self.path, exist_ok=True)
        self.program = os.path.join(self.path, os.path.basename(program))
        shutil.copy2(program, self.program)
        shutil.copy2(os.path.join(os.path.dirname(program), "help.html"), self.path)

    def file(self, name):
        return os.path.join(self.path, name)

    def config_bytes(self, port_number, model):
        return gbk(f"[com口]\r\ncom口={port_number}\r\n[设备型号]\r\n设备型号={model}\r\n")

    def write_config(self, port_number, model):
        with open(self.file("config.ini"), "wb") as out:
            out.write(self.config_bytes(port_number, model))

    def read(self, name):
        """The whole file in one read; None when it does not exist."""
        try:
            with open(self.file(name), "rb") as source:
                return source.read()
        except FileNotFoundError:
            return None


class Controller:
    """A scoreboard controller on a pair of pseudo-terminals made by socat: the program opens
    the port end; frames are written to the other end. `unplug` ends the pair as when the
    cable is pulled; `plug_in` makes a new one at the same path."""

    def __init__(self, directory):
        os.makedirs(directory, exist_ok=True)
        self.directory = directory
        self.port = os.path.join(directory, "port")
        self.sender = os.path.join(directory, "sender")
        self.socat = None
        self.fd = -1
        self.plug_in()

    def plug_in(self):
        self.unplug()
        self.socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.sender}", f"pty,raw,echo=0,link={self.port}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the pseudo-terminal pair",
                 lambda: os.path.exists(self.sender) and os.path.exists(self.port))
        self.fd = os.open(self.sender, os.O_WRONLY | os.O_NOCTTY | os.O_CLOEXEC)

    def unplug(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        if self.socat is not None:
            self.socat.terminate()
            self.socat.wait(timeout=10)
            self.socat = None
            wait_for("the pseudo-terminals to go", lambda: not os.path.exists(self.port))

    def send(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.fd, view):]
        termios.tcdrain(self.fd)


def start_program(directory, port_path, log_path=None):
    """Starts the program of `directory` with the controller's port as COM1001; what it prints
    goes to `log_path` (program.log in the directory when none is given)."""
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QUORVANE_SERIAL_PORTS=port_path,
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(log_path or directory.file("program.log"), "wb")
    return subprocess.Popen([directory.program], env=environment, cwd="/",
                            stdout=log, stderr=subprocess.STDOUT)


def stop_process(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# ----------------------------------------------------------------------------------------------
# HTTP


def ask_http(timeout=10.0, request=b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"):
    """One request on 127.0.0.1:8180, read until the server closes; the bytes, or an error
    text when the connection failed."""
    try:
        with socket.create_connection(("127.0.0.1", HTTP_PORT), timeout=timeout) as client:
            client.sendall(request)
            chunks = []
            while chunk := client.recv(65536):
                chunks.append(chunk)
            return b"".join(chunks)
    except OSError as error:
        return f"{type(error).__name__}: {errno.errorcode.get(error.errno, error)}"


ANSWER_HEAD = re.compile(rb"HTTP/1\.1 200 OK\r\nDate:[^\r\n]+\r\nContent-Length:(\d+)\r\n"
                         rb"content-type:text/html; charset=utf-8\r\n(?:[^\r\n]+\r\n)*\r\n")


def answer_body(answer):
    """The body of a whole, well-formed answer; None for anything else."""
    if not isinstance(answer, bytes):
        return None
    head = ANSWER_HEAD.match(answer)
    if head is None or len(answer) - head.end() != int(head.group(1)):
        return None
    return answer[head.end():]


# ----------------------------------------------------------------------------------------------
# The window on the screen


class Window:
    """The main window: where its controls stand on the screen, clicks on them, and the two
    big clocks read back from a grab of the screen."""

    def __init__(self):
        self.id = wait_for("the main window", lambda: find_window(CAPTION), seconds=60)
        self.screen_width, self.screen_height = screen_size()
        self.shape = None

    def origin(self):
        left, top, _, _ = client_geometry(self.id)
        return left, top

    def place(self, name):
        """Left, top, width and height of a control on the screen."""
        parent, (left, top, width, height) = PLACES[name]
        while parent is not None:
            parent, (parent_left, parent_top, _, _) = PLACES[parent]
            left, top = left + parent_left, top + parent_top
        origin_left, origin_top = self.origin()
        return origin_left + left, origin_top + top, width, height

    def click(self, name, button=1):
        left, top, width, height = self.place(name)
        # A check box takes the click on its box, at its left end; a button anywhere.
        x = left + 8 if name.startswith("选择框") else left + width // 2
        self.click_at(x, top + height // 2, button)

    def click_at(self, x, y, button=1):
        # The X server takes the move and the click in order. (No --sync: xdotool then waits
        # for a move, and a pointer that is already there does not move.)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)],
                       check=True, timeout=30)

    def clock_bands(self):
        """Rows on the screen of the game clock's band and of the shot clock's, each as (first,
        last): the full-screen layout gives each a sixth-and-a-bit of the screen height, one
        third and one half of the way down the window."""
        height = self.screen_height
        band = int(height / 6.8)
        _, origin_top = self.origin()
        game_top = origin_top + int(height / 6.0 * 2.0)
        shot_top = origin_top + int(height / 6.0 * 3.0)
        return (game_top, game_top + band - 1), (shot_top, shot_top + band - 1)

    def clock_runs(self, grab):
        left, _ = self.origin()
        right = left + self.screen_width - 1
        (game_top, game_bottom), (shot_top, shot_bottom) = self.clock_bands()
        return ((grab.runs_of(GAME_CLOCK_COLOUR, left, game_top, right, game_bottom), game_top),
                (grab.runs_of(SHOT_CLOCK_COLOUR, left, shot_top, right, shot_bottom), shot_top))

    def learn_figures(self):
        """Learns the figures' shape from a clock that shows a 0 (both do at start-up)."""
        def learnt():
            (runs, top), _ = self.clock_runs(grab_screen())
            return FigureShape.learn(runs, top)
        self.shape = wait_for("the game clock's figures", learnt)

    def read_clocks(self, grab=None):
        """The texts the game clock and the shot clock show, and the grab they were read from."""
        grab = grab or grab_screen()
        (game, game_top), (shot, shot_top) = self.clock_runs(grab)
        return self.shape.read(game, game_top), self.shape.read(shot, shot_top), grab


# ----------------------------------------------------------------------------------------------
# The accessibility tree


class Accessibility:
    """The program's accessibility tree through AT-SPI: controls by role and name, their
    enabled, checked and showing states, and the texts of the status bar."""

    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        self.app, self.status_bar, self.found = None, None, {}

    @staticmethod
    def start_bus():
        """Starts the accessibility bus and its registry; the program must start after them to
        join them."""
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        accessibility = Accessibility()
        # Asking the desktop for its children starts the registry once the bus is there.
        wait_for("the accessibility bus",
                 lambda: accessibility.Atspi.get_desktop(0) is not None and
                 accessibility.Atspi.get_desktop(0).get_child_count() >= 0)
        return launcher, accessibility

    def attach(self, name="Quorvane", seconds=60):
        def found():
            desktop = self.Atspi.get_desktop(0)
            for index in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(index)
                if child is not None and child.get_name() == name and child.get_child_count() > 0:
                    return child
            return None
        self.app = wait_for("the program in the accessibility tree", found, seconds=seconds)

    def nodes(self):
        """Every node of the program's tree, fresh: (node, role, name, children)."""
        self.app.clear_cache()
        found = []

        def walk(node):
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            children = [child for child in children if child is not None]
            found.append((node, node.get_role_name(), node.get_name(), children))
            for child in children:
                walk(child)

        walk(self.app)
        return found

    def find(self, role, name):
        """The node of that role and name, looked up once: a busy program answers a walk over
        its whole tree slowly."""
        key = (role, name)
        if key not in self.found:
            self.found[key] = next((node for node, node_role, node_name, _ in self.nodes()
                                    if node_role == role and node_name == name), None)
        return self.found[key]

    def states(self, role, name):
        """Enabled, checked and showing of the control of that role and name; None when there
        is none."""
        node = self.find(role, name)
        if node is None:
            return None
        node.clear_cache()
        states = node.get_state_set()
        State = self.Atspi.StateType
        return {"enabled": states.contains(State.ENABLED),
                "checked": states.contains(State.CHECKED),
                "showing": states.contains(State.SHOWING)}

    def control(self, name):
        role = "check box" if name.startswith("选择框") else "push button"
        return self.states(role, CAPTIONS[name])

    def wait_for_state(self, text, seconds=20.0):
        """Waits until the status bar's state part shows `text`."""
        wait_for(f"the status {text}", lambda: (self.status_texts() or [None] * 3)[2] == text,
                 seconds=seconds)

    def status_texts(self):
        """The texts of the status bar's three parts; it is the node with exactly three labels."""
        if self.status_bar is None:
            self.status_bar = next(
                (node for node, _, _, children in self.nodes()
                 if len(children) == 3 and all(c.get_role_name() == "label" for c in children)),
                None)
            if self.status_bar is None:
                return None
        self.status_bar.clear_cache()
        parts = [self.status_bar.get_child_at_index(i) for i in range(3)]
        return [part.get_name() if part is not None else None for part in parts]


def check_boxes(window, accessibility, names):
    """Clicks each check box and waits until it shows checked."""
    for name in names:
        window.click(name)
        wait_for(f"{CAPTIONS[name]} checked",
                 lambda: (accessibility.control(name) or {}).get("checked"))
