"""Display Trace with no window system: after each run of the real POV-Ray, Quillard shows the
image it wrote in the terminal, under POV-Ray's output, and with Prompt prior exit on waits for
a key before the panel comes back.

The scene is four flat quadrants, so that every cell well inside a quadrant has that
quadrant's colour, which the cells tmux keeps (capture-pane -e) are checked against.
"""
import os
import re
import shlex
import shutil
import struct
import subprocess
import unittest

from quillard_screen import (Ray1, choose_item, exit_program, panel_screen, press_ok, read, set_work_list,
                             start, wait_for_panel, work_dir)
from tmux_driver import BINARY, ShellPane

QUADRANTS = b"""// red top left, green top right, blue bottom left, yellow bottom right
camera { orthographic location <0, 0, -1> right x*4/3 up y look_at 0 }
#declare Flat = finish { ambient 1 diffuse 0 };
box { <-1, 0, 0>, <0, 1, 1> pigment { rgb <1, 0, 0> } finish { Flat } }
box { <0, 0, 0>, <1, 1, 1> pigment { rgb <0, 1, 0> } finish { Flat } }
box { <-1, -1, 0>, <0, 0, 1> pigment { rgb <0, 0, 1> } finish { Flat } }
box { <0, -1, 0>, <1, 0, 1> pigment { rgb <1, 1, 0> } finish { Flat } }
"""
NO_WINDOWS = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "COLORTERM": "truecolor"}
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def targa_pixel(path, x, y):
    """The (r, g, b) of an uncompressed 24-bit Targa image at (x, y) from its top left."""
    data = read(path)
    id_length, width, height, descriptor = data[0], *struct.unpack("<HH", data[12:16]), data[17]
    row = y if descriptor & 0x20 else height - 1 - y  # bit 5: the first row is the top one
    at = 18 + id_length + 3 * (row * width + x)
    b, g, r = data[at:at + 3]
    return r, g, b


def cells(line):
    """The cells of a captured row: (character, foreground, background), each colour an
    (r, g, b) from 24-bit SGR or None."""
    state = {"fg": None, "bg": None, "reverse": False}
    out = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        match = SGR.fullmatch(part)
        if not match:
            for ch in part:
                fg, bg = (state["bg"], state["fg"]) if state["reverse"] else (state["fg"], state["bg"])
                out.append((ch, fg, bg))
            continue
        codes = [int(c) if c else 0 for c in match.group(1).split(";")]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                state = {"fg": None, "bg": None, "reverse": False}
            elif code == 7:
                state["reverse"] = True
            elif code == 27:
                state["reverse"] = False
            elif code in (38, 48) and codes[i + 1:i + 2] == [2]:
                state["fg" if code == 38 else "bg"] = tuple(codes[i + 2:i + 5])
                i += 4
            i += 1
    return out


def shown_colour(cell):
    """The colour a cell shows where the image is flat: a space shows its background, a full
    block its foreground."""
    ch, fg, bg = cell
    return bg if ch == " " else fg


