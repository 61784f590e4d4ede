"""TRACE with a stand-in `povray` on PATH that records how it was started.

The stand-in records its arguments, its POVINI, the terminal's modes, its signal mask and
ignored signals, its open descriptors and its process group, then ends as its scene's name
says: "exit1" with status 1, "killed" by SIGKILL, anything else with 0.

One of the slowest journeys: every case starts the panel in a pane of its own and waits for
whole TRACE batches and the panel's return between the runs.
"""
import os
import stat
import unittest

from quillard_screen import (Ray1, choose_item, exit_program, panel_screen, press_ok, read, set_work_list, start,
                             work_dir)
from tmux_driver import BINARY, NORMAL_MODES, QUOTED_BINARY

FAKE_POVRAY = r"""#!/bin/sh
n=$(( $(ls "$FAKE_DIR" | grep -c '^argv\.') + 1 ))
: > "$FAKE_DIR/running.$n"
stty -g > "$FAKE_DIR/stty.$n"
grep -E '^(SigBlk|SigIgn):' /proc/self/status > "$FAKE_DIR/signals.$n"
ls /proc/self/fd | tr '\n' ' ' > "$FAKE_DIR/fds.$n"
cut -d' ' -f5,8 /proc/$$/stat > "$FAKE_DIR/groups.$n"
echo $$ > "$FAKE_DIR/pid.$n"
printf '%s' "$POVINI" > "$FAKE_DIR/povini.$n"
[ -n "$POVINI" ] && cat "$POVINI" > "$FAKE_DIR/povini-text.$n"
if [ -e "$FAKE_DIR/hold" ]; then
  i=0; while [ ! -e "$FAKE_DIR/release" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done
fi
for a in "$@"; do printf '%s\n' "$a"; done > "$FAKE_DIR/argv.$n"
case "$1" in
  *exit1*) exit 1 ;;
  *killed*) kill -KILL $$ ;;
esac
exit 0
"""

# A stand-in command interpreter: appends its arguments, one per line, to one record.
FAKE_INTERPRETER = r"""#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >> "$FAKE_DIR/argv.1"
"""

DEF = b"+l/usr/share/povray-3.7/include \r\n+l%s \r\n"


