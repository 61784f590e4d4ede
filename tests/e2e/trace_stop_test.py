"""Stopping a TRACE: Ctrl+C in a run stops the whole batch and the panel comes back with the
WARNING; SIGHUP, SIGTERM and SIGINT from outside stop POV-Ray and end the program, leaving
nothing behind; so does closing the terminal; a fatal signal leaves no settings file; POV-Ray's
error output copied to a pipe nobody reads fails quietly (SIGPIPE is ignored).

One of the slowest journeys: each way of stopping needs a panel of its own with a run under
way, and then waits for the program and the stand-in POV-Ray to be gone."""
import os
import shlex
import shutil
import signal
import stat
import sys
import time
import unittest

from quillard_screen import Ray1, assert_terminal_given_back, panel_screen, press_ok, set_work_list, start, work_dir
from tmux_driver import QUOTED_BINARY

# A stand-in `povray` that waits: it records its process id and POVINI, then sleeps.
WAITING_POVRAY = r"""#!/bin/sh
n=$(( $(ls "$FAKE_DIR" | grep -c '^pid\.') + 1 ))
printf '%s' "$POVINI" > "$FAKE_DIR/povini.$n"
echo $$ > "$FAKE_DIR/pid.$n"
exec sleep 30
"""

# A stand-in `povray` that fails with a message on its error output.
FAILING_POVRAY = r"""#!/bin/sh
echo "Parse Error: No matching } in {" >&2
exit 1
"""

# Runs a program with its error output on a pipe whose reader has gone, and SIGPIPE at its
# default action (Python itself starts with it ignored).
BROKEN_STDERR = ("import os, signal, sys; signal.signal(signal.SIGPIPE, signal.SIG_DFL); r, w = os.pipe(); "
                 "os.close(r); os.dup2(w, 2); os.execvp(sys.argv[1], sys.argv[1:])")

# A scene whose parsing takes POV-Ray 3.7 many seconds.
SLOW_SCENE = b"""#declare I = 0;
#while (I < 200000000) #declare I = I + 1; #end
sphere { 0, 1 pigment { rgb 1 } }
"""

WORK_FILES = ("A.POV", "B.POV", "C.POV")


