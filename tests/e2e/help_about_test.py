"""Help on every form that has one, and the About box over the panel."""
import unittest

from quillard_screen import Dirpath, Filepath, Info, Ray1, exit_program, start, wait_for_panel, work_dir

PANEL_HELP = """\
To Set...                      Action
---------                      ------
Library Paths        Click blue 'Browse' button.
Work File(s)         Click blue 'Br' button.
Video Options        Click on down arrow,
                     then click on setting.
Trace Options        Click check box to toggle,
                     or click on scroll bar arrows.

To Activate...                 Action
--------------                 ------
Write .CFG           Choose video/trace options,
                     then click on 'Write .CFG'
TRACE                Choose all settings,
                     then click on 'TRACE'.
Exit                 Click on 'Exit'."""

LIBRARY_PATHS_HELP = """\
To Set...                      Action
---------                      ------
Include Direc.     Ensure Include option is
                   selected, then double
                   click on directory.
Image Direc.       Ensure Image option is
                   selected, then double
                   click on directory.

To Activate...                 Action
--------------                 ------
Write .DEF         Ensure Include/Image dirs
                   are chosen, then click on
                   'Write .DEF'
Return to Control  Click on 'Return to Control'"""

WORK_FILES_HELP = """\
To Activate..                  Action
-------------                  ------
Add files to       Click on file in left
Work List          list, then on 'Add'
                   to add to work list.

Remove files       Click on file in work
from Work List     list, then on 'Remove'
                   to remove from list.

Edit               Ensure file to edit is
                   chosen from work list,
                   then click on 'Edit'
Return to Control  Click on 'Return to Control'"""


class HelpAndAbout(unittest.TestCase):
    def assert_help_box(self, pane, title, text):
        """The box titled `title` shows `text` line under line, all starting in one column."""
        shot = pane.wait_for(title)
        rows = shot.split("\n")
        lines = text.split("\n")
        top = next(y for y, row in enumerate(rows) if lines[0] in row)
        column = rows[top].index(lines[0])
        for i, line in enumerate(lines):
            self.assertEqual(rows[top + i][column:column + len(line)], line, "line %d of %s" % (i + 1, title))
        self.assertIn(title, rows[top - 2], "the title is not just above the text")
        self.assertIn("< OK >", rows[top + len(lines) + 1])
        return top + len(lines) + 1  # the row of the OK button

    def test_help_on_every_form_and_about(self):
        work = work_dir(self, dirs=["img"])
        with open(work + "/POVRAY.DEF", "wb") as f:
            f.write(b"+l%s \r\n+l%s \r\n" % (work.encode(), work.encode() + b"/img"))
        pane = start(self, work)
        panel = wait_for_panel(pane)

        # The panel's help, closed by Enter on its one button.
        pane.click(*Ray1.HELP)
        self.assert_help_box(pane, "Quillard Help", PANEL_HELP)
        pane.keys("Enter")
        self.assertEqual(wait_for_panel(pane), panel)

        # About: centred at column 8, row 5, over the panel, which stays loaded.
        pane.click(*Ray1.ABOUT)
        rows = pane.wait_for("Version 1.1 - 18/4/93").split("\n")
        self.assertEqual(rows[5][8], "┌")
        self.assertEqual(rows[5][70], "┐")
        self.assertIn("About Quillard 1.1", rows[5])
        self.assertEqual(rows[19][8:71], "└" + "─" * 61 + "┘")
        self.assertIn("OK", rows[Info.OK[1]])
        pane.click(*Info.OK)
        self.assertEqual(wait_for_panel(pane), panel, "the panel changed under the About box")

        # The library paths form's help, closed by Esc.
        pane.click(*Ray1.BROWSE_PATHS)
        pane.wait_for("LIBRARY PATHS")
        pane.click(*Dirpath.HELP)
        self.assert_help_box(pane, "LIBRARY PATHS Help", LIBRARY_PATHS_HELP)
        pane.keys("Escape")
        pane.wait_gone("LIBRARY PATHS Help")
        pane.click(*Dirpath.RETURN)
        wait_for_panel(pane)

        # The work files form's help, closed by a click on OK.
        pane.click(*Ray1.BROWSE_FILE)
        pane.wait_for("WORK FILES")
        pane.click(*Filepath.HELP)
        ok_row = self.assert_help_box(pane, "WORK FILES Help", WORK_FILES_HELP)
        pane.click(pane.rows()[ok_row].index("< OK >") + 2, ok_row)
        pane.wait_gone("WORK FILES Help")
        pane.click(*Filepath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
