"""Ctrl+Z (and SIGTSTP from outside) stop the program with the terminal given back to the
shell; `fg` brings it back with the whole screen drawn again. After SIGSTOP from outside, SIGCONT
takes the terminal back, whatever was done to it meanwhile."""
import os
import shlex
import signal
import subprocess
import unittest

from quillard_screen import Ray1, exit_program, read, start, wait_for_panel, work_dir
from tmux_driver import NORMAL_MODES, QUOTED_BINARY, ShellPane


class Suspend(unittest.TestCase):
    def shell_record(self, work, name):
        """What the shell wrote to `name`, once it is written whole (a line)."""
        path = os.path.join(work, name)
        return self.pane.wait_until(lambda: os.path.exists(path) and read(path).endswith(b"\n") and read(path),
                                    "the shell's %s" % name)

    def test_ctrl_z_then_fg_and_sigtstp_then_fg(self):
        work = work_dir(self)
        pane = self.pane = ShellPane(cwd=work)
        self.addCleanup(pane.close)
        pane.run("stty -g > before")
        pane.run("sh -c %s" % shlex.quote("echo $$ > pid; exec " + QUOTED_BINARY))
        panel = wait_for_panel(pane)
        running_modes = pane.modes()

        for stop in ("Ctrl+Z", "SIGTSTP"):
            with self.subTest(stop=stop):
                if stop == "Ctrl+Z":
                    pane.keys("C-z")
                else:
                    with open(os.path.join(work, "pid")) as f:
                        os.kill(int(f.read()), signal.SIGTSTP)
                pane.wait_for("Stopped")
                # The shell has the terminal back in its own modes.
                self.assertEqual(pane.modes(), NORMAL_MODES)
                pane.run("stty -g > stopped")
                self.assertEqual(self.shell_record(work, "stopped"), self.shell_record(work, "before"))
                os.remove(os.path.join(work, "stopped"))
                pane.run("clear; fg")
                self.assertEqual(wait_for_panel(pane), panel, "not the whole panel after fg")
                self.assertEqual(pane.modes(), running_modes)

        # It still answers, and ends as usual.
        pane.click(*Ray1.EXIT)
        pane.wait_for(ShellPane.PROMPT_SHOWN)
        pane.run("echo $? > status; stty -g > after")
        self.assertEqual(self.shell_record(work, "status"), b"0\n")
        self.assertEqual(self.shell_record(work, "after"), self.shell_record(work, "before"))
        self.assertEqual(pane.modes(), NORMAL_MODES)

    def test_sigstop_then_cooked_modes_then_sigcont_takes_the_terminal_back(self):
        pane = start(self, work_dir(self))
        panel = wait_for_panel(pane)
        running_modes = pane.modes()
        tty = pane._tmux("display-message", "-p", "#{pane_tty}").stdout.strip()
        pane.send_signal(signal.SIGSTOP)
        # Someone else puts the terminal back to normal while the program is stopped.
        subprocess.run(["stty", "-F", tty, "sane"], check=True, timeout=10)
        with open(tty, "wb", buffering=0) as t:
            t.write(b"\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1049l\x1b[?25hstopped\r\n")
        pane.wait_until(lambda: pane.modes() == NORMAL_MODES, "the normal modes while stopped")
        pane.send_signal(signal.SIGCONT)
        self.assertEqual(wait_for_panel(pane), panel, "not the whole panel after SIGCONT")
        pane.wait_until(lambda: pane.modes() == running_modes, "the program's modes after SIGCONT")
        raw = subprocess.run(["stty", "-F", tty, "-g"], capture_output=True, text=True, check=True, timeout=10).stdout
        self.assertNotEqual(raw.strip(), pane.stty_before(), "the terminal is still in cooked mode")
        pane.click(*Ray1.HELP)
        pane.wait_for("Quillard Help")
        pane.keys("Enter")
        pane.wait_gone("Quillard Help")
        exit_program(self, pane)



if __name__ == "__main__":
    unittest.main()
