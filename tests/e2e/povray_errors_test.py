"""TRACE with the real POV-Ray 3.7 on scenes that fail: a parse error at line 3, a missing
include file and a missing scene. The WARNING names each run with POV-Ray's message and the
line it names, its wrapped lines joined; Edit on the failed scene opens it at that line."""
import os
import shutil
import unittest

from quillard_screen import Ray1, assert_editor_opened_at, exit_program, press_ok, set_work_list, start, work_dir

BAD = b"// a sphere, misspelt\r\n#version 3.7;\r\nsphre { <0, 0, 0>, 1 }\r\n"
MISSING_INCLUDE = b"#version 3.7;\r\n#include \"nosuch.inc\"\r\nsphere { 0, 1 pigment { rgb 1 } }\r\n"
SCENES = "scenes"


@unittest.skipUnless(shutil.which("povray"), "povray is not installed")
class FailedRunsWithPovray(unittest.TestCase):
    def test_warning_quotes_povray_and_the_editor_opens_at_the_error(self):
        work = work_dir(self, {SCENES + "/BAD.POV": BAD, SCENES + "/INC.POV": MISSING_INCLUDE,
                               SCENES + "/NOPE.POV": b""})
        with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
            f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s \r\n" % os.path.join(work, SCENES).encode())
        pane = start(self, work)
        set_work_list(pane, 3)  # BAD.POV, INC.POV, NOPE.POV
        os.remove(os.path.join(work, SCENES, "NOPE.POV"))
        pane.click(*Ray1.TRACE)
        expected = [
            "These runs did not end well:",
            "BAD.POV: line 3: Parse Error: Expected 'object or directive', undeclared",
            "  identifier 'sphre' found instead",
            "INC.POV: line 2: Parse Error: Cannot open include file nosuch.inc.",
            "NOPE.POV: Parse Error: Cannot open input file.",
        ]
        # The box may reach the terminal in more than one write: wait for all of it.
        def whole_warning():
            shot = pane.screen()
            return shot if all(line in shot for line in expected) else None
        shot = pane.wait_until(whole_warning, "the WARNING did not show every run", timeout=60)
        rows = shot.split("\n")
        found = [next((y for y, row in enumerate(rows) if line in row), None) for line in expected]
        self.assertEqual(found, list(range(found[0], found[0] + len(expected))), shot)
        press_ok(pane, "These runs did not end well:")

        assert_editor_opened_at(self, pane, "BAD.POV", 3, "sphre { <0, 0, 0>, 1 }")
        exit_program(self, pane)


if __name__ == "__main__":
    unittest.main()