@unittest.skipUnless(shutil.which("povray") and shutil.which("chafa"), "povray or chafa is not installed")
class PreviewAfterTrace(unittest.TestCase):
    def start_panel(self, scenes, prompt, env=None, path=None, shell=False):
        self.work = work_dir(self, {name: QUADRANTS for name in scenes})
        variables = dict(NO_WINDOWS, **(env or {}))
        if path:
            variables["PATH"] = path
        if shell:
            pane = ShellPane(cwd=self.work, env=variables)
            self.addCleanup(pane.close)
            pane.run(BINARY)
            wait_for_panel(pane)
        else:
            pane = start(self, self.work, env=variables)
        set_work_list(pane, len(scenes))
        choose_item(pane, Ray1.RESOLUTION, 1)  # w80xh60
        choose_item(pane, Ray1.FORMAT, 1)      # t Targa
        pane.click(Ray1.CHECK_X, Ray1.DISPLAY_TRACE)
        if prompt:
            pane.click(Ray1.CHECK_X, Ray1.PROMPT_EXIT)
        return pane

    def wait_for_count(self, pane, count):
        def back():
            shot = panel_screen(pane)
            return shot if shot and "Trace %d Complete." % count in shot else None
        return pane.wait_until(back, "the panel back after %d runs" % count, timeout=60)

    def test_prompt_on_shows_the_image_in_its_colours_and_waits_for_a_key(self):
        pane = self.start_panel(["quad.pov"], prompt=True)
        pane.click(*Ray1.TRACE)
        pane.wait_for("Press a key to return to the panel.", timeout=60)
        rows = pane._tmux("capture-pane", "-p", "-e", "-N").stdout.split("\n")
        heading = next(i for i, row in enumerate(rows) if row.startswith("quad.pov  80 x 60  rendered in "))
        # 80 x 60 pixels in cells twice as high as wide, in the 23 rows left: 61 x 23 cells.
        image = [cells(row) for row in rows[heading + 1:heading + 24]]
        self.assertEqual(pane.rows()[heading + 24], "Press a key to return to the panel.")
        width = max(i + 1 for row in image for i, c in enumerate(row) if c[1] or c[2])
        self.assertEqual(width, 61)
        tga = os.path.join(self.work, "quad.tga")
        for fx, fy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75), (0.1, 0.1), (0.9, 0.9)):
            cell = image[int(fy * len(image))][int(fx * width)]
            self.assertEqual(shown_colour(cell), targa_pixel(tga, int(fx * 80), int(fy * 60)), (fx, fy, cell))
        self.assertIsNone(panel_screen(pane))
        pane.keys("x")
        after = self.wait_for_count(pane, 1)
        self.assertNotIn("WARNING", after)
        exit_program(self, pane)

    def test_prompt_off_leaves_every_image_in_the_scrollback(self):
        pane = self.start_panel(["one.pov", "two.pov"], prompt=False)
        pane.click(*Ray1.TRACE)
        after = self.wait_for_count(pane, 2)
        self.assertNotIn("WARNING", after)
        exit_program(self, pane)
        history = pane._tmux("capture-pane", "-p", "-S", "-", "-E", "-").stdout
        for name in ("one", "two"):
            self.assertRegex(history, r"\n%s\.pov  80 x 60  rendered in \d+\.\d s\n(.*\S.*\n){23}" % name)
        self.assertNotIn("Press a key", history)

    def test_esc_at_the_key_wait_stops_the_trace(self):
        pane = self.start_panel(["one.pov", "two.pov"], prompt=True)
        pane.click(*Ray1.TRACE)
        pane.wait_for("Esc to stop the TRACE.", timeout=60)
        pane.keys("Escape")
        after = self.wait_for_count(pane, 1)
        self.assertIn("The TRACE was stopped.", after)
        self.assertIn("The rest were not run: two.pov", after)
        self.assertFalse(os.path.exists(os.path.join(self.work, "two.tga")))

    def test_ctrl_c_while_the_image_is_drawn_stops_the_trace(self):
        bin_dir = work_dir(self)
        os.symlink(shutil.which("povray"), os.path.join(bin_dir, "povray"))
        with open(os.path.join(bin_dir, "chafa"), "w") as f:
            f.write("#!/bin/sh\necho drawing the image\nexec /bin/sleep 60\n")  # a drawing that takes long
        os.chmod(os.path.join(bin_dir, "chafa"), 0o755)
        pane = self.start_panel(["one.pov", "two.pov"], prompt=True, path=bin_dir)
        pane.click(*Ray1.TRACE)
        pane.wait_for("drawing the image", timeout=60)
        pane.keys("C-c")
        after = pane.wait_until(lambda: panel_screen(pane) or "Press a key" in pane.screen() and pane.screen(),
                                "the panel or the prompt after Ctrl+C", timeout=60)
        self.assertIn("The rest were not run: two.pov", after)
        self.assertFalse(os.path.exists(os.path.join(self.work, "two.tga")))
        press_ok(pane, "WARNING")
        exit_program(self, pane)

    def test_ctrl_z_at_the_key_wait_stops_the_job_and_fg_asks_again(self):
        pane = self.start_panel(["quad.pov"], prompt=True, shell=True)
        pane.click(*Ray1.TRACE)
        pane.wait_for("Press a key to return to the panel.", timeout=60)
        pane.keys("C-z")
        pane.wait_for("Stopped")
        pane.run("fg")
        pane.wait_until(lambda: "Press a key to return to the panel." in pane.rows()[-3:], "the prompt again after fg")
        pane.keys("x")
        wait_for_panel(pane)
        pane.click(*Ray1.EXIT)
        pane.wait_for(pane.PROMPT_SHOWN)

    def test_with_a_window_system_povray_gets_its_display_and_no_image_is_shown(self):
        # A stand-in povray that records its arguments and writes a real image where -o says.
        scratch = work_dir(self, {"real.pov": QUADRANTS})
        image = os.path.join(scratch, "real.tga")
        subprocess.run(["povray", "-ireal.pov", "-oreal.tga", "+ft", "+w80", "+h60", "-d"], cwd=scratch,
                       capture_output=True, check=True, timeout=60)
        bin_dir = work_dir(self)
        fake = os.path.join(bin_dir, "povray")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "$FAKE_ARGS"\n'
                    'for a in "$@"; do case "$a" in -o*) cp %s "${a#-o}" ;; esac; done\n' % shlex.quote(image))
        os.chmod(fake, 0o755)
        args = os.path.join(bin_dir, "args")
        pane = self.start_panel(["quad.pov"], prompt=True, path=bin_dir + ":" + os.environ["PATH"],
                                env={"DISPLAY": ":99", "FAKE_ARGS": args})
        pane.click(*Ray1.TRACE)
        self.assertNotIn("WARNING", self.wait_for_count(pane, 1))  # no key was waited for
        self.assertEqual(read(args).decode().split("\n")[2], "+dCC")  # "Click Arrow" in both lists
        self.assertTrue(os.path.exists(os.path.join(self.work, "quad.tga")))
        exit_program(self, pane)
        self.assertNotIn("rendered in", pane._tmux("capture-pane", "-p", "-S", "-", "-E", "-").stdout)

    def test_without_chafa_the_line_says_how_to_get_the_preview(self):
        bin_dir = work_dir(self)
        os.symlink(shutil.which("povray"), os.path.join(bin_dir, "povray"))
        pane = self.start_panel(["quad.pov"], prompt=True, path=bin_dir)
        pane.click(*Ray1.TRACE)
        shot = pane.wait_for("Press a key to return to the panel.", timeout=60)
        self.assertIn("quad.pov  80 x 60  rendered in", shot)
        self.assertIn("install chafa", shot)
        pane.keys("Enter")
        self.wait_for_count(pane, 1)
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
