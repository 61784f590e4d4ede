"""Library Paths: browse by double-clicks -> Write .DEF -> Return -> the panel shows them; the
next visit opens with both, so picking only a new image directory keeps the include one."""
import os
import unittest

from quillard_screen import Dirpath, Ray1, exit_program, press_ok, read, start, wait_for_panel, work_dir


class LibraryPathsJourney(unittest.TestCase):
    def test_browse_write_def_and_return(self):
        work = work_dir(self, dirs=["img", "inc", "new"])
        depth = work.count("/")  # the list's rows: "/", each directory down to `work`, its subdirectories
        self.assertLess(depth + 2, 14, "the work directory lies too deep for one page of the list")
        work_row = Dirpath.LIST_FIRST_ROW + depth
        pane = start(self, work)
        pane.click(*Ray1.BROWSE_PATHS)
        pane.wait_for("►inc")
        self.assertIn("(•) Include", pane.screen())

        # With Include selected, opening inc routes it to the include directory.
        pane.double_click(Dirpath.LIST_X, work_row + 2)
        pane.wait_for("▼inc")
        # Image, then up to the work directory and down into img.
        pane.click(*Dirpath.IMAGE)
        pane.wait_for("(•) Image")
        pane.double_click(Dirpath.LIST_X, work_row)
        pane.wait_for("►img")
        pane.double_click(Dirpath.LIST_X, work_row + 1)
        pane.wait_for("▼img")

        pane.click(*Dirpath.WRITE_DEF)
        press_ok(pane, "DEF File written!")
        inc, img = os.path.join(work, "inc"), os.path.join(work, "img")
        self.assertEqual(read(os.path.join(work, "POVRAY.DEF")),
                         b"+l%s \r\n+l%s \r\n" % (inc.encode(), img.encode()))

        pane.click(*Dirpath.RETURN)
        rows = wait_for_panel(pane).split("\n")
        # The panel shows each directory's last 15 characters.
        self.assertEqual(rows[4][8:23], inc[-15:])
        self.assertEqual(rows[7][8:23], img[-15:])

        pane.click(*Ray1.BROWSE_PATHS)
        pane.wait_for("►new")
        shown = pane.rows()
        self.assertEqual(shown[Dirpath.INCLUDE_TEXT_ROW][Dirpath.TEXT_X:Dirpath.TEXT_X + 18], inc[:18])
        self.assertEqual(shown[Dirpath.IMAGE_TEXT_ROW][Dirpath.TEXT_X:Dirpath.TEXT_X + 18], img[:18])
        pane.click(*Dirpath.IMAGE)
        pane.wait_for("(•) Image")
        pane.double_click(Dirpath.LIST_X, work_row + 3)
        pane.wait_for("▼new")
        pane.click(*Dirpath.WRITE_DEF)
        pane.wait_for("File already exists! Overwrite?")
        pane.keys("Tab", "Enter")
        press_ok(pane, "DEF File written!")
        self.assertEqual(read(os.path.join(work, "POVRAY.DEF")),
                         b"+l%s \r\n+l%s/new \r\n" % (inc.encode(), work.encode()))
        pane.click(*Dirpath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
