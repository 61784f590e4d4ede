"""The mouse in SGR mode: click, double-click, drag and wheel. (That the terminal's mouse
mode is off again after every way out is checked wherever a journey ends.)"""
import os
import unittest

from quillard_screen import Dirpath, Filepath, Ray1, exit_program, start, wait_for_panel, work_dir


class Mouse(unittest.TestCase):
    def test_click_and_double_click_in_the_directory_list(self):
        work = work_dir(self, dirs=["inc"])
        row = Dirpath.LIST_FIRST_ROW + work.count("/") + 1  # inc, under the work directory
        pane = start(self, work)
        pane.click(*Ray1.BROWSE_PATHS)
        pane.wait_for("►inc")
        # One click only moves the highlight; the directory opens on the second click.
        pane.click(Dirpath.LIST_X, row)
        pane.click(*Dirpath.HELP)  # something later to wait for
        pane.wait_for("LIBRARY PATHS Help")
        pane.keys("Enter")
        shot = pane.wait_gone("LIBRARY PATHS Help")
        self.assertIn("►inc", shot)
        self.assertEqual(shot.split("\n")[Dirpath.INCLUDE_TEXT_ROW][Dirpath.TEXT_X:70].strip(), "")
        pane.double_click(Dirpath.LIST_X, row)
        shot = pane.wait_for("▼inc")
        self.assertEqual(shot.split("\n")[Dirpath.INCLUDE_TEXT_ROW][Dirpath.TEXT_X:70], (work + "/inc")[:18])
        pane.click(*Dirpath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_drag_selects_text_and_moves_a_scroll_thumb(self):
        pane = start(self, work_dir(self))
        x, y = Ray1.INCL_TEXT
        pane.click(x, y)
        pane.type("abcdefgh")
        pane.drag((x + 2, y), (x + 3, y), (x + 5, y))  # over "cde"
        pane.type("Z")
        pane.wait_until(lambda: pane.rows()[y][x:x + 16] == "abZfgh" + " " * 10, "the selection replaced")

        row, thumb = Ray1.QUALITY_ROW, Ray1.QUALITY_LEFT + 1
        for end, readout in ((thumb + 4, " 4"), (Ray1.QUALITY_RIGHT - 1, " 9"), (Ray1.QUALITY_LEFT - 20, " 0")):
            pane.drag((thumb, row), (thumb + 1, row), (end, row))
            pane.wait_until(lambda: pane.rows()[row][75:78] == readout + " ", "the read-out %r" % readout)
            thumb = pane.rows()[row].index("█")
            self.assertEqual(thumb, min(max(end, Ray1.QUALITY_LEFT + 1), Ray1.QUALITY_RIGHT - 1))
        exit_program(self, pane)

    def test_wheel_scrolls_the_file_list(self):
        names = ["scene%02d.pov" % i for i in range(30)]
        work = work_dir(self, {"img/" + n: b"" for n in names})
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % work.encode())
        pane = start(self, work)
        pane.click(*Ray1.BROWSE_FILE)
        pane.wait_for("scene00.pov")

        def first_shown():
            return pane.rows()[Filepath.FILE_FIRST_ROW][11:29].strip()

        pane.wheel(Filepath.FILE_X, Filepath.FILE_FIRST_ROW + 3, down=True, times=3)
        pane.wait_until(lambda: first_shown() == "scene03.pov", "three rows down")
        pane.wheel(Filepath.FILE_X, Filepath.FILE_FIRST_ROW + 3, down=False)
        pane.wait_until(lambda: first_shown() == "scene02.pov", "one row up")
        pane.click(*Filepath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