def gone(pid):
    """Whether the process has ended (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):  # reading the file of a process as it ends
        return True


class TraceStop(unittest.TestCase):
    def start_panel(self, scene, povray=None, command=QUOTED_BINARY):
        self.work = work_dir(self, {"img/" + name: scene for name in WORK_FILES}, dirs=["bin", "fake"])
        self.fake = os.path.join(self.work, "fake")
        with open(os.path.join(self.work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % self.work.encode())
        env = {"FAKE_DIR": self.fake, "COMSPEC": None}
        if povray:
            path = os.path.join(self.work, "bin", "povray")
            with open(path, "w") as f:
                f.write(povray)
            os.chmod(path, stat.S_IRWXU)
            env["PATH"] = os.path.join(self.work, "bin") + ":" + os.environ["PATH"]
        pane = start(self, self.work, command=command, env=env)
        set_work_list(pane, 3)
        return pane

    def fake_record(self, kind, run):
        path = os.path.join(self.fake, "%s.%d" % (kind, run))
        with open(path) as f:
            return f.read().strip()

    def wait_for_run(self, pane):
        """Waits until the stand-in's first run is under way; its process id."""
        pid_file = os.path.join(self.fake, "pid.1")
        pane.wait_until(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file) > 0, "the first run")
        return int(self.fake_record("pid", 1))

    def assert_stopped_after_the_first_run(self, pane):
        box = pane.wait_for("WARNING", timeout=30)
        self.assertIn("A.POV: stopped by the user", box)
        self.assertIn("The rest were not run: B.POV C.POV", box)
        press_ok(pane, "WARNING")
        shot = pane.wait_until(lambda: panel_screen(pane), "the panel")
        self.assertIn("Trace 1 Complete.", shot)

    def test_ctrl_c_in_the_first_run_starts_no_second_one(self):
        pane = self.start_panel(b"", WAITING_POVRAY)
        pane.click(*Ray1.TRACE)
        povray = self.wait_for_run(pane)
        pane.keys("C-c")
        self.assert_stopped_after_the_first_run(pane)
        self.assertTrue(gone(povray))
        self.assertEqual(sorted(n for n in os.listdir(self.fake) if n.startswith("pid.")), ["pid.1"])
        self.assertFalse(os.path.exists(self.fake_record("povini", 1)), "the generated settings file was left")
        # Bracketed paste is on again after the hand-over: a pasted tab is text, not a focus move.
        pane.click(*Ray1.INCL_TEXT)
        pane.paste(b"x\ty")
        pane.wait_until(lambda: "x\u25cby" in pane.rows()[Ray1.INCL_TEXT[1]], "the pasted text in the Incl box")
        pane.click(*Ray1.EXIT)
        assert_terminal_given_back(self, pane, 0)

    @unittest.skipUnless(shutil.which("povray"), "povray is not installed")
    def test_ctrl_c_stops_the_real_povray_and_the_batch(self):
        pane = self.start_panel(SLOW_SCENE)
        pane.click(*Ray1.TRACE)
        pane.wait_for("Parsing", timeout=30)  # POV-Ray's own output, in the terminal
        time.sleep(0.5)
        pane.keys("C-c")
        self.assert_stopped_after_the_first_run(pane)
        pane.click(*Ray1.EXIT)
        assert_terminal_given_back(self, pane, 0)

    def test_sighup_and_sigterm_stop_povray_and_end_the_program(self):
        for number in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                pane = self.start_panel(b"", WAITING_POVRAY)
                pane.click(*Ray1.TRACE)
                povray = self.wait_for_run(pane)
                povini = self.fake_record("povini", 1)
                self.assertTrue(os.path.exists(povini))
                pane.send_signal(number)
                assert_terminal_given_back(self, pane, 128 + number)
                self.assertFalse(pane.marks_pastes(), "bracketed paste is still on")
                self.assertTrue(gone(povray), "POV-Ray is still running")
                self.assertEqual(sorted(n for n in os.listdir(self.fake) if n.startswith("pid.")), ["pid.1"])
                self.assertFalse(os.path.exists(povini), "the generated settings file was left")
                pane.close()

    def test_a_fatal_signal_during_a_run_ends_povray_and_leaves_its_output_in_place(self):
        # The stand-in writes two lines before it waits, as POV-Ray writes its progress.
        povray_that_writes = WAITING_POVRAY.replace("exec sleep 30", "printf 'Rendering 1\\nRendering 2\\n'\nexec sleep 30")
        for number in (signal.SIGQUIT, signal.SIGALRM):
            with self.subTest(signal=number.name):
                pane = self.start_panel(b"", povray_that_writes)
                pane.click(*Ray1.TRACE)
                povray = self.wait_for_run(pane)
                self.addCleanup(lambda: gone(povray) or os.kill(povray, signal.SIGKILL))
                povini = self.fake_record("povini", 1)
                shot = pane.wait_for("Rendering 2")
                pane.send_signal(number)
                assert_terminal_given_back(self, pane, 128 + number)
                pane.wait_until(lambda: gone(povray), "POV-Ray's end", timeout=5)
                self.assertFalse(os.path.exists(povini), "the generated settings file was left")
                # Nothing moved the cursor back over POV-Ray's lines: the program had left
                # its screen for the run, so it did not leave it again.
                rendered_row = shot.split("\n").index("Rendering 2")
                self.assertEqual(pane.screen().split("\n")[rendered_row], "Rendering 2")
                self.assertGreater(pane.cursor()[1], rendered_row)
                pane.close()

    def test_copying_povrays_errors_to_a_closed_pipe_is_no_end(self):
        command = "%s -c %s %s" % (shlex.quote(sys.executable), shlex.quote(BROKEN_STDERR), QUOTED_BINARY)
        pane = self.start_panel(b"", FAILING_POVRAY, command=command)
        pane.click(*Ray1.TRACE)
        box = pane.wait_for("WARNING")
        self.assertIn("A.POV: Parse Error: No matching } in {", box)
        press_ok(pane, "WARNING")
        pane.click(*Ray1.EXIT)
        assert_terminal_given_back(self, pane, 0)

    def test_closing_the_terminal_ends_both_programs(self):
        pane = self.start_panel(b"", WAITING_POVRAY)
        quillard = pane.pid()
        pane.click(*Ray1.TRACE)
        povray = self.wait_for_run(pane)
        povini = self.fake_record("povini", 1)
        pane._tmux("kill-server", check=False)
        pane.wait_until(lambda: gone(povray) and gone(quillard), "both programs ending", timeout=5)
        pane.wait_until(lambda: not os.path.exists(povini), "the generated settings file removed", timeout=5)


if __name__ == "__main__":
    unittest.main()
