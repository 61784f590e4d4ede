"""POV-Ray's own sample files in the editor: one with CR line ends and one with UTF-8 text
keep every byte when saved unchanged, and the UTF-8 one shows its characters."""
import os
import shutil
import unittest

from quillard_screen import Filexxx, edit_first_file, exit_program, read, start, wait_for_panel, work_dir

CR_FILE = "/usr/share/doc/povray/examples/advanced/mtmand.par"
UTF8_FILE = "/usr/share/povray-3.7/scenes/objects/lathe2.pov"


class SampleFiles(unittest.TestCase):
    def open_copy(self, sample):
        """The editor on a copy of `sample` in the image directory: its path, the pane and the
        sample's bytes."""
        if not os.path.exists(sample):
            self.skipTest("%s is not installed (povray-examples)" % sample)
        name = os.path.basename(sample)
        work = work_dir(self, dirs=["img"])
        shutil.copyfile(sample, os.path.join(work, "img", name))
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % work.encode())
        pane = start(self, work)
        edit_first_file(pane, name, advice=not name.endswith(".pov"))  # no scene: edited, not traced
        return os.path.join(work, "img", name), pane, read(sample)

    def save(self, pane, path):
        """SAVE FILE, and the wait until the file is written anew (a new file, or a new change
        time: touching the file first would be a change the save asks about)."""
        before = os.stat(path)
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        pane.wait_until(lambda: (os.stat(path).st_ino, os.stat(path).st_ctime_ns) != (before.st_ino, before.st_ctime_ns),
                        "the save")

    @staticmethod
    def text_row(pane, row):
        """Row `row` of the editor's text as the screen shows it."""
        return pane.rows()[Filexxx.TEXT_FIRST_ROW + row][Filexxx.TEXT_X:75].rstrip()

    def leave(self, pane):
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_a_file_of_cr_line_ends_saves_back_unchanged(self):
        path, pane, original = self.open_copy(CR_FILE)
        self.assertIn(b"\r", original)
        self.assertNotIn(b"\n", original)
        first_line = original.split(b"\r")[0].decode().rstrip()
        self.assertEqual(self.text_row(pane, 0)[:len(first_line)], first_line)
        self.save(pane, path)
        self.assertEqual(read(path), original, "%d bytes became %d" % (len(original), len(read(path))))
        self.leave(pane)

    def test_a_file_of_utf8_text_shows_characters_and_saves_back_unchanged(self):
        path, pane, original = self.open_copy(UTF8_FILE)
        lines = original.decode("utf-8").split("\r\n" if b"\r\n" in original else "\n")
        row = next(i for i, line in enumerate(lines) if "Lohmüller" in line)
        self.assertLess(row, 17, "the line is on the first page")
        self.assertEqual(self.text_row(pane, row), lines[row].rstrip(), "one cell for each character")
        self.save(pane, path)
        self.assertEqual(read(path), original)

        # Backspace after the ü takes both of its bytes.
        pane.click(Filexxx.TEXT_X + lines[row].index("ü") + 1, Filexxx.TEXT_FIRST_ROW + row)
        pane.keys("BSpace")
        pane.wait_until(lambda: "Lohmller" in self.text_row(pane, row), "the deletion")
        self.save(pane, path)
        self.assertEqual(read(path), original.replace("Lohmüller".encode(), b"Lohmller", 1))
        self.leave(pane)


if __name__ == "__main__":
    unittest.main()
