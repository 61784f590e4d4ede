"""Where Quillard's controls stand on the 80 x 25 screen, and the steps the journeys share.

A control at (x, y) inside a form whose top-left corner is at (fx, fy) stands at screen cell
(fx + 1 + x, fy + 1 + y); a command button's caption is on its middle row.
"""
import os
import shutil
import tempfile

from tmux_driver import NORMAL_MODES, QUOTED_BINARY, Pane

# The panel's bottom border is the last row drawn: in UTF-8, or in the terminal's line
# drawing set (as tmux keeps it: the letters that stand for the lines).
PANEL_BOTTOMS = ("└" + "─" * 78 + "┘", "m" + "q" * 78 + "j")

# The panel at the first start, without settings files.
FIRST_START = """\
┌                                 QuILLARD 1.1                                 ┐
│                                                                              │
│>>>  Library Paths   <<<    >> Display Card <<      >  Trace Options  <       │
│      ┌────────────────┐                                                      │
│Incl: │                │    Click Arrow       ↓     [ ] Display Trace         │
│      └────────────────┘                            [ ] Verbose On            │
│      ┌────────────────┐    >>   Pallette   <<      [ ] Prompt prior exit     │
│Image:│                │                            [ ] Early Exit On         │
│      └────────────────┘    Click Arrow       ↓     [ ] Continue Trace        │
│                                                    [ ] Save Buffer On        │
│          Browse            >>  Resolution  <<                           ┌───┐│
│                                                   Quality ←█░░░░░░░░░→  │0  ││
│                            Click Arrow       ↓                          └───┘│
│>>>    Work File     <<<                                                 ┌───┐│
│     ┌─────────────┐        >>  File Format <<     Anti-Al ←█░░░░░░░░░░→ │0.0││
│File:│             │ Br                                                  └───┘│
│     └─────────────┘        Click Arrow       ↓                               │
│                                                     [ ] Set Start/End Lines  │
│  MESSAGE:   Trace 0 Complete.                           ┌─────┐      ┌─────┐ │
│                                                     St: │     │  End:│     │ │
│                                                         └─────┘      └─────┘ │
│                                                                              │
│   Write .CFG       TRACE           Exit                   Help       About   │
│                                                                              │
└──────────────────────────────────────────────────────────────────────────────┘
"""


class Ray1:
    """The control panel, the whole screen: (x, y) inside it is (1 + x, 1 + y)."""
    WRITE_CFG = (8, 22)
    TRACE = (23, 22)
    EXIT = (38, 22)
    HELP = (61, 22)
    ABOUT = (72, 22)
    BROWSE_PATHS = (14, 10)  # B_Path_Cmd
    BROWSE_FILE = (22, 15)   # B_Fil_Cmd, the 'Br' button
    INCL_TEXT = (8, 4)       # the first cell of Incl_Txt's text
    # The drop-down lists: the first cell of their text.
    DISPLAY = (29, 4)
    PALETTE = (29, 8)
    RESOLUTION = (29, 12)
    FORMAT = (29, 16)
    # The check boxes, by the row of their box "[ ]" at column 54.
    CHECK_X = 54
    DISPLAY_TRACE, VERBOSE, PROMPT_EXIT, EARLY_EXIT, CONTINUE_TRACE, SAVE_BUFFER = 4, 5, 6, 7, 8, 9
    # Qual_Scroll and Aa_Scl: arrows at both ends, the thumb after the left arrow at value 0.
    QUALITY_ROW, QUALITY_LEFT, QUALITY_RIGHT = 11, 60, 71
    ANTIALIAS_ROW, ANTIALIAS_LEFT, ANTIALIAS_RIGHT = 14, 60, 72


class Dirpath:
    """The library paths form at (9, 3)."""
    LIST_X, LIST_FIRST_ROW = 12, 7  # Dir1's rows: the root "/" first, one row per level
    IMAGE = (38, 11)
    WRITE_DEF = (41, 14)
    HELP = (65, 14)
    RETURN = (46, 18)
    INCLUDE_TEXT_ROW, IMAGE_TEXT_ROW, TEXT_X = 8, 11, 52


class Filepath:
    """The work files form at (9, 2)."""
    FILE_X, FILE_FIRST_ROW = 12, 6  # File1's rows
    ENTRY_X, ENTRY_FIRST_ROW = 50, 8  # File_Cmb's list, under its edit line on row 6
    ADD = (38, 7)
    REMOVE = (38, 11)
    EDIT = (38, 15)
    HELP = (64, 15)
    RETURN = (40, 19)


class Filexxx:
    """The editor at (0, 2): its button row and its text."""
    BUTTON_ROW = 5
    SAVE, RENAME, CUT, COPY, PASTE, CANCEL, RETURN = 5, 16, 28, 35, 42, 50, 66
    TEXT_X, TEXT_FIRST_ROW = 2, 8


class Info:
    """The about form, centred at (8, 5)."""
    OK = (38, 17)


