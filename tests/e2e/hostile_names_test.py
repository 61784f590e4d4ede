"""File names that are terminal control sequences never reach the terminal as such.

The binary runs in a pseudo-terminal of its own (tmux cannot show raw bytes), in a directory
whose file names hold escape sequences, BEL, 8-bit CSI and invalid UTF-8. The journey opens
the work files form, which lists them, adds two to the work list and leaves. Everything the
program wrote must be valid UTF-8 holding none of the names' control sequences, while the
names' printable parts do show.
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest

from tmux_driver import require_pseudo_terminal

BINARY = os.environ.get("QUILLARD_BINARY", "quillard")

HOSTILE = [
    b"\x1b]0;PWNED\x07.pov",          # sets the window title
    b"\x1b[2J\x1b[31mred.pov",         # clears the screen, red text
    b"\x1b(0lqk.pov",                  # switches to the line-drawing character set
    b"\x1bc-reset.pov",                # resets the terminal
    b"\x1b[?1049l-leave.pov",          # leaves the alternate screen
    b"bell\x07\x07.pov",
    b"\x9b" b"31mcsi.pov",             # 8-bit CSI
    b"bad\xff\xfe.pov",                # not UTF-8
]
# What of each name must not appear in the output: its bytes from the control on.
FORBIDDEN = [b"\x1b]0;PWNED", b"\x1b[2J\x1b[31mred", b"\x1b(0lqk", b"\x1bc-reset", b"\x1b[?1049l-leave", b"\x07"]


def sgr_click(x, y):
    return b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x + 1, y + 1, x + 1, y + 1)


class Terminal:
    """The binary on the slave side of a pty of 80 x 25; all it writes is kept."""

    def __init__(self, cwd):
        self.output = b""
        require_pseudo_terminal()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(cwd)
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
                       "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": cwd}
                os.execve(BINARY, [BINARY], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # the program ended and the slave side closed
                return
            if not data:
                return
            self.output += data

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while text not in self.output.decode("utf-8", "replace"):
            if time.monotonic() > deadline:
                raise AssertionError("%r did not appear within %.0f s" % (text, timeout))
            self.read_for(0.1)

    def send(self, data):
        os.write(self.fd, data)
        self.read_for(0.2)

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.read_for(0.1)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.read_for(0.2)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the program did not end within %.0f s" % timeout)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quillard-hostile-")
        # The panel's image directory is the current one, where the names are.
        with open(os.path.join(self.work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l \r\n+l. \r\n")
        for name in HOSTILE:
            with open(os.path.join(os.fsencode(self.work), name), "wb") as f:
                f.write(b"x")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_names_are_shown_as_glyphs_never_as_controls(self):
        term = Terminal(self.work)
        try:
            term.wait_for("QuILLARD 1.1")
            term.send(sgr_click(22, 15))  # the work file Browse ('Br') button
            term.wait_for("WORK FILES")
            term.wait_for("]0;PWNED")
            for row in (6, 7):  # two files of the list, each added to the work list
                term.send(sgr_click(12, row))
                term.send(sgr_click(38, 7))
            term.read_for(0.5)
            term.send(sgr_click(40, 19))  # Return to Control
            term.wait_for("Click Arrow")
            term.send(sgr_click(38, 22))  # Exit
            self.assertEqual(term.wait_exit(), 0)
        finally:
            term.close()

        out = term.output
        for sequence in FORBIDDEN:
            self.assertNotIn(sequence, out)
        text = out.decode("utf-8")  # raises on any byte that is not UTF-8, a lone 0x9b among them
        self.assertNotIn("\x9b", text, "an 8-bit CSI reached the terminal")
        for shown in ("]0;PWNED", "[2J", "31mred.pov", "lqk.pov", "-reset.pov", "31mcsi.pov", "bad"):
            self.assertIn(shown, text)


if __name__ == "__main__":
    unittest.main()
