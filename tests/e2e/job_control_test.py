"""A TRACE as a job of an interactive shell: Quillard and POV-Ray are one job. Ctrl+Z during a
run (or SIGTSTP sent to Quillard) stops both and gives the prompt back, `fg` lets the run go
on to its end; after a stop from outside, `bg` lets the TRACE go on in the background, its
next run too, and leaves the terminal to the shell until `fg` brings the panel back."""
import os
import signal
import sys
import unittest

from quillard_screen import (Ray1, panel_screen, press_ok, read, set_work_list, stand_in_povray, wait_for_panel,
                             work_dir)
from tmux_driver import BINARY, NORMAL_MODES, ShellPane

# A stand-in `povray` that ticks into a file until $FAKE_DIR/go exists or it has ticked
# $TICKS times, then ends; a run of B.POV fails with a message. One process, as POV-Ray is: a
# shell script's `sleep` could be stopped between its fork and its exec, where the shell,
# waiting for the exec, cannot stop.
TICKING_POVRAY = """#!%s
import os, sys, time
fake = os.environ["FAKE_DIR"]
with open(fake + "/pid.tmp", "w") as f:
    f.write("%%d\\n" %% os.getpid())
os.rename(fake + "/pid.tmp", fake + "/pid")
for _ in range(int(os.environ["TICKS"])):
    if os.path.exists(fake + "/go"):
        break
    with open(fake + "/ticks", "a") as f:
        f.write("tick\\n")
    time.sleep(0.05)
if "B.POV" in " ".join(sys.argv):
    sys.stderr.write("Parse Error: No matching } in {\\n")
    sys.exit(1)
""" % sys.executable


def state(pid):
    """The process's state letter (T: stopped), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


class JobControl(unittest.TestCase):
    def start_shell(self, files, ticks):
        work = self.work = work_dir(self, {"img/" + name: b"" for name in files}, dirs=["fake"])
        self.fake = os.path.join(work, "fake")
        env = dict(stand_in_povray(work, TICKING_POVRAY), FAKE_DIR=self.fake, TICKS=str(ticks))
        pane = self.pane = ShellPane(cwd=work, env=env)
        self.addCleanup(pane.close)
        pane.run("echo $$ > shell.before")
        pane.run("sh -c 'echo $$ > quillard.pid; exec %s'" % BINARY)
        wait_for_panel(pane)
        set_work_list(pane, len(files))
        return pane

    def file(self, name):
        return os.path.join(self.work, name)

    def whole_line(self, name):
        """A file the shell writes, once it is written whole (a line)."""
        path = self.file(name)
        return self.pane.wait_until(lambda: os.path.exists(path) and read(path).endswith(b"\n") and read(path),
                                    "the shell's %s" % name)

    def quillard(self):
        return int(self.whole_line("quillard.pid"))

    def povray(self):
        path = os.path.join(self.fake, "pid")
        self.pane.wait_until(lambda: os.path.exists(path) and read(path).endswith(b"\n"), "POV-Ray's run")
        return int(read(path))

    def ticks(self):
        path = os.path.join(self.fake, "ticks")
        return read(path).count(b"tick") if os.path.exists(path) else 0

    def exit_to_the_same_shell(self):
        self.pane.click(*Ray1.EXIT)
        self.pane.wait_for(ShellPane.PROMPT_SHOWN)
        self.pane.run("echo $? $$ > shell.after")
        self.assertEqual(self.whole_line("shell.after"), b"0 " + self.whole_line("shell.before"))
        self.assertEqual(self.pane.modes(), NORMAL_MODES)

    def test_ctrl_z_stops_povray_too_and_fg_lets_the_trace_go_on(self):
        for stop in ("Ctrl+Z", "SIGTSTP from outside"):
            with self.subTest(stop=stop):
                pane = self.start_shell(["A.POV", "B.POV"], ticks=40)
                pane.click(*Ray1.TRACE)
                povray = self.povray()
                pane.wait_until(lambda: self.ticks() >= 3, "POV-Ray ticking")
                if stop == "Ctrl+Z":
                    pane.keys("C-z")
                else:
                    os.kill(self.quillard(), signal.SIGTSTP)
                pane.wait_for("Stopped")
                pane.wait_until(lambda: state(povray) == "T", "POV-Ray stopped")
                self.assertEqual(state(self.quillard()), "T")
                self.assertEqual(pane.modes(), NORMAL_MODES)
                # The shell has its terminal: a command runs, and POV-Ray ticks no more meanwhile.
                stopped_at = self.ticks()
                pane.run("echo alive > alive")
                self.assertEqual(self.whole_line("alive"), b"alive\n")
                self.assertEqual(self.ticks(), stopped_at)
                pane.run("fg")
                # The first run goes on to its end, the second fails: the WARNING names only that one.
                box = pane.wait_for("WARNING", timeout=30)
                self.assertEqual(self.ticks(), 80)
                self.assertIn("B.POV: Parse Error: No matching } in {", box)
                self.assertNotIn("A.POV:", box)
                press_ok(pane, "WARNING")
                shot = wait_for_panel(pane)
                self.assertIn("Trace 2 Complete.", shot)
                self.exit_to_the_same_shell()

    def test_stopped_from_outside_then_bg_the_shell_keeps_its_terminal(self):
        pane = self.start_shell(["A.POV", "B.POV"], ticks=600)
        pane.click(*Ray1.TRACE)
        first = self.povray()
        quillard = self.quillard()
        os.kill(quillard, signal.SIGSTOP)
        pane.wait_for("Stopped")
        pane.run("bg")
        pane.wait_until(lambda: state(quillard) not in ("T", None), "Quillard continued in the background")
        # The runs end while the job is in the background: the second one runs too, and then
        # the program waits, stopped, for the terminal instead of taking it from the shell.
        open(os.path.join(self.fake, "go"), "w").close()
        pane.wait_until(lambda: self.povray() != first, "the second run")
        pane.wait_until(lambda: state(quillard) == "T", "Quillard waiting for the foreground")
        pane.run("echo alive > alive")
        self.assertEqual(self.whole_line("alive"), b"alive\n")
        self.assertIsNone(panel_screen(pane))
        pane.run("fg")
        box = pane.wait_for("WARNING")
        self.assertIn("B.POV: Parse Error: No matching } in {", box)
        self.assertNotIn("A.POV:", box)
        press_ok(pane, "WARNING")
        self.assertIn("Trace 2 Complete.", wait_for_panel(pane))
        self.exit_to_the_same_shell()


if __name__ == "__main__":
    unittest.main()
