"""Input as a terminal session really brings it: pasted text stays text, and an escape
sequence split by a slow link is still one key."""
import os
import unittest

from quillard_screen import Filexxx, Ray1, edit_first_file, exit_program, read, start, wait_for_panel, work_dir

SCENE = b"sphere { 0, 1 }\r\nplane { y, -1 }\r\n"
# Tab-indented scene code as a user copies it: blanks, tabs and line ends that typed would
# move the focus and press buttons.
PASTED = b"#declare Thing = union {\n\tsphere { 0, 1 }\n\t\tbox { 0, 1 } \n}\n"


class SessionInput(unittest.TestCase):
    def open_in_editor(self, **pane_options):
        work = work_dir(self, {"img/scene.pov": SCENE})
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % work.encode())
        pane = start(self, work, **pane_options)
        edit_first_file(pane, "scene.pov")
        return os.path.join(work, "img", "scene.pov"), pane

    def text_rows(self, pane, count):
        rows = pane.rows()
        return [rows[Filexxx.TEXT_FIRST_ROW + i][Filexxx.TEXT_X:75].rstrip() for i in range(count)]

    def test_a_paste_is_text_in_the_editor_and_presses_no_button(self):
        path, pane = self.open_in_editor()
        inode = os.stat(path).st_ino
        editor = pane.screen()

        # Shift+Tab from the text puts the focus on SAVE FILE: the paste presses nothing.
        pane.keys("BTab")
        pane.paste(PASTED)
        pane.paste(b" \n")
        self.assertEqual(pane.screen(), editor, "the paste changed the editor")
        self.assertEqual(os.stat(path).st_ino, inode, "the paste saved the file")
        self.assertEqual(read(path), SCENE)

        # Back in the text, at the start of its second line: the paste goes in there whole.
        pane.keys("Tab")
        pane.click(Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW + 1)
        pane.paste(PASTED)
        pane.wait_until(lambda: self.text_rows(pane, 6)[5] == "plane { y, -1 }", "the pasted text")
        self.assertEqual(pane.cursor(), (Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW + 5), "the caret is not after the paste")
        pane.click(Filexxx.SAVE, Filexxx.BUTTON_ROW)
        pane.wait_until(lambda: read(path) != SCENE, "the save")
        self.assertEqual(read(path), b"sphere { 0, 1 }\r\n" + PASTED.replace(b"\n", b"\r\n") + b"plane { y, -1 }\r\n")
        self.assertIn("scene.pov", pane.rows()[2], "the editor did not stay open")
        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        wait_for_panel(pane)
        exit_program(self, pane)

    def test_a_key_split_by_a_slow_link_is_one_key_and_esc_alone_acts(self):
        path, pane = self.open_in_editor(env={"ESCDELAY": None})
        self.assertEqual(pane.cursor(), (Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW))
        pane.raw_apart(b"\x1b", 0.1, b"[B")
        pane.wait_until(lambda: pane.cursor() == (Filexxx.TEXT_X, Filexxx.TEXT_FIRST_ROW + 1), "the caret on line 2")
        self.assertEqual(self.text_rows(pane, 3), ["sphere { 0, 1 }", "plane { y, -1 }", ""], "the sequence was typed")

        pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)
        wait_for_panel(pane)
        pane.click(*Ray1.HELP)
        pane.wait_for("Quillard Help")
        pane.keys("Escape")
        pane.wait_gone("Quillard Help")
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
