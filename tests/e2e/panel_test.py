"""The control panel in a real terminal: start, choose a list item, Help, About, Exit."""
import os
import tempfile
import unittest

from tmux_driver import Pane

BINARY = os.environ.get("QUILLARD_BINARY", "quillard")


class PanelJourney(unittest.TestCase):
    def test_start_choose_help_about_exit(self):
        work = tempfile.mkdtemp(prefix="quillard-panel-")
        with Pane(BINARY, cwd=work) as pane:
            pane.wait_for("QuILLARD 1.1")
            shot = pane.wait_for("Click Arrow")
            self.assertIn(">>>  Library Paths   <<<", shot)
            self.assertIn("MESSAGE:   Trace 0 Complete.", shot)
            # Tab from Incl_Txt to Dis_Cmb is six steps; open it and take the second item.
            pane.keys(*["Tab"] * 6)
            pane.keys("F4", "Down", "Enter")
            pane.wait_for("1 VGA 320x200")
            # Help: the button row is on screen row 22; Help at column 59.
            pane.click(59, 22)
            pane.wait_for("Quillard Help")
            pane.wait_for("Exit                 Click on 'Exit'.")
            pane.keys("Enter")
            pane.wait_gone("Quillard Help")
            pane.click(70, 22)
            pane.wait_for("About Quillard 1.1")
            pane.wait_for("Version 1.1 - 18/4/93")
            pane.keys("Enter")
            pane.wait_gone("About Quillard 1.1")
            pane.click(38, 22)
            self.assertEqual(pane.exit_status(), 0)
            before, after = pane.terminal_modes()
            self.assertEqual(before, after, "the terminal modes were not given back")


if __name__ == "__main__":
    unittest.main()
