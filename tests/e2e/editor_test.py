"""The editor: Br -> Add -> Edit -> type -> SAVE FILE -> Return to Control."""
import os
import unittest

from quillard_screen import Filexxx, edit_first_file, exit_program, read, start, wait_for_panel, work_dir


class EditorJourney(unittest.TestCase):
    def open_in_editor(self, scene, image_dir=True):
        """Starts in a work directory whose image directory holds `scene` {name: bytes}; without
        `image_dir`, no image directory is chosen and the work directory holds it."""
        (name, data), = scene.items()
        work = work_dir(self, {("img/" if image_dir else "") + name: data})
        if image_dir:
            with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
                f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % work.encode())
        pane = start(self, work)
        edit_first_file(pane, name)
        return work, pane

    def text_rows(self, pane, count):
        rows = pane.rows()
        return [rows[Filexxx.TEXT_FIRST_ROW + i][Filexxx.TEXT_X:75].rstrip() for i in range(count)]

    def test_edit_type_save_return(self):
        work, pane = self.open_in_editor({"scene.pov": b"sphere { 0, 1 }\r\nplane { y, -1 }\r\n"})
        self.assertEqual(self.text_rows(pane, 3), ["sphere { 0, 1 }", "plane { y, -1 }", ""])
        self.assertEqual(pane.cursor(), (Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW), "the caret is not in the text")
        # A click after the end of the second line puts the caret there.
        pane.click(Filexxx.TEXT_X + 40, Filexxx.TEXT_FIRST_ROW + 1)
        pane.type(" // floor")
        pane.keys("Enter")
        pane.type("box { 0, 1 }")
        pane.wait_until(lambda: self.text_rows(pane, 3) == ["sphere { 0, 1 }", "plane { y, -1 } // floor",
                                                            "box { 0, 1 }"], "the typed text")
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        path = os.path.join(work, "img", "scene.pov")
        pane.wait_until(lambda: read(path) != b"sphere { 0, 1 }\r\nplane { y, -1 }\r\n", "the save")
        self.assertEqual(read(path), b"sphere { 0, 1 }\r\nplane { y, -1 } // floor\r\nbox { 0, 1 }\r\n")
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["scene.pov"], "a temporary file was left")
        self.assertIn("scene.pov", pane.rows()[2], "the editor did not stay open")

        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        rows = wait_for_panel(pane).split("\n")
        self.assertEqual(rows[15][7:20].rstrip(), "scene.pov")
        exit_program(self, pane)

    def test_a_file_with_lf_line_ends_keeps_them(self):
        work, pane = self.open_in_editor({"lf.pov": b"#version 3.7;\nsphere { 0, 1 }\n"})
        self.assertEqual(self.text_rows(pane, 2), ["#version 3.7;", "sphere { 0, 1 }"])
        pane.click(Filexxx.TEXT_X + 40, Filexxx.TEXT_FIRST_ROW)
        pane.keys("Enter")
        pane.type("// two")
        pane.wait_until(lambda: self.text_rows(pane, 2)[1] == "// two", "the typed line")
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        path = os.path.join(work, "img", "lf.pov")
        pane.wait_until(lambda: read(path) != b"#version 3.7;\nsphere { 0, 1 }\n", "the save")
        self.assertEqual(read(path), b"#version 3.7;\n// two\nsphere { 0, 1 }\n")
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_without_an_image_directory_the_start_directory_is_used(self):
        name = "qd-start-dir.pov"
        work, pane = self.open_in_editor({name: b"camera {}\r\n"}, image_dir=False)
        self.assertEqual(self.text_rows(pane, 1), ["camera {}"])
        pane.type("// ")
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        path = os.path.join(work, name)
        pane.wait_until(lambda: read(path) != b"camera {}\r\n", "the save")
        self.assertEqual(read(path), b"// camera {}\r\n")
        self.assertFalse(os.path.exists("/" + name), "written at the root")
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_another_programs_change_and_unsaved_edits_are_asked_about(self):
        work, pane = self.open_in_editor({"scene.pov": b"sphere { 0, 1 }\r\n"})
        path = os.path.join(work, "img", "scene.pov")
        os.link(path, os.path.join(work, "other.pov"))
        pane.type("// ")
        pane.wait_until(lambda: self.text_rows(pane, 1) == ["// sphere { 0, 1 }"], "the typed text")
        with open(path, "ab") as f:
            f.write(b"// added\r\n")
        # Cancel, the default, keeps what the other program wrote.
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        pane.wait_for("File changed on disk since it was loaded! Overwrite?")
        pane.keys("Enter")
        pane.wait_gone("File changed on disk")
        self.assertEqual(read(path), b"sphere { 0, 1 }\r\n// added\r\n")
        # OK writes into the file itself: both names of the hard link show the new text.
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        pane.wait_for("File changed on disk since it was loaded! Overwrite?")
        pane.keys("Left", "Enter")
        # The new text is readable before the save ends: the copy of the old text, scene.pov~,
        # is removed only after the file is synced, so the wait is for both.
        pane.wait_until(lambda: read(path) == b"// sphere { 0, 1 }\r\n"
                        and os.listdir(os.path.dirname(path)) == ["scene.pov"],
                        "the save, with no file left beside scene.pov")
        self.assertEqual(read(os.path.join(work, "other.pov")), b"// sphere { 0, 1 }\r\n")
        self.assertEqual(os.stat(path).st_nlink, 2)
        # Return with changed text asks; Esc stays, No returns and the file is unchanged.
        pane.click(Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW)
        pane.type("x")
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        pane.wait_for("Save changes to scene.pov?")
        pane.keys("Escape")
        pane.wait_gone("Save changes to")
        self.assertIn("scene.pov", pane.rows()[2], "the editor did not stay open")
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        pane.wait_for("Save changes to scene.pov?")
        pane.keys("Left", "Enter")
        wait_for_panel(pane)
        self.assertEqual(read(path), b"// sphere { 0, 1 }\r\n")
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