class TraceWithStandIn(unittest.TestCase):
    def setUp(self):
        self.work = work_dir(self, {"img/" + n: b"" for n in ("CHESS.POV", "GLASS.POV")}, dirs=["bin", "fake"])
        self.fake = os.path.join(self.work, "fake")
        self.image_dir = os.path.join(self.work, "img")
        with open(os.path.join(self.work, "POVRAY.DEF"), "wb") as f:
            f.write(DEF % self.image_dir.encode())

    def install(self, name, text=FAKE_POVRAY):
        path = os.path.join(self.work, "bin", name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, stat.S_IRWXU)
        return path

    def start_with(self, env, command=QUOTED_BINARY):
        # POV-Ray has a window system for its display unless a test takes it away.
        variables = {"PATH": os.path.join(self.work, "bin") + ":" + os.environ["PATH"], "FAKE_DIR": self.fake,
                     "COMSPEC": None, "DISPLAY": ":99", "WAYLAND_DISPLAY": None}
        variables.update(env)
        return start(self, self.work, command=command, env=variables)

    def record(self, kind, run):
        return read(os.path.join(self.fake, "%s.%d" % (kind, run))).decode()

    def runs(self):
        return len([n for n in os.listdir(self.fake) if n.startswith("argv.")])

    def set_worked_example(self, pane):
        set_work_list(pane, 2)  # CHESS.POV, GLASS.POV
        choose_item(pane, Ray1.DISPLAY, 5)     # 4 Tseng 4000
        choose_item(pane, Ray1.PALETTE, 2)     # 3 3-3-2 RGB
        choose_item(pane, Ray1.RESOLUTION, 3)  # w320xh200   15
        choose_item(pane, Ray1.FORMAT, 1)      # t Targa
        for row in (Ray1.DISPLAY_TRACE, Ray1.PROMPT_EXIT, Ray1.SAVE_BUFFER):
            pane.click(Ray1.CHECK_X, row)
        for _ in range(9):
            pane.click(Ray1.QUALITY_RIGHT, Ray1.QUALITY_ROW)
        for _ in range(3):
            pane.click(Ray1.ANTIALIAS_RIGHT, Ray1.ANTIALIAS_ROW)
        pane.wait_for("│ .3│")

    def wait_for_count(self, pane, count):
        def counted():
            shot = panel_screen(pane)
            return shot if shot and "Trace %d Complete." % count in shot else None
        return pane.wait_until(counted, "the count %d on the progress line" % count)

    def test_worked_example_runs_povray_directly_in_its_37_spellings(self):
        self.install("povray")
        pane = self.start_with({})
        self.set_worked_example(pane)
        pane.click(*Ray1.TRACE)
        self.wait_for_count(pane, 2)
        self.assertNotIn("WARNING", pane.screen())
        self.assertEqual(self.runs(), 2)
        options = ["+d43", "+ft", "+w320", "+h200", "+q9", "+p", "+a0.3", "+b"]
        self.assertEqual(self.record("argv", 1).split("\n")[:-1], ["-iCHESS.POV", "-oCHESS.tga"] + options)
        self.assertEqual(self.record("argv", 2).split("\n")[:-1], ["-iGLASS.POV", "-oGLASS.tga"] + options)
        # POVINI: POV-Ray's own settings first, then the +l lines of POVRAY.DEF as library paths.
        system_ini, include, images = self.record("povini-text", 1).splitlines()
        self.assertRegex(system_ini, r'^Include_Ini="/.*/povray\.ini"$')
        self.assertTrue(os.path.isfile(system_ini[len('Include_Ini="'):-1]))
        self.assertEqual(include, 'Library_Path="/usr/share/povray-3.7/include"')
        self.assertEqual(images, 'Library_Path="%s"' % self.image_dir)
        self.assertFalse(os.path.exists(self.record("povini", 1)), "the generated settings file was left behind")
        exit_program(self, pane)

    def test_without_a_window_system_povray_gets_no_display_and_a_run_without_image_shows_none(self):
        self.install("povray")
        pane = self.start_with({"DISPLAY": None})
        self.set_worked_example(pane)
        pane.click(*Ray1.TRACE)
        # Prompt prior exit is on, but the stand-in writes no image: nothing to wait for.
        self.assertNotIn("WARNING", self.wait_for_count(pane, 2))
        options = ["-d", "+ft", "+w320", "+h200", "+q9", "+p", "+a0.3", "+b"]
        self.assertEqual(self.record("argv", 1).split("\n")[:-1], ["-iCHESS.POV", "-oCHESS.tga"] + options)
        exit_program(self, pane)
        self.assertNotIn("rendered in", pane.screen())

    def test_with_comspec_the_interpreter_gets_the_line_as_built(self):
        interpreter = self.install("cmd", FAKE_INTERPRETER)
        pane = self.start_with({"COMSPEC": interpreter, "DISPLAY": None})  # the same line without windows
        self.set_worked_example(pane)
        pane.click(*Ray1.TRACE)
        self.wait_for_count(pane, 2)
        line = "povray -i%s -o%s +d43 +ft +w320 +h200 +q9  +p +a.3  +b30 "
        self.assertEqual(self.record("argv", 1),
                         "/C\n%s\n/C\n%s\n" % (line % ("CHESS.POV", "CHESS.tga"), line % ("GLASS.POV", "GLASS.tga")))
        exit_program(self, pane)

    def test_child_gets_a_cooked_terminal_in_the_foreground_and_a_clean_start(self):
        self.install("povray")
        open(os.path.join(self.fake, "hold"), "w").close()
        pane = self.start_with({})
        panel = set_work_list(pane, 1)
        pane.click(*Ray1.TRACE)
        pane.wait_for_file(os.path.join(self.fake, "running.1"), "povray did not start")
        pane.wait_for_file(os.path.join(self.fake, "pid.1"), "povray did not record itself")
        # While povray runs the panel is hidden and the terminal is in its normal modes.
        self.assertEqual(pane.modes(), NORMAL_MODES)
        self.assertNotIn("QuILLARD", pane.screen())
        open(os.path.join(self.fake, "release"), "w").close()
        after = self.wait_for_count(pane, 1)
        self.assertEqual(after, panel.replace("Trace 0 Complete.", "Trace 1 Complete."), "the panel came back changed")

        self.assertEqual(self.record("stty", 1).strip(), pane.stty_before(),
                         "povray did not get the terminal in the modes the shell had")
        self.assertEqual(self.record("signals", 1), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n")
        self.assertEqual(self.record("fds", 1), "0 1 2 3 ", "descriptors beyond 0, 1, 2 (3 is ls's own)")
        pid = self.record("pid", 1).strip()
        self.assertEqual(self.record("groups", 1).split(), [pid, pid], "not its own group in the foreground")
        exit_program(self, pane)

    def test_started_by_make_povray_still_starts_with_no_signal_ignored_or_blocked(self):
        # make starts its recipes through posix_spawn, which leaves glibc's own signals (32 and
        # 33) ignored; the recipe's shell records what Quillard inherits, then becomes it.
        self.install("povray")
        with open(os.path.join(self.work, "Makefile"), "w") as f:
            f.write('panel:\n\tgrep SigIgn /proc/self/status > inherited; exec "$$QUILLARD"\n')
        pane = self.start_with({"QUILLARD": BINARY}, command="make -s")
        set_work_list(pane, 1)
        pane.click(*Ray1.TRACE)
        self.wait_for_count(pane, 1)
        exit_program(self, pane)
        inherited = int(read(os.path.join(self.work, "inherited")).split()[1], 16)
        if inherited & (3 << 31) == 0:
            self.skipTest("this make starts its recipes with signals 32 and 33 at their defaults")
        self.assertEqual(self.record("signals", 1), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n")

    def test_runs_that_fail_are_named_and_the_panel_comes_back_whole(self):
        for name in ("exit1.pov", "killed.pov", "ok.pov"):
            open(os.path.join(self.image_dir, name), "w").close()
        self.install("povray")
        pane = self.start_with({})
        panel = set_work_list(pane, 5)  # CHESS.POV, GLASS.POV, exit1.pov, killed.pov, ok.pov
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("These runs did not end well:")
        self.assertIn("exit1.pov: exit status 1", shot)
        self.assertIn("killed.pov: ended by signal 9", shot)
        self.assertNotIn("ok.pov:", shot)
        press_ok(pane, "These runs did not end well:")
        self.assertEqual(self.wait_for_count(pane, 5), panel.replace("Trace 0 Complete.", "Trace 5 Complete."))
        self.assertEqual(self.runs(), 5, "a failed run stopped the others")
        exit_program(self, pane)

    def test_povray_that_cannot_be_found_is_reported(self):
        pane = self.start_with({"PATH": os.path.join(self.work, "bin")})  # no povray there
        panel = set_work_list(pane, 1)
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("These runs did not end well:")
        self.assertIn("CHESS.POV: not started: povray: No such file or directory", shot)
        press_ok(pane, "These runs did not end well:")
        self.assertEqual(self.wait_for_count(pane, 1), panel.replace("Trace 0 Complete.", "Trace 1 Complete."))
        exit_program(self, pane)

    def test_an_option_povray_37_lacks_is_named_and_nothing_runs(self):
        self.install("povray")
        pane = self.start_with({})
        set_work_list(pane, 1)
        choose_item(pane, Ray1.FORMAT, 2)  # d Dump: +fd
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("WARNING")
        self.assertIn("POV-Ray 3.7 cannot take these options:", shot)
        self.assertIn("+fd", shot)
        self.assertIn("Nothing was traced.", shot)
        press_ok(pane, "Nothing was traced.")
        self.assertIn("Trace 0 Complete.", pane.screen())
        self.assertEqual(self.runs(), 0)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
