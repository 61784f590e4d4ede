"""The panel and its forms in a terminal of 80 x 24, as xterm, GNOME Terminal and a tmux
window with its status line open: each form shows its 80 x 25 screen without one row that
carries nothing, and clicks on what is shown hit it. The journey goes from the panel through
the library paths, the work files, the editor and the about form, by clicks only."""
import shlex
import unittest

from quillard_screen import assert_terminal_given_back, click_text, work_dir
from tmux_driver import QUOTED_BINARY, Pane

FILES = {"A.POV": b"", "CHESS.POV": b"sphere { 0, 1 }\r\n"}


def journey(pane, rows):
    """Every form's screen (its first `rows` rows), reached by clicks on what is shown; ends by Exit."""
    screens = {}

    def seen(name, text):
        screens[name] = "\n".join(pane.wait_for(text).split("\n")[:rows])

    seen("panel", "Trace 0 Complete.")
    click_text(pane, "Display Trace")  # a row of its own: a click a row off would miss it
    pane.wait_for("[X] Display Trace")
    click_text(pane, "Browse")
    seen("library paths", "Write .DEF")
    click_text(pane, "Return to Control")
    pane.wait_for("Trace 0 Complete.")
    click_text(pane, " Br ", 20)
    pane.wait_for("CHESS.POV")
    click_text(pane, "CHESS.POV")
    click_text(pane, "Add")
    pane.wait_until(lambda: pane.screen().count("CHESS.POV") == 2, "CHESS.POV in the work list")
    click_text(pane, "CHESS.POV", 40)  # the work list's entry to the edit line
    seen("work files", "Remove")
    click_text(pane, "Edit")
    seen("editor", "sphere { 0, 1 }")
    click_text(pane, "{ 0, 1 }")  # the caret goes where the click is
    pane.wait_until(lambda: pane.rows()[pane.cursor()[1]][pane.cursor()[0]:].startswith("{ 0, 1 }"),
                    "the caret at the click")
    click_text(pane, "Return to Control")
    pane.wait_for("Trace 0 Complete.")
    click_text(pane, "About")
    seen("about", "Version 1.1")
    click_text(pane, " OK ")
    pane.wait_gone("Version 1.1")
    click_text(pane, "TRACE           Exit", offset=16)
    return screens


def left_out(tall, short):
    """The row of `tall` without which it is `short`, or None."""
    tall_rows, short_rows = tall.split("\n"), short.split("\n")
    for row in range(len(tall_rows)):
        if tall_rows[:row] + tall_rows[row + 1:] == short_rows:
            return row
    return None


def carries_nothing(row):
    return row.strip(" │─└┘xqmj") == ""  # blanks and frame lines, in UTF-8 or tmux's ACS letters


class ShortTerminal(unittest.TestCase):
    def setUp(self):
        # One directory for every journey: the directory list shows its name.
        self.work = work_dir(self, FILES)
        pane = Pane(cwd=self.work)
        self.addCleanup(pane.close)
        self.tall = journey(pane, 25)
        assert_terminal_given_back(self, pane, 0)

    def assert_folded(self, short):
        for form, screen in short.items():
            with self.subTest(form=form):
                row = left_out(self.tall[form], screen)
                self.assertIsNotNone(row, "80 x 24 is not 80 x 25 less a row:\n%s" % screen)
                self.assertTrue(carries_nothing(self.tall[form].split("\n")[row]), "row %d carries something" % row)

    def test_a_pane_of_80_x_24(self):
        pane = Pane(rows=24, cwd=self.work)
        self.addCleanup(pane.close)
        self.assert_folded(journey(pane, 24))
        assert_terminal_given_back(self, pane, 0)

    def test_a_tmux_window_of_80_x_25_with_its_status_line(self):
        # tmux inside the pane, its status line on: the program gets the 24 rows above it.
        inner = "env -u TMUX tmux -L %s -f /dev/null new-session %s" % (
            shlex.quote("inner-%d" % id(self)), shlex.quote(QUOTED_BINARY))
        pane = Pane(inner, rows=25, cwd=self.work)
        self.addCleanup(pane.close)
        self.assert_folded(journey(pane, 24))
        self.assertEqual(pane.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
