"""Drives a terminal program in a tmux pane of its own: keys and SGR mouse reports in; screen
text, the pane's terminal modes and the program's end out.

The pane runs a small script: it waits until the driver is ready, records `stty -g`, starts
the program (its process id goes to a file), records its exit status and `stty -g` again, and
then keeps the pane open so that its modes can still be read. Every wait is bounded; a wait
for something that never comes fails with the screen.
"""
import os
import shlex
import subprocess
import tempfile
import termios
import time
import unittest

BINARY = os.environ.get("QUILLARD_BINARY", "quillard")
# The binary as one word of a shell command line: the build may lie in a path with blanks.
QUOTED_BINARY = shlex.quote(BINARY)

# The pane modes that tmux reports as format variables, by the names used here.
MODE_VARIABLES = {
    "alternate": "alternate_on",
    "cursor": "cursor_flag",
    "mouse_any": "mouse_any_flag",
    "mouse_standard": "mouse_standard_flag",
    "mouse_button": "mouse_button_flag",
    "mouse_sgr": "mouse_sgr_flag",
    "keypad_cursor": "keypad_cursor_flag",
}
# What a program leaves behind when it gives the terminal back.
NORMAL_MODES = {"alternate": 0, "cursor": 1, "mouse_any": 0, "mouse_standard": 0, "mouse_button": 0,
                "mouse_sgr": 0, "keypad_cursor": 0}

_counter = 0


def require_pseudo_terminal():
    """Skips the running test, saying why, where no pseudo-terminal can be opened (a build
    chroot without /dev/pts): tmux and every journey need one."""
    try:
        master, slave = os.openpty()
    except OSError as error:
        raise unittest.SkipTest("no pseudo-terminal can be opened: %s" % error.strerror) from None
    os.close(master)
    os.close(slave)


def _unique_name():
    global _counter
    _counter += 1
    return "quillard-e2e-%d-%d" % (os.getpid(), _counter)


