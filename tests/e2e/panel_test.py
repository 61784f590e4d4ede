"""First start: the panel in a directory without settings files, then Exit."""
import os
import unittest

from quillard_screen import FIRST_START, Ray1, exit_program, start, work_dir


class FirstStart(unittest.TestCase):
    def test_panel_at_first_start_then_exit(self):
        work = work_dir(self)
        pane = start(self, work)
        self.assertEqual(pane.screen(), FIRST_START)
        # The caret stands in the first text box, Incl_Txt.
        self.assertEqual(pane.modes()["cursor"], 1)
        self.assertEqual(pane.cursor(), Ray1.INCL_TEXT)
        # Ctrl+C does nothing (Exit is the way out). Lists and read-outs work before anything
        # is saved; nothing is written by using them.
        pane.keys("C-c")
        pane.keys(*["Tab"] * 6)  # Incl_Txt to Dis_Cmb
        pane.keys("F4", "Down", "Down", "Enter")  # the list opens with no bar: nothing is chosen
        pane.wait_for("1 VGA 320x200")
        pane.click(Ray1.ANTIALIAS_RIGHT, Ray1.ANTIALIAS_ROW)
        pane.wait_for("│ .1│")
        pane.click(Ray1.ANTIALIAS_LEFT, Ray1.ANTIALIAS_ROW)
        pane.wait_for("│ 0 │")
        exit_program(self, pane)
        self.assertEqual(os.listdir(work), [], "the first start wrote a file")


if __name__ == "__main__":
    unittest.main()
