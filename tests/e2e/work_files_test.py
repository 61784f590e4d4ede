"""Work files: Br -> Add -> Return; the panel shows the first work file."""
import os
import unittest

from quillard_screen import Filepath, Ray1, exit_program, press_ok, start, wait_for_panel, work_dir


class WorkFilesJourney(unittest.TestCase):
    def test_br_add_remove_return(self):
        # An image directory longer than the panel's 15 characters: the list shows the real one.
        scenes = "a directory of scenes"
        work = work_dir(self, {os.path.join(scenes, name): b"" for name in
                               ("chess.pov", "GLASS.POV", "notes.txt", ".hidden", "sub/inner.pov")})
        image_dir = os.path.join(work, scenes)
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s \r\n" % image_dir.encode())
        pane = start(self, work)
        self.assertIn("│Image:│%s │" % image_dir[-15:], pane.screen())

        pane.click(*Ray1.BROWSE_FILE)
        shot = pane.wait_for("WORK FILES")
        rows = shot.split("\n")
        # Ordinary files only, by name: no dot file, no directory.
        listed = [rows[Filepath.FILE_FIRST_ROW + i][11:29].rstrip() for i in range(4)]
        self.assertEqual(listed, ["GLASS.POV", "chess.pov", "notes.txt", ""])

        def add(index):
            pane.click(Filepath.FILE_X, Filepath.FILE_FIRST_ROW + index)
            pane.click(*Filepath.ADD)

        def entries():
            rows = pane.rows()
            return [rows[Filepath.ENTRY_FIRST_ROW + i][48:67].rstrip() for i in range(5)]

        add(1)  # chess.pov: a scene, whatever the case of its extension, so no advice
        add(0)
        pane.wait_until(lambda: entries()[:2] == ["chess.pov", "GLASS.POV"], "two entries")
        self.assertNotIn("ADVICE", pane.screen())
        add(2)
        shot = pane.wait_for("ADVICE")
        self.assertIn("This is not a .POV file.", shot)
        self.assertIn("It may be edited,but not traced.", shot)
        press_ok(pane, "ADVICE")
        self.assertEqual(entries()[:3], ["chess.pov", "GLASS.POV", "notes.txt"])
        pane.click(Filepath.ENTRY_X, Filepath.ENTRY_FIRST_ROW + 2)
        pane.click(*Filepath.REMOVE)
        pane.wait_until(lambda: entries()[:3] == ["chess.pov", "GLASS.POV", ""], "notes.txt removed")

        pane.click(*Filepath.RETURN)
        rows = wait_for_panel(pane).split("\n")
        self.assertEqual(rows[15][7:20].rstrip(), "chess.pov")
        # Every visit starts with an empty work list.
        pane.click(*Ray1.BROWSE_FILE)
        pane.wait_for("WORK FILES")
        self.assertEqual(entries(), [""] * 5)
        pane.click(*Filepath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
