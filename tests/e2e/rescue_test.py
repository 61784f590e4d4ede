"""No typed text lost: the editor's rescue file after a kill, a second Quillard told of the
first, and the line on standard error when a quit finds no place for the text.

A killed editor (SIGKILL, SIGSEGV) leaves the rescue file it kept a few seconds after typing
paused; the next Quillard in the same directory offers that text when the file is edited,
Yes shows it, SAVE FILE writes it and no rescue file is left.
"""
import os
import shlex
import signal
import unittest

from quillard_screen import Filepath, Filexxx, Ray1, exit_program, press_ok, read, start, work_dir
from tmux_driver import QUOTED_BINARY

SCENE = b"sphere { 0, 1 }\r\n"
# Core dumps off: a crash leaves nothing in the work directory but what Quillard wrote.
NO_CORE = "sh -c " + shlex.quote("ulimit -c 0; exec " + QUOTED_BINARY)


def rescue_files(directory):
    return sorted(n for n in os.listdir(directory) if ".quillard.rescue" in n)


def joined(pane):
    """The screen's rows joined: a line the pane wrapped reads whole, its blanks kept."""
    return pane._tmux("capture-pane", "-p", "-J").stdout


def open_editor(pane, name_shown):
    """From the panel: Br, the first file, Add, and Edit on it; waits for the editor's caption."""
    pane.click(*Ray1.BROWSE_FILE)
    pane.wait_for("WORK FILES")
    pane.click(Filepath.FILE_X, Filepath.FILE_FIRST_ROW)
    pane.click(*Filepath.ADD)
    pane.click(Filepath.ENTRY_X, Filepath.ENTRY_FIRST_ROW)
    pane.click(*Filepath.EDIT)
    pane.wait_until(lambda: name_shown in pane.rows()[2], "the editor with %s" % name_shown)


class Rescue(unittest.TestCase):
    def test_a_killed_editor_leaves_its_text_for_the_next_edit(self):
        for number in (signal.SIGKILL, signal.SIGSEGV):
            with self.subTest(signal=number.name):
                work = work_dir(self, {"scene.pov": SCENE})
                pane = start(self, work, command=NO_CORE)
                open_editor(pane, "scene.pov")
                pane.type("box { 0, 1 }")
                pane.keys("Enter")
                pane.wait_until(lambda: "box { 0, 1 }" in pane.rows()[Filexxx.TEXT_FIRST_ROW], "the typed line")
                rescue = os.path.join(work, ".scene.pov.quillard.rescue")
                pane.wait_until(lambda: os.path.exists(rescue) and b"box" in read(rescue), "the rescue file")
                os.kill(pane.pid(), number)
                self.assertEqual(pane.exit_status(), 128 + number)
                pane.close()
                self.assertEqual(read(os.path.join(work, "scene.pov")), SCENE)

                again = start(self, work)
                open_editor(again, "scene.pov")
                again.wait_until(lambda: "Recover it?" in joined(again), "the recovery question")
                self.assertIn("Unsaved text of scene.pov from ", joined(again))
                again.keys("Enter")  # Yes, the default
                again.wait_until(lambda: again.rows()[Filexxx.TEXT_FIRST_ROW][Filexxx.TEXT_X:].startswith("box { 0, 1 }"),
                                 "the rescued text")
                again.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
                path = os.path.join(work, "scene.pov")
                again.wait_until(lambda: read(path) != SCENE, "the save")
                self.assertEqual(read(path), b"box { 0, 1 }\r\n" + SCENE)
                again.wait_until(lambda: not rescue_files(work), "the rescue file to go")
                again.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
                exit_program(self, again)
                self.assertEqual(sorted(os.listdir(work)), ["scene.pov"])

    def test_a_second_quillard_on_the_file_is_told_the_first_ones_process_id(self):
        work = work_dir(self, {"scene.pov": SCENE})
        first = start(self, work)
        open_editor(first, "scene.pov")
        first.type("// first")
        first.wait_until(lambda: rescue_files(work), "the first one's rescue file")
        second = start(self, work)
        open_editor(second, "scene.pov")
        told = "scene.pov is open in another Quillard (process %d)!" % first.pid()
        second.wait_until(lambda: told in joined(second), "the second one told of the first")
        press_ok(second, "WARNING")
        second.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        exit_program(self, second)
        first.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        first.wait_for("Save changes to scene.pov?")
        first.keys("Left", "Enter")  # No, left of Cancel, the default
        exit_program(self, first)
        self.assertEqual(read(os.path.join(work, "scene.pov")), SCENE)
        self.assertEqual(rescue_files(work), [], "a rescue file was left after No")

    def test_sigterm_with_nowhere_to_write_says_the_text_was_lost(self):
        """The file's directory (the start directory) and HOME read-only, a name of 250
        bytes: standard error names each place tried. Run as an unprivileged user where the
        tests run as root, for whom no directory is read-only."""
        name = "n" * 246 + ".pov"
        work = work_dir(self, {name: SCENE, "home/.keep": b""})
        home = os.path.join(work, "home")
        command = QUOTED_BINARY
        if os.geteuid() == 0:
            for path in (work, home):
                os.chmod(path, 0o755)
            reach = os.path.dirname(work)
            while reach != "/":
                if os.stat(reach).st_mode & 0o005 != 0o005:
                    self.skipTest("the unprivileged user cannot reach %s" % reach)
                reach = os.path.dirname(reach)
            command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + QUOTED_BINARY
        else:
            os.chmod(home, 0o555)
            os.chmod(work, 0o555)
            self.addCleanup(os.chmod, work, 0o755)
            self.addCleanup(os.chmod, home, 0o755)
        pane = start(self, work, command=command, env={"HOME": home, "XDG_STATE_HOME": None})
        open_editor(pane, "nnnnnnnn")
        pane.wait_until(lambda: "cannot be kept for a crash" in joined(pane), "the load's warning")
        press_ok(pane, "WARNING")
        pane.type("x")
        pane.wait_until(lambda: pane.rows()[Filexxx.TEXT_FIRST_ROW][Filexxx.TEXT_X:].startswith("xsphere"),
                        "the typed text")
        pane.send_signal(signal.SIGTERM)
        self.assertEqual(pane.exit_status(), 128 + signal.SIGTERM)
        pane.wait_until(lambda: "could not be kept anywhere: tried" in joined(pane), "the line on standard error")
        line = joined(pane)
        for place in (work, home, os.path.join(home, ".local/state/quillard")):
            self.assertIn(place + ":", line)
        self.assertEqual(read(os.path.join(work, name)), SCENE)
        pane.close()


if __name__ == "__main__":
    unittest.main()
