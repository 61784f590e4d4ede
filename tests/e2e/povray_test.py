"""TRACE with the real POV-Ray 3.7 on a tiny scene, with the display off and on.

The scene lies in the image directory and includes a file of the include directory; POV-Ray
finds both only through the library paths of POVRAY.DEF, which Quillard hands it by POVINI.
Both directories hold a blank, a comma and a ';' in their names.
"""
import os
import shutil
import struct
import unittest

from quillard_screen import (Ray1, choose_item, exit_program, panel_screen, set_work_list, start, wait_for_panel,
                             work_dir)

SCENE = b"""#include "red.inc"
camera { location <0, 1, -3> look_at 0 }
light_source { <2, 4, -3> color rgb 1 }
sphere { 0, 1 pigment { Red } }
"""
INCLUDE = b"#declare Red = pigment { color rgb <1, 0, 0> };\n"
INCLUDE_DIR = "my include, v2; red"
SCENES_DIR = "my scenes, 2; tiny"


@unittest.skipUnless(shutil.which("povray"), "povray is not installed")
class TraceWithPovray(unittest.TestCase):
    def start_panel(self, display, env=None):
        self.work = work_dir(self, {SCENES_DIR + "/tiny.pov": SCENE, INCLUDE_DIR + "/red.inc": INCLUDE})
        with open(os.path.join(self.work, "POVRAY.DEF"), "wb") as f:
            for library in (INCLUDE_DIR, SCENES_DIR):
                f.write(b"+l%s \r\n" % os.path.join(self.work, library).encode())
        pane = start(self, self.work, env={"DISPLAY": None, "WAYLAND_DISPLAY": None, **(env or {})})
        set_work_list(pane, 1)
        choose_item(pane, Ray1.DISPLAY, 1)     # 0 Autodetect
        choose_item(pane, Ray1.PALETTE, 1)     # 0 HSV->RGB
        choose_item(pane, Ray1.RESOLUTION, 1)  # w80xh60
        choose_item(pane, Ray1.FORMAT, 1)      # t Targa
        if display:
            pane.click(Ray1.CHECK_X, Ray1.DISPLAY_TRACE)
            pane.click(Ray1.CHECK_X, Ray1.PROMPT_EXIT)  # POV-Ray waits for a key before it ends
        return pane, wait_for_panel(pane)

    def assert_rendered(self):
        with open(os.path.join(self.work, "tiny.tga"), "rb") as f:
            header = f.read(18)
        self.assertEqual(struct.unpack("<HH", header[12:16]), (80, 60), "not an 80 x 60 Targa image")

    def wait_for_return(self, pane, panel):
        def back():
            shot = panel_screen(pane)
            return shot if shot and "Trace 1 Complete." in shot else None
        after = pane.wait_until(back, "the panel back after the run", timeout=60)
        self.assertEqual(after, panel.replace("Trace 0 Complete.", "Trace 1 Complete."))
        self.assertNotIn("WARNING", after)

    def test_display_off(self):
        pane, panel = self.start_panel(display=False)
        pane.click(*Ray1.TRACE)
        self.wait_for_return(pane, panel)
        self.assert_rendered()

    def test_a_missing_tmpdir_leaves_the_settings_file_to_tmp(self):
        pane, panel = self.start_panel(display=False, env={"TMPDIR": "/nonexistent"})
        pane.click(*Ray1.TRACE)
        self.wait_for_return(pane, panel)
        self.assert_rendered()
        exit_program(self, pane)

    @unittest.skipUnless(shutil.which("chafa"), "chafa is not installed")
    def test_display_on_without_windows_the_image_is_shown_until_a_key(self):
        pane, panel = self.start_panel(display=True)
        modes = pane.modes()
        pane.click(*Ray1.TRACE)
        # With no window system POV-Ray draws nothing; Quillard shows the image and waits.
        shot = pane.wait_for("Press a key to return to the panel.", timeout=60)
        self.assertIn("tiny.pov  80 x 60  rendered in", shot)
        self.assertNotIn("QuILLARD", shot)
        pane.keys("Enter")
        self.wait_for_return(pane, panel)
        self.assertEqual(pane.modes(), modes)
        self.assert_rendered()
        exit_program(self, pane)

    @unittest.skipUnless(shutil.which("chafa"), "chafa is not installed")
    def test_typed_size_and_png_format_reach_povray_and_the_picture_is_shown(self):
        pane, _ = self.start_panel(display=True)
        for cell, typed in ((Ray1.RESOLUTION, "w1920xh1080"), (Ray1.FORMAT, "n")):
            pane.click(*cell)
            pane.keys("Home", "S-End")
            pane.type(typed)
            pane.wait_until(lambda: pane.rows()[cell[1]][cell[0]:cell[0] + 17].rstrip() == typed, "the typed text")
        pane.keys("Tab")
        panel = wait_for_panel(pane)
        pane.click(*Ray1.TRACE)
        # POV-Ray adds its own extension to the output name the panel gives without one.
        shot = pane.wait_for("Press a key to return to the panel.", timeout=120)
        self.assertIn("tiny.pov  1920 x 1080  rendered in", shot)
        rows = shot.split("\n")
        heading = next(i for i, row in enumerate(rows) if "tiny.pov  1920 x 1080" in row)
        prompt = next(i for i, row in enumerate(rows) if "Press a key" in row)
        self.assertGreater(sum(1 for row in rows[heading + 1:prompt] if row.strip()), 5, "no picture between")
        pane.keys("Enter")
        self.wait_for_return(pane, panel)
        with open(os.path.join(self.work, "tiny.png"), "rb") as f:
            header = f.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), (1920, 1080), "not a 1920 x 1080 PNG image")
        self.assertFalse(os.path.exists(os.path.join(self.work, "tiny.tga")))
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
