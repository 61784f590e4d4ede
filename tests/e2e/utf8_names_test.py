"""UTF-8 names: a directory typed with é into the library paths form, Write .DEF, and the
file list of that directory through Br; in a UTF-8 locale and under LANG=C."""
import os
import unittest

from quillard_screen import Dirpath, Filepath, Ray1, exit_program, press_ok, read, start, wait_for_panel, work_dir

SCENES = "scènes"
SCENE = "Würfel.pov"


class Utf8Names(unittest.TestCase):
    def type_image_directory_and_write_def(self, env):
        work = work_dir(self, files={os.path.join(SCENES, SCENE): b"sphere { 0, 1 }\r\n"})
        image = os.path.join(work, SCENES)
        pane = start(self, work, env=env)
        pane.click(*Ray1.BROWSE_PATHS)
        pane.wait_for("LIBRARY PATHS")
        pane.click(Dirpath.TEXT_X, Dirpath.IMAGE_TEXT_ROW)
        pane.type(image)
        pane.click(*Dirpath.WRITE_DEF)
        press_ok(pane, "DEF File written!")
        written = read(os.path.join(work, "POVRAY.DEF"))
        self.assertEqual(written, b"+l \r\n+l%s \r\n" % image.encode())
        named = written.split(b"\r\n")[1][2:-1]
        self.assertTrue(os.path.isdir(named), "POVRAY.DEF names the real directory")
        pane.click(*Dirpath.RETURN)
        return pane, image, wait_for_panel(pane).split("\n")

    def test_typed_utf8_directory_names_the_real_one(self):
        pane, image, rows = self.type_image_directory_and_write_def(env=None)
        # The panel shows the directory's last 15 characters, whole.
        self.assertEqual(rows[7][8:23], image[-15:])
        # Br lists that directory: the panel kept the whole name behind the cut one.
        pane.click(*Ray1.BROWSE_FILE)
        pane.wait_for(SCENE)
        pane.click(*Filepath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_without_utf8_typed_bytes_are_kept_as_they_come(self):
        pane, _, _ = self.type_image_directory_and_write_def(env={"LANG": "C", "LC_ALL": "C"})
        pane.click(*Ray1.BROWSE_FILE)
        # The name's two-byte ü shows as two code page glyphs, ├╝, here in the terminal's
        # line drawing set.
        pane.wait_for("Wtjrfel.pov")
        pane.click(*Filepath.RETURN)
        wait_for_panel(pane)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
