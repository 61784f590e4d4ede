"""Terminal conventions: colours and frames for each TERM and locale; no terminal, no start.

tmux keeps for every cell the colours and the character set the program chose, and shows them
with capture-pane -e: SGR codes, and SO/SI shifts around characters of the line drawing set.
"""
import re
import unittest

from quillard_screen import FIRST_START, assert_terminal_given_back, exit_program, start, work_dir
from tmux_driver import QUOTED_BINARY, Pane

SIXTEEN = "sixteen"
EIGHT = "eight"
NONE = "none"

# The UTF-8 frame characters and the letters of the line drawing set that stand for them.
LINE_LETTERS = str.maketrans("┌┐└┘─│", "lkmjqx")
# Glyphs that the line drawing set of one terminal or another shows in its own ways.
VARYING_GLYPHS = set("↓←→█░")


def sgr_codes(screen):
    codes = set()
    for parameters in re.findall(r"\x1b\[([0-9;]*)m", screen):
        codes.update(int(p) for p in parameters.split(";") if p)
    return codes


class TerminalTypes(unittest.TestCase):
    CASES = [  # TERM, the colours it has
        ("xterm-256color", SIXTEEN),
        ("xterm", EIGHT),
        ("screen", EIGHT),
        ("linux", EIGHT),
        ("vt100", NONE),
    ]

    def assert_colours(self, term, colours, codes):
        bright = {c for c in codes if 90 <= c <= 107}
        dim = {c for c in codes if 30 <= c <= 37 or 40 <= c <= 47}
        if colours == SIXTEEN:
            # Bright backgrounds: light blue buttons (104), bright white lists (107).
            self.assertTrue({104, 107} <= bright, (term, sorted(codes)))
        elif colours == EIGHT:
            # Bright backgrounds fold to their dim partners (blue 44, white 47); bright text is bold.
            self.assertEqual(bright, set(), term)
            self.assertTrue({1, 44, 47} <= codes, (term, sorted(codes)))
        else:
            self.assertEqual(bright | dim | ({38, 48} & codes), set(), "%s: colours on a terminal without" % term)
            self.assertIn(7, codes, "%s: coloured backgrounds are not in reverse video" % term)

    def test_colours_and_frames_for_each_terminal_and_locale(self):
        work = work_dir(self)
        for term, colours in self.CASES:
            for lang in ("C.UTF-8", "C"):
                with self.subTest(term=term, lang=lang):
                    pane = start(self, work, env={"TERM": term, "LANG": lang, "LC_ALL": lang})
                    shot = pane.screen()
                    coloured = pane.screen_with_attributes()
                    self.assert_colours(term, colours, sgr_codes(coloured))
                    if colours == EIGHT:
                        # The black caption of the light blue 'Br' would be lost on dim blue:
                        # it shows bold (bright) white.
                        caption = re.search(r"((?:\x1b\[[0-9;]*m|[\x0e\x0f])+) Br ", coloured)
                        self.assertIsNotNone(caption, term)
                        self.assertTrue({1, 37, 44} <= sgr_codes(caption.group(1)), (term, caption.group(1)))
                    if lang == "C.UTF-8":
                        self.assertEqual(shot, FIRST_START)
                        self.assertNotIn("\x0e", coloured, "line drawing set used in a UTF-8 locale")
                    else:
                        # Frames in the terminal's line drawing set, the same screen otherwise.
                        self.assertIn("\x0el", coloured)
                        self.assertNotIn("┌", shot)
                        for want, got in zip(FIRST_START.split("\n"), shot.split("\n")):
                            if not VARYING_GLYPHS & set(want):
                                self.assertEqual(got, want.translate(LINE_LETTERS))
                    exit_program(self, pane)
                    pane.close()


class NoTerminal(unittest.TestCase):
    CASES = [  # how it is started, the one line it writes on its error output
        ({"TERM": None}, "", "quillard: TERM is not set: the terminal type is unknown"),
        ({"TERM": ""}, "", "quillard: TERM is not set: the terminal type is unknown"),
        ({"TERM": "no-such-terminal"}, "",
         'quillard: the terminal type "no-such-terminal" (TERM) is unknown or cannot run a full-screen program'),
        ({"TERM": "dumb"}, "", 'quillard: the terminal type "dumb" (TERM) cannot run a full-screen program'),
        ({}, " < /dev/null", "quillard: standard input and output must be a terminal"),
        ({}, " > output", "quillard: standard input and output must be a terminal"),
    ]

    def test_one_line_on_stderr_and_status_1(self):
        work = work_dir(self)
        for env, redirect, message in self.CASES:
            with self.subTest(env=env, redirect=redirect):
                with Pane("%s 2> error%s" % (QUOTED_BINARY, redirect), cwd=work, env=env) as pane:
                    assert_terminal_given_back(self, pane, 1)
                    with open(work + "/error") as f:
                        self.assertEqual(f.read(), message + "\n")
                    self.assertEqual(pane.screen().strip(), "", "something was drawn")
                    if redirect == " > output":
                        with open(work + "/output", "rb") as f:
                            self.assertEqual(f.read(), b"")


if __name__ == "__main__":
    unittest.main()
