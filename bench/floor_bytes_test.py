"""Checks of the floor model and of the xterm screen model it reads, on small made-up screens.
Run: python3 -m unittest bench/floor_bytes_test.py (run_all.sh runs it before measuring);
QUILLARD_SHARED names the directory of tools/tuibench.py for the screen-model checks."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import floor_bytes as fb  # noqa: E402

TEXT = ('black', 'brown', False, False)
FRAME = ('black', 'white', False, False)
COLS = 20


def box_row(text):
    """A row of a framed, coloured box with a scroll bar cell: │text…░│."""
    inner = text.ljust(COLS - 3)
    return [('│', FRAME)] + [(ch, TEXT) for ch in inner] + [('░', TEXT), ('│', FRAME)]


def screen(rows, cursor=(0, 0)):
    return {'cells': rows, 'cursor': cursor, 'hidden': False, 'look': TEXT}


class FloorTest(unittest.TestCase):
    def test_no_change_costs_nothing(self):
        s = screen([box_row('abc'), box_row('def')])
        self.assertEqual(fb.floor_bytes(s, s), 0)

    def test_one_glyph_costs_the_move_and_the_glyph(self):
        before = screen([box_row('abc'), box_row('def')], (0, 1))
        after = screen([box_row('abc'), box_row('dxf')], (1, 3))
        # CR LF is no good (column 2); down (LF) and right (CSI C) then x: 1 + 3 + 1 bytes,
        # the cursor ends where x leaves it.
        self.assertEqual(fb.floor_bytes(before, after), 5)

    def test_a_typed_letter_shifts_the_text_with_insert_and_delete(self):
        line = 'abcdefghijklmnop'
        before = screen([box_row(line)], (0, 2))
        after = screen([box_row('aX' + line[1:])], (0, 3))
        # Repainting the shifted text costs more than 16 bytes; delete a cell before the scroll
        # bar, insert one at the caret and send X: CSI 17 G, CSI P, CSI 3 G, CSI @, X.
        self.assertLessEqual(fb.floor_bytes(before, after), 5 + 3 + 4 + 3 + 1)

    def test_a_scroll_sends_the_new_line_and_mends_the_frame(self):
        lines = ['line %d' % i for i in range(8)]
        before = screen([box_row(t) for t in lines[:6]], (5, 1))
        after = screen([box_row(t) for t in lines[1:7]], (5, 1))
        repaint = fb.floor_bytes(screen([box_row('') for _ in range(6)], (5, 1)), after)
        found = fb.floor_bytes(before, after)
        # A line feed at the bottom scrolls the blank row in; then CR, the frame in its colour,
        # the text, the scroll bar and the frame again, and the caret back: 41 bytes at most.
        self.assertLessEqual(found, 1 + 1 + 5 + 3 + 5 + 6 + 5 + 3 + 5 + 3 + 4)
        self.assertLess(found, repaint)
        self.assertGreaterEqual(found, 1 + len('line 6'))

    def test_a_colour_change_costs_one_sgr_per_look(self):
        word = [(ch, ('white', 'blue', False, False)) for ch in 'Exit']
        lit = [(ch, ('brightwhite', 'blue', False, False)) for ch in 'Exit']
        before = {'cells': [word], 'cursor': (0, 0), 'hidden': True,
                  'look': ('white', 'blue', False, False)}
        after = dict(before, cells=[lit])
        self.assertEqual(fb.floor_bytes(before, after), len('\x1b[97m') + 4)

    def test_blanks_that_differ_only_in_text_colour_are_the_same(self):
        before = screen([[(' ', ('white', 'blue', False, False))] * 4])
        after = screen([[(' ', ('red', 'blue', True, False))] * 4])
        self.assertEqual(fb.floor_bytes(before, after), 0)


def tuibench_dir():
    shared = os.environ.get('QUILLARD_SHARED', os.path.join(os.path.dirname(__file__), '..', '..',
                                                             'shared', 'tools'))
    for d in (shared, os.path.join(shared, 'tools')):
        if os.path.exists(os.path.join(d, 'tuibench.py')):
            return d
    return None


@unittest.skipIf(tuibench_dir() is None, 'tuibench.py not found (QUILLARD_SHARED)')
class XtermScreenTest(unittest.TestCase):
    def feed(self, *reads, cols=6, rows=3):
        import runner
        tb = runner.load_tuibench(tuibench_dir())
        s = tb._Screen(cols, rows)
        stream = tb._XtermByteStream(s)
        for data in reads:
            stream.feed(data)
        return [[(s.buffer[y][x].data, s.buffer[y][x].bg, s.buffer[y][x].fg) for x in range(cols)]
                for y in range(rows)]

    def test_scrolled_in_rows_take_the_present_background(self):
        rows = self.feed(b'\x1b[44mab\x1b[2;3r\x1b[3;1H\x1b[43m\n\x1b[S')
        self.assertEqual({cell[1] for cell in rows[1] + rows[2]}, {'brown'})
        self.assertEqual(rows[0][0][0], 'a')

    def test_the_screen_erased_takes_the_present_background_in_every_cell(self):
        rows = self.feed(b'\x1b[47m\x1b[2J\x1b[2;4H\x1b[42m\x1b[J')
        self.assertEqual([c[1] for c in rows[0]], ['white'] * 6)
        self.assertEqual([c[1] for c in rows[1]], ['white'] * 3 + ['green'] * 3)
        self.assertEqual([c[1] for c in rows[2]], ['green'] * 6)

    def test_repeat_and_bright_colours(self):
        rows = self.feed(b'\x1b[97;104m-\x1b[3b')
        self.assertEqual(rows[0][:4], [('-', 'brightblue', 'brightwhite')] * 4)

    def test_inserted_and_deleted_characters_open_blanks_in_the_background(self):
        rows = self.feed(b'abcdef\x1b[1;2H\x1b[45m\x1b[@\x1b[1;6H\x1b[P')
        self.assertEqual([c[0] for c in rows[0]], list('a bcd '))
        self.assertEqual(rows[0][1][1], 'magenta')
        self.assertEqual(rows[0][5][1], 'magenta')

    def test_device_control_strings_show_nothing(self):
        # vim's termcap requests, one of them cut between two reads (in its ESC and its
        # terminator), a lone ESC at the end of a read that begins nothing.
        rows = self.feed(b'ab\x1bP+q436f\x1b\\\x1bP+q6b', b'75\x1b', b'\\cd\x1b', b'[2;1Hef')
        self.assertEqual([''.join(c[0] for c in row) for row in rows[:2]], ['abcd  ', 'ef    '])


if __name__ == '__main__':
    unittest.main()
