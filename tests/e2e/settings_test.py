"""Options -> Write .CFG -> restart -> the options come back; a write that fails says why."""
import os
import shlex
import unittest

from quillard_screen import Ray1, choose_item, exit_program, press_ok, read, start, work_dir
from tmux_driver import QUOTED_BINARY

DEF = b"+l/usr/share/povray-3.7/include \r\n+l/tmp \r\n"
# The options of the settings file's worked example, and the file they give.
EXAMPLE_CFG = b"4,2,3,0,1,0,0,0,0,1,9,3\r\n"


def set_example_options(pane):
    choose_item(pane, Ray1.DISPLAY, 5)     # 4 Tseng 4000
    choose_item(pane, Ray1.PALETTE, 3)     # G Grey Scale
    choose_item(pane, Ray1.RESOLUTION, 4)  # w640xh480   64
    choose_item(pane, Ray1.FORMAT, 1)      # t Targa
    pane.click(Ray1.CHECK_X, Ray1.DISPLAY_TRACE)
    pane.click(Ray1.CHECK_X, Ray1.SAVE_BUFFER)
    for _ in range(9):
        pane.click(Ray1.QUALITY_RIGHT, Ray1.QUALITY_ROW)
    for _ in range(3):
        pane.click(Ray1.ANTIALIAS_RIGHT, Ray1.ANTIALIAS_ROW)
    pane.wait_for("│ .3│")


class WriteCfgJourney(unittest.TestCase):
    def test_options_written_come_back_after_a_restart(self):
        work = work_dir(self, {"POVRAY.DEF": DEF})
        pane = start(self, work)
        set_example_options(pane)
        pane.click(*Ray1.WRITE_CFG)
        press_ok(pane, "CONFIG File written!")
        self.assertEqual(read(os.path.join(work, "QUILLARD.CFG")), EXAMPLE_CFG)
        exit_program(self, pane)

        pane = start(self, work)
        rows = pane.rows()
        self.assertIn("│Incl: │ray-3.7/include │    4 Tseng 4000      ↓     [X] Display Trace", rows[4])
        self.assertIn("│Image:│/tmp            │", rows[7])
        self.assertIn("G Grey Scale      ↓     [ ] Continue Trace", rows[8])
        self.assertIn("[X] Save Buffer On", rows[9])
        self.assertIn("Quality ←░░░░░░░░░█→  │ 9 │", rows[11])
        self.assertIn("w640xh480   64    ↓", rows[12])
        self.assertIn("Anti-Al ←░░░█░░░░░░░→ │ .3│", rows[14])
        self.assertIn("t Targa           ↓", rows[16])
        for row in (5, 6, 7, 8):
            self.assertIn("[ ]", rows[row])

        # Writing again asks first; Cancel, the default, keeps the file and shows nothing more.
        pane.click(Ray1.CHECK_X, Ray1.VERBOSE)
        pane.click(*Ray1.WRITE_CFG)
        pane.wait_for("File already exists! Overwrite?")
        pane.keys("Enter")
        pane.wait_gone("File already exists! Overwrite?")
        self.assertNotIn("ADVICE", pane.screen())
        self.assertEqual(read(os.path.join(work, "QUILLARD.CFG")), EXAMPLE_CFG)
        # OK replaces it.
        pane.click(*Ray1.WRITE_CFG)
        pane.wait_for("File already exists! Overwrite?")
        pane.keys("Left", "Enter")
        press_ok(pane, "CONFIG File written!")
        self.assertEqual(read(os.path.join(work, "QUILLARD.CFG")), b"4,2,3,0,1,1,0,0,0,1,9,3\r\n")
        exit_program(self, pane)
        self.assertEqual(sorted(os.listdir(work)), ["POVRAY.DEF", "QUILLARD.CFG"], "a temporary file was left")

    def test_a_write_that_fails_shows_a_warning_with_the_reason(self):
        cases = [  # what stands in the way, the directories made first, how it starts, the system's reason
            ("a directory of that name", ["QUILLARD.CFG"], QUOTED_BINARY, "Is a directory"),
            # Past the file size limit the write fails (SIGXFSZ is ignored) instead of killing the program.
            ("a file size limit of 0", [], "sh -c %s" % shlex.quote("ulimit -f 0 && exec " + QUOTED_BINARY), "File too large"),
        ]
        for obstacle, dirs, command, reason in cases:
            with self.subTest(obstacle):
                work = work_dir(self, {"POVRAY.DEF": DEF}, dirs=dirs)
                pane = start(self, work, command=command)
                pane.click(*Ray1.WRITE_CFG)
                shot = pane.wait_for("WARNING")
                self.assertIn("File not written!", shot)
                self.assertIn(reason, shot)
                self.assertNotIn("CONFIG File written!", shot)
                press_ok(pane, "File not written!")
                self.assertEqual(sorted(os.listdir(work)), sorted(["POVRAY.DEF"] + dirs), "a file was left")
                exit_program(self, pane)
                pane.close()

if __name__ == "__main__":
    unittest.main()
