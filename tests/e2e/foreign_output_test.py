"""Output the program did not write leaves no mark on the panel: modes a POV-Ray run leaves set
are turned off when the panel comes back, and Ctrl+L repaints the screen over text another
process wrote, from the panel, a message box or a list."""
import unittest

from quillard_screen import Filepath, Ray1, panel_screen, set_work_list, stand_in_povray, start, work_dir

# A stand-in `povray` that writes $OUTPUT (printf's escapes) to the terminal and ends.
PRINTING_POVRAY = r"""#!/bin/sh
printf "$OUTPUT"
exit 0
"""

# Insert mode, the line-drawing set as G1 and shifted in: what a scene's #debug text can send.
MODES_LEFT_ON = r"\033[4h\033)0\016left on\n"

# Control strings a run ended inside, their terminator never sent: a sixel image cut off (DCS),
# a window title (OSC) and a kitty graphics command (APC).
CUT_OFF_SIXEL = r"\033Pq"
OPEN_TITLE = r"\033]2;rendering"
OPEN_APC = r"\033_Gf=100,a=T;"

# Written over the panel from outside: text at a place of its own, in insert mode, colours on.
FOREIGN = b"\x1b[12;20H\x1b[4h\x1b[1;31mforeign text\x1b)0\x0efoo"


class ForeignOutput(unittest.TestCase):
    def panel_after_trace(self, work, output):
        env = dict(stand_in_povray(work, PRINTING_POVRAY), OUTPUT=output)
        pane = start(self, work, env=env)
        set_work_list(pane, 1)
        pane.click(*Ray1.TRACE)
        pane.wait_until(lambda: "Trace 1 Complete." in (panel_screen(pane) or ""), "the panel after TRACE")
        return pane

    def test_modes_and_control_strings_a_run_left_open_leave_no_mark_when_the_panel_comes_back(self):
        def tick_and_clear(pane):
            """The panel's own updates: Verbose On ticked and cleared."""
            for mark in ("X", " "):
                pane.click(Ray1.CHECK_X, Ray1.VERBOSE)
                pane.wait_until(lambda: "[%s] Verbose On" % mark in pane.screen(), "the check box [%s]" % mark)
            return pane.screen_with_attributes()

        work = work_dir(self, {"img/A.POV": b""})
        clean = self.panel_after_trace(work, r"plain\n")
        clean_shown = clean.screen_with_attributes()
        clean_updated = tick_and_clear(clean)
        for what, output in (("modes left on", MODES_LEFT_ON), ("a cut-off sixel image", CUT_OFF_SIXEL),
                             ("an open title string", OPEN_TITLE), ("an open application string", OPEN_APC)):
            with self.subTest(what):
                garbling = self.panel_after_trace(work, output)
                self.assertEqual(garbling.screen_with_attributes(), clean_shown)
                self.assertEqual(tick_and_clear(garbling), clean_updated)
                garbling.close()

    def test_ctrl_l_repaints_over_foreign_output(self):
        pane = start(self, work_dir(self, {"img/A.POV": b""}))
        tty = pane._tmux("display-message", "-p", "#{pane_tty}").stdout.strip()
        places = (
            ("the panel", lambda: None),
            ("a message box", lambda: (pane.click(*Ray1.HELP), pane.wait_for("Quillard Help"))),
            ("the work files list", lambda: (pane.keys("Enter"), pane.wait_gone("Quillard Help"),
                                             pane.click(*Ray1.BROWSE_FILE), pane.wait_for("WORK FILES"),
                                             pane.click(Filepath.FILE_X, Filepath.FILE_FIRST_ROW))),
        )
        for where, go_there in places:
            with self.subTest(where=where):
                go_there()
                # The screen settles (the caret may move with the focus) before it is kept.
                pane.wait_until(lambda: pane.screen_with_attributes() == pane.screen_with_attributes(), "a still screen")
                before = pane.screen_with_attributes()
                with open(tty, "wb", buffering=0) as t:
                    t.write(FOREIGN)
                pane.wait_for("foreign text")
                pane.keys("C-l")
                pane.wait_until(lambda: pane.screen_with_attributes() == before, "the screen repainted as it was")


if __name__ == "__main__":
    unittest.main()
