"""Resizing the terminal: larger keeps 80 x 25 at the top left, 80 x 24 shows it without the
row the form leaves out, smaller shows a centred notice that takes no input, back to 80 x 25
redraws exactly what was there."""
import unittest

from quillard_screen import Ray1, exit_program, start, wait_for_panel, work_dir


def notice(cols, rows):
    return "Quillard needs a terminal of at least 80 x 24 - now %dx%d" % (cols, rows)


class Resize(unittest.TestCase):
    def wait_for_screen(self, pane, expected, what):
        pane.wait_until(lambda: pane.screen() == expected, what)

    def assert_notice(self, pane, cols, rows):
        text = notice(cols, rows)
        expected = [""] * rows
        expected[rows // 2] = " " * ((cols - len(text)) // 2) + text
        self.wait_for_screen(pane, "\n".join(expected) + "\n", "the centred notice at %dx%d" % (cols, rows))

    def test_larger_smaller_and_back(self):
        pane = start(self, work_dir(self))
        panel = wait_for_panel(pane)

        pane.resize(100, 30)
        self.wait_for_screen(pane, panel + "\n" * 5, "the panel at the top left of 100x30")
        pane.resize(70, 20)
        self.assert_notice(pane, 70, 20)
        pane.resize(80, 23)  # two rows short is too small
        self.assert_notice(pane, 80, 23)
        pane.resize(80, 24)  # one row short leaves out the panel's blank row under its title
        rows = panel.split("\n")
        self.wait_for_screen(pane, "\n".join(rows[:1] + rows[2:]), "the panel in 80x24")
        pane.resize(80, 25)
        self.wait_for_screen(pane, panel, "the panel redrawn exactly")

        # The same with a message box open: it comes back as it was, and still answers.
        pane.click(*Ray1.HELP)
        with_box = pane.wait_for("Quillard Help")
        pane.resize(80, 24)
        rows = with_box.split("\n")
        self.wait_for_screen(pane, "\n".join(rows[:1] + rows[2:]), "the help box in 80x24")
        pane.resize(60, 15)
        self.assert_notice(pane, 60, 15)
        pane.resize(80, 25)
        self.wait_for_screen(pane, with_box, "the help box redrawn exactly")
        pane.keys("Enter")
        self.assertEqual(wait_for_panel(pane), panel)
        exit_program(self, pane)

    def test_the_notice_takes_no_keys_and_no_clicks(self):
        pane = start(self, work_dir(self))
        panel = wait_for_panel(pane)
        pane.resize(60, 20)
        self.assert_notice(pane, 60, 20)
        # Where Exit and Help would be, and keys that would press the focused button.
        pane.click(*Ray1.EXIT)
        pane.click(*Ray1.HELP)
        pane.keys("Enter", "Space", "Tab", "Enter")
        pane.paste(b"typed\n")
        self.assert_notice(pane, 60, 20)
        pane.resize(80, 25)
        self.wait_for_screen(pane, panel, "the panel as it was")
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