def work_dir(test, files=None, dirs=()):
    """A temporary directory (removed after the test) with `dirs` and `files` {name: bytes} in it."""
    path = tempfile.mkdtemp(prefix="quillard-work-")
    test.addCleanup(shutil.rmtree, path, True)
    for d in dirs:
        os.makedirs(os.path.join(path, d), exist_ok=True)
    for name, data in (files or {}).items():
        full = os.path.join(path, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    return path


def stand_in_povray(work, script):
    """A work directory whose POVRAY.DEF names its img/ directory, with `script` as the `povray`
    found first on PATH; the variables that make Quillard run it (no COMSPEC)."""
    with open(os.path.join(work, "POVRAY.DEF"), "wb") as f:
        f.write(b"+l/usr/share/povray-3.7/include \r\n+l%s/img \r\n" % work.encode())
    os.makedirs(os.path.join(work, "bin"), exist_ok=True)
    povray = os.path.join(work, "bin", "povray")
    with open(povray, "w") as f:
        f.write(script)
    os.chmod(povray, 0o700)
    return {"COMSPEC": None, "PATH": os.path.join(work, "bin") + ":" + os.environ["PATH"]}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def start(test, cwd, command=QUOTED_BINARY, **pane_options):
    """Quillard in a pane of its own, its panel on the screen; closed after the test."""
    pane = Pane(command, cwd=cwd, **pane_options)
    test.addCleanup(pane.close)
    wait_for_panel(pane)
    return pane


def panel_screen(pane):
    """The screen when it shows the whole panel with nothing over it, else None."""
    shot = pane.screen()
    rows = shot.split("\n")
    whole = len(rows) > 24 and "QuILLARD 1.1" in rows[0] and rows[24] in PANEL_BOTTOMS
    return shot if whole else None


def wait_for_panel(pane, timeout=10.0):
    """Waits until the whole panel is drawn (with nothing over it) and returns the screen."""
    return pane.wait_until(lambda: panel_screen(pane), "the panel did not appear", timeout)


def press_ok(pane, title):
    """Closes the message box titled `title` with Enter (its default button)."""
    pane.wait_for(title)
    pane.keys("Enter")
    pane.wait_gone(title)


def choose_item(pane, edit_cell, steps):
    """Focuses a closed drop-down list and takes the item `steps` down from none chosen."""
    pane.click(*edit_cell)
    pane.keys(*["Down"] * steps)


def edit_first_file(pane, name, advice=False):
    """From the panel: Br, the first file of the list (`name`), Add, and Edit on it; waits for
    the editor. With `advice`, Add's ADVICE (a file that is no scene) is answered first."""
    pane.click(*Ray1.BROWSE_FILE)
    pane.wait_for(name)
    pane.click(Filepath.FILE_X, Filepath.FILE_FIRST_ROW)
    pane.click(*Filepath.ADD)
    if advice:
        press_ok(pane, "ADVICE")
    pane.click(Filepath.ENTRY_X, Filepath.ENTRY_FIRST_ROW)  # the edit line takes the entry
    pane.click(*Filepath.EDIT)
    pane.wait_until(lambda: name in pane.rows()[2], "the editor with %s" % name)


def assert_editor_opened_at(test, pane, name, line, text):
    """From the panel: Edit on the work list's first file `name`; the editor shows `text` on
    `line` (from 1) with the caret at its start. Returns to the panel."""
    edit_first_file(pane, name)
    row = Filexxx.TEXT_FIRST_ROW + line - 1
    test.assertIn("│" + text, pane.rows()[row], pane.screen())
    test.assertEqual(pane.cursor(), (Filexxx.TEXT_X, row), "the caret is not at the start of line %d" % line)
    pane.click(Filexxx.RETURN, Filexxx.BUTTON_ROW)


def set_work_list(pane, count):
    """Br, then Add the first `count` files of the list in order, then Return to Control."""
    pane.click(*Ray1.BROWSE_FILE)
    pane.wait_for("WORK FILES")
    for index in range(count):
        pane.click(Filepath.FILE_X, Filepath.FILE_FIRST_ROW + index)
        pane.click(*Filepath.ADD)
    pane.click(*Filepath.RETURN)
    return wait_for_panel(pane)


def assert_terminal_given_back(test, pane, status):
    """The program ended with `status` and left the terminal as it found it."""
    test.assertEqual(pane.exit_status(), status)
    before, after = pane.terminal_modes()
    test.assertEqual(before, after, "stty -g before and after differ")
    test.assertEqual(pane.modes(), NORMAL_MODES)


def click_text(pane, text, from_x=0, offset=0):
    """Clicks the cell `offset` into the first `text` the screen shows at column `from_x` or
    right of it."""
    for y, row in enumerate(pane.rows()):
        x = row.find(text, from_x)
        if x >= 0:
            pane.click(x + offset, y)
            return
    raise AssertionError("no %r on the screen:\n%s" % (text, pane.screen()))


def exit_program(test, pane):
    pane.click(*Ray1.EXIT)
    assert_terminal_given_back(test, pane, 0)
