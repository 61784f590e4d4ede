"""Ctrl+Z (and SIGTSTP from outside) stop the program with the terminal given back to the
shell; `fg` brings it back with the whole screen drawn again. After SIGSTOP from outside, SIGCONT
takes the terminal back, whatever was done to it meanwhile."""
import os
import shlex
import signal
import subprocess
import unittest

from quillard_screen import Filexxx, Ray1, edit_first_file, exit_program, read, start, wait_for_panel, work_dir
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

    def test_stopped_in_the_editor_kill_from_the_shell_ends_the_job_and_keeps_the_text(self):
        # bash's `kill %1` sends SIGTERM, then SIGCONT (for SIGHUP, SIGCONT is sent apart, as
        # the kernel does when a stopped job's terminal hangs up): the program, continued in the
        # background, ends from there without touching the terminal.
        for kill in ("kill %1", "kill -HUP %1; kill -CONT %1"):
            with self.subTest(kill=kill):
                records, scenes = work_dir(self), work_dir(self, {"scene.pov": b"sphere { 0, 1 }\r\n"})
                record = lambda name: shlex.quote(os.path.join(records, name))
                pane = self.pane = ShellPane(cwd=scenes)
                self.addCleanup(pane.close)
                pane.run("set -b; stty -g > %s" % record("before"))  # -b: a job's end is told at once
                pane.run(QUOTED_BINARY)
                wait_for_panel(pane)
                edit_first_file(pane, "scene.pov")
                pane.type("box ")
                pane.wait_until(lambda: "box sphere" in pane.rows()[Filexxx.TEXT_FIRST_ROW], "the typed text")
                pane.keys("C-z")
                pane.wait_for("Stopped")
                pane.run("clear; " + kill)
                number = signal.SIGHUP if "HUP" in kill else signal.SIGTERM
                pane.wait_for("Exit %d" % (128 + number))
                pane.run("stty -g > %s" % record("after"))
                self.assertEqual(read(os.path.join(scenes, "scene.pov.save")), b"box sphere { 0, 1 }\r\n")
                self.assertEqual(self.shell_record(records, "after"), self.shell_record(records, "before"))
                self.assertEqual(pane.modes(), NORMAL_MODES)
                pane.wait_for("unsaved text written to")
                pane.close()

    def test_stopped_from_outside_then_killed_from_the_shell_ends_from_the_background(self):
        # Stopped, or continued by `bg` and then waiting, stopped, for the foreground: `kill %1`
        # ends it there, and the shell's screen and modes are left as they are.
        for via_bg in (False, True):
            with self.subTest(via_bg=via_bg):
                work = work_dir(self)
                pane = self.pane = ShellPane(cwd=work)
                self.addCleanup(pane.close)
                pane.run("set -b; stty -g > before")  # -b: a job's end is told at once
                pane.run("sh -c %s" % shlex.quote("echo $$ > pid; exec " + QUOTED_BINARY))
                wait_for_panel(pane)
                with open(os.path.join(work, "pid")) as f:
                    pid = int(f.read())
                stopped = lambda: read("/proc/%d/stat" % pid).rsplit(b")", 1)[1].split()[0] == b"T"
                os.kill(pid, signal.SIGSTOP)
                pane.wait_until(stopped, "stopped by SIGSTOP")
                pane.run("clear")
                if via_bg:
                    pane.run("bg")
                    pane.wait_for("&")  # bash has continued it by now
                    pane.wait_until(stopped, "stopped again in the background")
                pane.run("kill %1")
                pane.wait_for("Exit %d" % (128 + signal.SIGTERM))
                self.assertNotIn("QuILLARD", pane.screen())
                pane.run("stty -g > after")
                self.assertEqual(self.shell_record(work, "after"), self.shell_record(work, "before"))
                pane.close()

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
