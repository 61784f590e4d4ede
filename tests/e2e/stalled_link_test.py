"""Links that stall, terminals left non-blocking, a kernel that knows no size.

Quillard runs behind link_relay.py in a tmux pane, its own terminal a pseudo-terminal whose
descriptors were left O_NONBLOCK. While the relay reads nothing, the program's window is
resized again and again; once it reads again the screen is what a terminal that never stalled shows. A
SIGTERM while nobody reads (on a blocking terminal) still ends the program, with 128 + 15. With a kernel size of
0 x 0, LINES and COLUMNS give the size.
"""
import os
import shlex
import signal
import sys
import time
import unittest

from quillard_screen import Filexxx, edit_first_file, read, start, wait_for_panel, work_dir
from tmux_driver import QUOTED_BINARY, Pane

RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "link_relay.py")


class StalledLink(unittest.TestCase):
    def relayed(self, work, *options, env=None, cwd=None):
        """The program behind the relay, whose files go to `work`; it starts in `cwd` (`work`)."""
        words = [sys.executable, RELAY, *options, work]
        command = " ".join(shlex.quote(word) for word in words) + " " + QUOTED_BINARY
        pane = Pane(command, cwd=cwd or work, env=env)
        self.addCleanup(pane.close)
        return pane

    def program_pid(self, pane, work):
        pane.wait_for_file(os.path.join(work, "pid"), "the relay did not start the program")
        with open(os.path.join(work, "pid")) as f:
            return int(f.read())

    def stall(self, work):
        open(os.path.join(work, "stall"), "w").close()

    def resize_many_times(self, work):
        """Each size is drawn whole: far more than the link holds while it reads nothing."""
        open(os.path.join(work, "resize"), "w").close()
        done = os.path.join(work, "resized")
        for _ in range(500):
            if os.path.exists(done):
                break
            time.sleep(0.02)
        self.assertTrue(os.path.exists(done), "the relay did not resize")
        time.sleep(0.3)  # the last sizes are drawn while the link still stalls

    def shown(self, pane):
        return pane.screen_with_attributes(), pane.cursor()

    def test_resized_while_stalled_ends_as_a_terminal_that_never_stalled(self):
        # Three Tabs put the focus on a button, whose looks change; a fourth moves it on.
        pane = start(self, work_dir(self))
        panel = self.shown(pane)
        pane.keys("Tab", "Tab", "Tab")
        pane.wait_until(lambda: self.shown(pane)[0] != panel[0], "the Tabs were not drawn")
        time.sleep(0.3)  # anything more the program draws
        on_button = self.shown(pane)
        pane.keys("Tab")
        pane.wait_until(lambda: self.shown(pane) != on_button, "the fourth Tab was not drawn")
        time.sleep(0.3)
        after_tab = self.shown(pane)

        stalled = work_dir(self)
        pane = self.relayed(stalled, "--nonblocking")
        wait_for_panel(pane)
        self.stall(stalled)
        self.resize_many_times(stalled)
        pane.keys("Tab", "Tab", "Tab")  # handled while the output waits
        time.sleep(0.3)
        os.remove(os.path.join(stalled, "stall"))
        # Once the link reads again the whole screen is drawn anew, before any key ...
        pane.wait_until(lambda: self.shown(pane) == on_button, "the screen was not drawn anew")
        # ... and the next key's changes go on from there.
        pane.keys("Tab")
        pane.wait_until(lambda: self.shown(pane) == after_tab, "the screen as on a link that never stalled")

    def test_sigterm_while_nobody_reads_ends_the_program(self):
        work = work_dir(self)
        pane = self.relayed(work)
        wait_for_panel(pane)
        self.stall(work)
        self.resize_many_times(work)  # more output than the link holds
        os.kill(self.program_pid(pane, work), signal.SIGTERM)
        self.assertEqual(pane.exit_status(timeout=10), 128 + signal.SIGTERM)

    def test_sigterm_with_changed_text_while_nobody_reads_keeps_the_text_and_ends_the_program(self):
        # The line that names the kept text goes to the stalled terminal too.
        work, scenes = work_dir(self), work_dir(self, {"scene.pov": b"sphere { 0, 1 }\r\n"})
        pane = self.relayed(work, cwd=scenes)
        wait_for_panel(pane)
        edit_first_file(pane, "scene.pov")
        pane.type("box ")
        pane.wait_until(lambda: "box sphere" in pane.rows()[Filexxx.TEXT_FIRST_ROW], "the typed text")
        self.stall(work)
        self.resize_many_times(work)
        os.kill(self.program_pid(pane, work), signal.SIGTERM)
        self.assertEqual(pane.exit_status(timeout=10), 128 + signal.SIGTERM)
        self.assertEqual(read(os.path.join(scenes, "scene.pov.save")), b"box sphere { 0, 1 }\r\n")

    def test_a_burst_of_tabs_is_drawn_once(self):
        """30 Tabs in one write cost a fraction of the bytes of 30 Tabs typed one by one."""
        costs, screens = [], []
        for burst in (False, True):
            work = work_dir(self)
            pane = self.relayed(work)
            wait_for_panel(pane)
            before = self.relayed_bytes(work)
            if burst:
                pane.raw(b"\t" * 30)
            else:
                for _ in range(30):
                    pane.raw(b"\t")
                    time.sleep(0.05)
            # Where the caret stands after 30 Tabs from the first text box.
            pane.wait_until(lambda: pane.cursor() == (22, 15), "the Tabs were not drawn")
            time.sleep(0.3)  # anything more the program draws
            costs.append(self.relayed_bytes(work) - before)
            screens.append(pane.screen_with_attributes())
        self.assertEqual(screens[1], screens[0])
        self.assertLess(costs[1] * 5, costs[0], "bytes for 30 Tabs typed apart, and in one write: %s" % costs)

    def relayed_bytes(self, work):
        with open(os.path.join(work, "bytes")) as f:
            return int(f.read())

    def test_a_kernel_size_of_zero_takes_lines_and_columns(self):
        work = work_dir(self)
        pane = self.relayed(work, "--zero-size", env={"LINES": "25", "COLUMNS": "80"})
        self.assertIsNotNone(wait_for_panel(pane))
        self.assertNotIn("needs a terminal", pane.screen())


if __name__ == "__main__":
    unittest.main()