class Pane:
    def __init__(self, command=QUOTED_BINARY, cols=80, rows=25, env=None, cwd=None):
        """`command` is a shell command line (it may redirect); `env` sets variables for it
        (None as a value unsets one)."""
        require_pseudo_terminal()
        self.socket = _unique_name()
        self.dir = tempfile.mkdtemp(prefix="quillard-e2e-")
        self.file = lambda name: os.path.join(self.dir, name)
        variables = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "tmux-256color"}
        variables.update(env or {})
        settings = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in variables.items() if v is not None)
        unsets = " ".join("-u %s" % k for k, v in variables.items() if v is None)
        q = lambda name: shlex.quote(self.file(name))
        start = "echo $$ > {p}.tmp && mv {p}.tmp {p} && exec env {u} {e} {c}".format(
            p=q("pid"), u=unsets, e=settings, c=command)
        script = (
            "i=0; while [ ! -e {go} ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done; "
            "stty -g > {b}; sh -c {start}; echo $? > {s}.tmp; mv {s}.tmp {s}; stty -g > {a}.tmp; mv {a}.tmp {a}; "
            "sleep 120"
        ).format(go=q("go"), b=q("stty-before"), start=shlex.quote(start), s=q("status"), a=q("stty-after"))
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                   "-c", cwd or os.getcwd(), "sh", "-c", script)
        self._tmux("set-option", "-g", "status", "off")
        self.socket_path = self._tmux("display-message", "-p", "#{socket_path}").stdout.strip()
        open(self.file("go"), "w").close()

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              capture_output=True, text=True, timeout=10)

    # Input.

    def keys(self, *keys):
        """tmux key names: 'Tab', 'BTab', 'Enter', 'Down', 'Escape', 'F4', 'C-z', or literal text."""
        for k in keys:
            self._tmux("send-keys", k)
            time.sleep(0.05)

    def type(self, text):
        """Text as typed, byte for byte (no key names)."""
        self._tmux("send-keys", "-l", text)
        time.sleep(0.05)

    def raw(self, data):
        """Bytes as the terminal would send them (for SGR mouse reports)."""
        self._tmux("send-keys", "-H", *["%02x" % b for b in data])
        time.sleep(0.05)

    def raw_apart(self, first, pause, second):
        """Two parts of input `pause` seconds apart, timed by the tmux server itself, as a slow
        link splits a sequence."""
        hexes = lambda data: ["%02x" % b for b in data]
        self._tmux("send-keys", "-H", *hexes(first), ";", "run-shell", "sleep %g" % pause, ";",
                   "send-keys", "-H", *hexes(second))
        time.sleep(0.05)

    def paste(self, data):
        """`data` (bytes) pasted as a terminal pastes it: between the bracketed-paste marks when
        the program asked for them, each LF sent as CR."""
        path = self.file("paste")
        with open(path, "wb") as f:
            f.write(data)
        self._tmux("load-buffer", "-b", "e2e-paste", path)
        self._tmux("paste-buffer", "-p", "-d", "-b", "e2e-paste")
        time.sleep(0.05)

    @staticmethod
    def _report(button, x, y, release=False):
        # SGR mouse report: ESC [ < button ; column ; row, then M (press, motion) or m (release).
        return b"\x1b[<%d;%d;%d%s" % (button, x + 1, y + 1, b"m" if release else b"M")

    def click(self, x, y):
        """A left click at a 0-based cell."""
        self.raw(self._report(0, x, y) + self._report(0, x, y, release=True))

    def double_click(self, x, y):
        """Two left clicks at one cell, sent together so they come well within the double-click time."""
        once = self._report(0, x, y) + self._report(0, x, y, release=True)
        self.raw(once + once)

    def drag(self, *cells):
        """Press at the first cell, move through the others with the button held, release at the last."""
        first, last = cells[0], cells[-1]
        data = self._report(0, *first)
        for cell in cells[1:]:
            data += self._report(32, *cell)  # 32: motion with the left button held
        self.raw(data + self._report(0, *last, release=True))

    def wheel(self, x, y, down=True, times=1):
        """Wheel turns at a cell (buttons 64 up, 65 down; no release)."""
        self.raw(self._report(65 if down else 64, x, y) * times)

    # Output.

    def screen(self):
        return self._tmux("capture-pane", "-p").stdout

    def rows(self):
        return self.screen().split("\n")

    def screen_with_attributes(self):
        """The screen with the SGR sequences (and ACS shifts) tmux keeps for each cell."""
        return self._tmux("capture-pane", "-p", "-e").stdout

    def modes(self):
        """The pane's terminal modes, by the names of MODE_VARIABLES, as numbers."""
        names = list(MODE_VARIABLES)
        line = self._tmux("display-message", "-p", " ".join("#{%s}" % MODE_VARIABLES[n] for n in names)).stdout
        return dict(zip(names, (int(v) for v in line.split())))

    def marks_pastes(self, timeout=5.0):
        """Whether the pane still asks for bracketed paste, once the program has ended and
        nothing reads the terminal: a line is pasted and what the terminal sent is read."""
        tty = self._tmux("display-message", "-p", "#{pane_tty}").stdout.strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
        try:
            termios.tcflush(fd, termios.TCIFLUSH)
            self._tmux("set-buffer", "-b", "e2e-probe", "probe\n")
            self._tmux("paste-buffer", "-p", "-d", "-b", "e2e-probe")
            data = b""
            deadline = time.monotonic() + timeout
            while b"probe" not in data:
                if time.monotonic() > deadline:
                    raise AssertionError("the pasted probe did not arrive: %r" % data)
                try:
                    data += os.read(fd, 256)
                except BlockingIOError:
                    time.sleep(0.02)
            return b"\x1b[200~" in data
        finally:
            os.close(fd)

    def cursor(self):
        """Where the terminal's cursor stands, 0-based."""
        line = self._tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").stdout
        return tuple(int(v) for v in line.split())

    # Waits.

    def wait_until(self, condition, what, timeout=10.0):
        """Waits for `condition()` to give a true value, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("%s within %.0f s; the screen:\n%s" % (what, timeout, self.screen()))
            time.sleep(0.05)

    def wait_for(self, text, timeout=10.0):
        """Waits until `text` is on the screen, and returns the screen."""
        def shown():
            shot = self.screen()
            return shot if text in shot else None
        return self.wait_until(shown, "%r did not appear" % text, timeout)

    def joined_screen(self):
        """The screen with each line the terminal wrapped at its right edge joined back into one,
        as the program wrote it: a line longer than the pane (a long path) is found whole."""
        return self._tmux("capture-pane", "-p", "-J").stdout

    def wait_for_line(self, text, timeout=10.0):
        """Waits until `text` is on the screen, read with wrapped lines joined."""
        def shown():
            shot = self.joined_screen()
            return shot if text in shot else None
        return self.wait_until(shown, "%r did not appear" % text, timeout)

    def wait_gone(self, text, timeout=10.0):
        """Waits until `text` is no longer on the screen, and returns the screen."""
        def gone():
            shot = self.screen()
            return shot if text not in shot else None
        return self.wait_until(gone, "%r did not go away" % text, timeout)

    def wait_for_file(self, path, what, timeout=10.0):
        self.wait_until(lambda: os.path.exists(path), what, timeout)

    # The program.

    def pid(self):
        self.wait_for_file(self.file("pid"), "the program did not start")
        with open(self.file("pid")) as f:
            return int(f.read())

    def send_signal(self, number):
        os.kill(self.pid(), number)

    def resize(self, cols, rows):
        self._tmux("resize-window", "-x", str(cols), "-y", str(rows))

    def exit_status(self, timeout=10.0):
        self.wait_for_file(self.file("status"), "the program did not end", timeout)
        with open(self.file("status")) as f:
            return int(f.read().strip())

    def stty_before(self):
        """The terminal's modes (stty -g) as the shell had them before the program started."""
        with open(self.file("stty-before")) as f:
            return f.read().strip()

    def terminal_modes(self, timeout=5.0):
        """The stty -g line before the start and after the end of the program."""
        self.wait_for_file(self.file("stty-after"), "the terminal modes after the end were not recorded", timeout)
        with open(self.file("stty-after")) as a:
            return self.stty_before(), a.read().strip()

    def close(self):
        self._tmux("kill-server", check=False)
        subprocess.run(["rm", "-rf", self.dir, self.socket_path], check=False)  # tmux leaves its socket

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class ShellPane(Pane):
    """An interactive bash in the pane, with job control, for typing commands as a user would."""

    PROMPT = "e2e$ "
    PROMPT_SHOWN = "e2e$"  # as captured: blanks at a row's end are not kept

    def __init__(self, cwd=None, env=None, cols=80, rows=25):
        variables = {"PS1": self.PROMPT, "HISTFILE": "/dev/null"}
        variables.update(env or {})
        # The shell ends by itself after a while, should the test never close the pane.
        super().__init__("timeout --foreground 300 bash --norc --noprofile -i", cols=cols, rows=rows, env=variables,
                         cwd=cwd)
        try:
            self.wait_for(self.PROMPT_SHOWN)
        except AssertionError:
            self.close()
            raise

    def run(self, command_line):
        self.type(command_line)
        self.keys("Enter")
