"""Display Trace with no window system in a real xterm that draws sixels (-ti vt340), under
Xvfb: the image after the run is sent as a sixel image, and a screenshot shows its four flat
quadrants as pixels, in their places and in the image's 4 : 3 shape (symbols would give the
shape of whole cells instead).

Quillard runs in xterm through pty_relay.py, which types the test's keys and keeps a log of
what Quillard wrote; xterm itself answers Quillard's question for its device attributes.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from tmux_driver import BINARY, require_pseudo_terminal
from trace_preview_test import QUADRANTS

TOOLS = ("Xvfb", "xterm", "xwd", "convert", "povray", "chafa")
HERE = os.path.dirname(os.path.abspath(__file__))
COLOURS = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255), "yellow": (255, 255, 0)}


def ppm_pixels(data):
    """Width, height and the RGB bytes of a binary PPM (P6, maxval 255)."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[at + 1:]


def boxes(width, height, rgb):
    """For each of COLOURS, the box (left, top, right, bottom) of the pixels near it."""
    found = {}
    for y in range(0, height):
        row = rgb[3 * width * y:3 * width * (y + 1)]
        for x in range(0, width, 2):
            pixel = row[3 * x:3 * x + 3]
            for name, colour in COLOURS.items():
                if all(abs(p - c) <= 40 for p, c in zip(pixel, colour)):
                    l, t, r, b = found.get(name, (x, y, x, y))
                    found[name] = (min(l, x), min(t, y), max(r, x), max(b, y))
    return found


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs " + ", ".join(TOOLS))
class SixelsInXterm(unittest.TestCase):
    def setUp(self):
        require_pseudo_terminal()  # xterm runs the program in one
        self.dir = tempfile.mkdtemp(prefix="quillard-xterm-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)
        with open(os.path.join(self.work, "quad.pov"), "wb") as f:
            f.write(QUADRANTS)
        self.log = os.path.join(self.dir, "log")
        open(self.log, "wb").close()
        fifo = os.path.join(self.dir, "keys")
        os.mkfifo(fifo)

        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                                      "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.xvfb)
        os.close(write_end)
        self.display = ":" + self.read_line(read_end, 10).strip()
        os.close(read_end)

        inner = ["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "TMUX", "-u", "COLORTERM",
                 "-u", "KITTY_WINDOW_ID", "-u", "TERM_PROGRAM", "LANG=C.UTF-8", BINARY]
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-geometry", "80x25+0+0",
             "-e", sys.executable, os.path.join(HERE, "pty_relay.py"), fifo, self.log] + inner,
            env=dict(os.environ, DISPLAY=self.display), cwd=self.work, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.xterm)
        self.keys = self.open_writer(fifo, 10)
        self.addCleanup(os.close, self.keys)

    @staticmethod
    def stop(process):
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)

    @staticmethod
    def read_line(fd, timeout):
        deadline, data = time.monotonic() + timeout, b""
        os.set_blocking(fd, False)
        while not data.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise AssertionError("Xvfb named no display")
            try:
                data += os.read(fd, 64)
            except BlockingIOError:
                time.sleep(0.05)
        return data.decode()

    @staticmethod
    def open_writer(fifo, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:  # ENXIO: the relay has not opened it yet
                if time.monotonic() > deadline:
                    raise AssertionError("xterm did not start the relay")
                time.sleep(0.05)

    def written(self):
        with open(self.log, "rb") as f:
            return f.read()

    def wait_for(self, text, timeout=10, after=0):
        """Waits until Quillard has written `text`, from the byte `after` of its output on."""
        deadline = time.monotonic() + timeout
        while text not in self.written()[after:]:
            if time.monotonic() > deadline:
                raise AssertionError("%r did not come; the end of the output: %r" % (text, self.written()[-300:]))
            time.sleep(0.05)

    def type(self, data):
        os.write(self.keys, data)
        time.sleep(0.2)

    def click(self, x, y):
        self.type(b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x + 1, y + 1, x + 1, y + 1))

    def test_the_image_after_the_run_shows_as_pixels(self):
        self.wait_for(b"QuILLARD 1.1")
        self.click(22, 15)  # Br
        self.wait_for(b"WORK FILES")
        for cell in ((12, 6), (38, 7), (40, 19)):  # quad.pov, Add, Return to Control
            self.click(*cell)
        self.click(29, 12)
        self.type(b"\x1b[B" * 4)  # w640xh480
        self.click(29, 16)
        self.type(b"\x1b[B")  # t Targa
        self.click(54, 4)  # Display Trace
        self.click(54, 6)  # Prompt prior exit
        start = len(self.written())
        self.click(23, 22)  # TRACE
        self.wait_for(b"Press a key to return to the panel.", timeout=60)
        after_run = self.written()[start:]
        heading = after_run.index(b"quad.pov  640 x 480  rendered in")
        self.assertIn(b"\x1bP", after_run[heading:], "no sixel image was sent")
        time.sleep(0.5)  # xterm draws what it has read

        shot = subprocess.run("xwd -root -display %s | convert xwd:- ppm:-" % self.display, shell=True,
                              capture_output=True, check=True, timeout=30).stdout
        found = boxes(*ppm_pixels(shot))
        self.assertEqual(sorted(found), sorted(COLOURS), found)
        red, green, blue, yellow = (found[n] for n in ("red", "green", "blue", "yellow"))
        self.assertLess(red[2], green[0] + 3)   # red left of green
        self.assertLess(red[3], blue[1] + 3)    # red above blue
        self.assertLess(blue[2], yellow[0] + 3)
        left, top = red[0], red[1]
        right, bottom = yellow[2], yellow[3]
        width, height = right - left + 1, bottom - top + 1
        self.assertGreater(width, 200)
        self.assertAlmostEqual(width / height, 4 / 3, delta=0.03)

        shown = len(self.written())
        self.type(b"x")
        self.wait_for(b"QuILLARD 1.1", after=shown)


if __name__ == "__main__":
    unittest.main()
