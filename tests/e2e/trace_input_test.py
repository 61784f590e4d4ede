"""Input around a TRACE: a click on TRACE starts it on its release and leaves no byte of itself
for POV-Ray; Space and Enter typed while POV-Ray runs are POV-Ray's, and once the panel is back
they start no second TRACE."""
import os
import shlex
import sys
import time
import unittest

from quillard_screen import Ray1, exit_program, panel_screen, read, set_work_list, stand_in_povray, start, work_dir
from tmux_driver import BINARY

HERE = os.path.dirname(os.path.abspath(__file__))

# A stand-in `povray` that notes its run, waits a moment, keeps every byte its standard input
# then holds, and sleeps $SLEEP seconds more without reading it, as POV-Ray renders.
DUMPING_POVRAY = """#!%s
import os, select, sys, termios, time
fake = os.environ["FAKE_DIR"]
with open(fake + "/runs", "a") as f:
    f.write("run\\n")
time.sleep(0.5)
modes = termios.tcgetattr(0)
raw = list(modes)
raw[3] &= ~(termios.ICANON | termios.ECHO)
termios.tcsetattr(0, termios.TCSANOW, raw)
got = b""
while select.select([0], [], [], 0)[0]:
    got += os.read(0, 4096)
termios.tcsetattr(0, termios.TCSANOW, modes)
with open(fake + "/stdin.tmp", "wb") as f:
    f.write(got)
os.rename(fake + "/stdin.tmp", fake + "/stdin")
time.sleep(float(os.environ["SLEEP"]))
""" % sys.executable


class TraceInput(unittest.TestCase):
    def start_panel(self):
        """The panel through pty_relay.py, whose FIFO puts bytes on Quillard's terminal as they
        are, whatever its modes: as a terminal's report sent before the mouse was turned off
        arrives after it."""
        work = work_dir(self, {"img/A.POV": b""}, dirs=["fake"])
        self.fake = os.path.join(work, "fake")
        fifo = os.path.join(work, "typed")
        os.mkfifo(fifo)
        env = dict(stand_in_povray(work, DUMPING_POVRAY), FAKE_DIR=self.fake, SLEEP="3")
        relay = [sys.executable, os.path.join(HERE, "pty_relay.py"), fifo, os.path.join(work, "log"), BINARY]
        pane = start(self, work, command=" ".join(shlex.quote(word) for word in relay), env=env)
        self.typed = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.typed)
        set_work_list(pane, 1)
        return pane

    def runs(self):
        path = os.path.join(self.fake, "runs")
        return read(path).count(b"run") if os.path.exists(path) else 0

    def test_click_on_release_and_keys_typed_during_the_run_stay_with_povray(self):
        pane = self.start_panel()
        x, y = Ray1.TRACE
        os.write(self.typed, b"\x1b[<0;%d;%dM" % (x + 1, y + 1))
        time.sleep(0.5)
        self.assertEqual(self.runs(), 0, "TRACE started on the press")
        os.write(self.typed, b"\x1b[<0;%d;%dm" % (x + 1, y + 1))
        stdin = os.path.join(self.fake, "stdin")
        pane.wait_until(lambda: os.path.exists(stdin), "POV-Ray's run")
        self.assertEqual(read(stdin), b"", "POV-Ray got bytes of the click")

        # Typed while POV-Ray renders and does not read them.
        pane.keys("Space", "Enter")
        self.assertIsNone(panel_screen(pane))
        pane.wait_until(lambda: "Trace 1 Complete." in (panel_screen(pane) or ""), "the panel after TRACE", 15)
        time.sleep(1.0)
        self.assertEqual(self.runs(), 1, "the keys typed during the run started another TRACE")
        self.assertIn("Trace 1 Complete.", panel_screen(pane) or "")
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
