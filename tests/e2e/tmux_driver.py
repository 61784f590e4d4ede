"""Drives a terminal program in a tmux pane of its own: keys in, screen text out.

Every wait is bounded; a test that waits for text that never comes fails with the screen.
"""
import os
import shlex
import subprocess
import tempfile
import time


class Pane:
    def __init__(self, command, cols=80, rows=25, env=None, cwd=None):
        self.socket = "quillard-e2e-%d-%d" % (os.getpid(), int(time.monotonic() * 1e6))
        self.dir = tempfile.mkdtemp(prefix="quillard-e2e-")
        self.status_file = os.path.join(self.dir, "status")
        self.stty_before = os.path.join(self.dir, "stty-before")
        self.stty_after = os.path.join(self.dir, "stty-after")
        variables = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "tmux-256color"}
        variables.update(env or {})
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in variables.items() if v is not None)
        unsets = " ".join("-u %s" % k for k, v in variables.items() if v is None)
        script = (
            "stty -g > {b}; env {u} {e} {c}; echo $? > {s}.tmp; mv {s}.tmp {s}; stty -g > {a}; sleep 30"
        ).format(b=shlex.quote(self.stty_before), u=unsets, e=exports, c=command,
                 s=shlex.quote(self.status_file), a=shlex.quote(self.stty_after))
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                   "-c", cwd or os.getcwd(), "sh", "-c", script)
        self._tmux("set-option", "-g", "status", "off")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=check,
                              capture_output=True, text=True, timeout=10)

    def keys(self, *keys):
        """tmux key names: 'Tab', 'BTab', 'Enter', 'Down', 'Escape', 'F4', or literal text."""
        for k in keys:
            self._tmux("send-keys", k)
            time.sleep(0.05)

    def raw(self, data):
        """Bytes as the terminal would send them (for SGR mouse reports)."""
        self._tmux("send-keys", "-H", *["%02x" % b for b in data])
        time.sleep(0.05)

    def click(self, x, y):
        """A left click at a 0-based cell, as an SGR mouse report."""
        self.raw(b"\x1b[<0;%d;%dM" % (x + 1, y + 1))
        self.raw(b"\x1b[<0;%d;%dm" % (x + 1, y + 1))

    def screen(self):
        return self._tmux("capture-pane", "-p").stdout

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.screen()
            if text in shot:
                return shot
            time.sleep(0.05)
        raise AssertionError("%r did not appear within %.0f s; the screen:\n%s" % (text, timeout, self.screen()))

    def wait_gone(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.screen()
            if text not in shot:
                return shot
            time.sleep(0.05)
        raise AssertionError("%r still there after %.0f s; the screen:\n%s" % (text, timeout, self.screen()))

    def exit_status(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        raise AssertionError("the program did not end within %.0f s; the screen:\n%s" % (timeout, self.screen()))

    def terminal_modes(self, timeout=5.0):
        """The stty -g line before the start and after the end of the program."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not os.path.exists(self.stty_after):
            time.sleep(0.05)
        with open(self.stty_before) as b, open(self.stty_after) as a:
            return b.read().strip(), a.read().strip()

    def close(self):
        self._tmux("kill-server", check=False)
        subprocess.run(["rm", "-rf", self.dir], check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
