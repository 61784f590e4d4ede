"""The fewest bytes this model finds that turn one screen into the next on xterm, with the
capabilities of xterm-256color's terminfo entry and nothing the program sets up once (modes,
character sets, the alternate screen):

  * cursor moves: cup, vpa, hpa (col 1: CR), cuf/cub/cuu/cud with and without a count, CR LF;
  * colours: the shortest SGR from the look the terminal has to the one needed (16 colours,
    bold, reverse; a reset when that is shorter);
  * glyphs: UTF-8, as every program measured here sends them under C.UTF-8 (the line-drawing
    set would take three bytes each way to enter and leave, more than a frame cell saves);
    rep for a run of one glyph; ech or el for a blank run that ends a stretch;
  * a stretch of unchanged cells between two changes is sent again when that is shorter than
    moving over it;
  * a scroll region for rows whose content moved up or down, taken as already set (a program
    can keep it set between frames): the scroll is indn or rin, or a line feed at its bottom
    (reverse index at its top); the rows are then mended like any other change (the frame and
    the scroll bar move with them: xterm's regions span whole rows);
  * insert or delete character (ich, dch) on a row whose tail moved sideways, alone or with
    the opposite one further right so that what follows the change (a frame) stays put.

Screens come from runner.snapshot: rows of (glyph, look), look = (fg, bg, bold, reverse)
as pyte names them.
"""

FG = {'black': 30, 'red': 31, 'green': 32, 'brown': 33, 'yellow': 33, 'blue': 34,
      'magenta': 35, 'cyan': 36, 'white': 37, 'default': 39}
BRIGHT = {'brightblack': 90, 'brightred': 91, 'brightgreen': 92, 'brightbrown': 93,
          'brightyellow': 93, 'brightblue': 94, 'brightmagenta': 95, 'brightcyan': 96,
          'brightwhite': 97}
DEFAULT_LOOK = ('default', 'default', False, False)
ANY = '*'


def digits(n):
    return len(str(n))


def colour_code(name, background):
    if name in FG:
        return FG[name] + (10 if background else 0)
    if name in BRIGHT:
        return BRIGHT[name] + (10 if background else 0)
    return 38  # a 256-colour or direct colour: counted as its shortest form below


def params_of(look, base):
    """SGR parameters that take the terminal from `base` to `look`; a look whose text colour
    is ANY (a blank) keeps whatever text colour and weight the terminal has."""
    fg, bg, bold, reverse = look
    if fg == ANY:
        fg, bold = base[0], base[2]
    out = []
    if bold != base[2]:
        out.append('1' if bold else '22')
    if reverse != base[3]:
        out.append('7' if reverse else '27')
    for name, old, background in ((fg, base[0], False), (bg, base[1], True)):
        if name != old:
            code = colour_code(name, background)
            out.append(str(code) if code != 38 else ('48;5;' if background else '38;5;') + '255')
    return out


def merged(old, new):
    """The look the terminal has after sending `new` from `old`."""
    return (old[0], new[1], old[2], new[3]) if new[0] == ANY else new


def sgr_cost(old, new):
    if old == new:
        return 0
    changed = params_of(new, old)
    if not changed:
        return 0
    from_reset = params_of(new, DEFAULT_LOOK)
    costs = [3 + len(';'.join(changed))]
    costs.append(3 + len(';'.join(['0'] + from_reset)) if from_reset else 3)
    return min(costs)


def move_cost(frm, to):
    """Fewest bytes to move the cursor; frm may be None (unknown: absolute moves only)."""
    r, c = to
    if (r, c) == (0, 0):
        cup = 3
    else:
        cup = 3 + digits(r + 1) if c == 0 else 4 + digits(r + 1) + digits(c + 1)
    if frm is None:
        return cup
    r0, c0 = frm
    if (r0, c0) == (r, c):
        return 0
    best = cup
    if r == r0:
        best = min(best, horizontal(c0, c))
    else:
        vert = vertical(r0, r)
        best = min(best, vert + horizontal(c0, c), 3 + digits(r + 1) + horizontal(c0, c))
        if c == 0 and r == r0 + 1:
            best = min(best, 2)
    return best


def horizontal(c0, c):
    if c == c0:
        return 0
    if c == 0:
        return 1
    d = abs(c - c0)
    if c < c0:
        return min(d, 3 + (digits(d) if d > 1 else 0), 3 + digits(c + 1))
    return min(3 + (digits(d) if d > 1 else 0), 3 + digits(c + 1))


def vertical(r0, r):
    """Down one row is a line feed (cud1 on xterm); otherwise cud or cuu."""
    d = abs(r - r0)
    if r == r0 + 1:
        return 1
    return 3 + (digits(d) if d > 1 else 0)


def glyph_bytes(ch):
    return len(ch.encode('utf-8'))


class Painter:
    """Sends the changed cells of one screen, row by row; keeps the cursor and the look the
    terminal has."""

    def __init__(self, cursor, look):
        self.cursor, self.look, self.bytes = cursor, look, 0

    def cell_cost(self, glyph, look):
        return sgr_cost(self.look, look) + glyph_bytes(glyph)

    def send(self, glyph, look):
        self.bytes += self.cell_cost(glyph, look)
        self.look = merged(self.look, look)

    def row(self, r, want, have):
        """Mends row r of `have` into `want` (lists of (glyph, look))."""
        cols = len(want)
        changed = [c for c in range(cols) if want[c] != have[c]]
        if not changed:
            return
        stretches = [[changed[0], changed[0]]]
        for c in changed[1:]:
            gap = range(stretches[-1][1] + 1, c)
            resend = sum(glyph_bytes(want[g][0]) for g in gap) + sum(
                sgr_cost(want[g - 1][1], want[g][1]) for g in list(gap) + [c])
            if resend <= horizontal(stretches[-1][1] + 1, c) + sgr_cost(want[stretches[-1][1]][1],
                                                                        want[c][1]):
                stretches[-1][1] = c
            else:
                stretches.append([c, c])
        for start, end in stretches:
            self.stretch(r, start, end, want, cols)

    def move(self, r, c, want_row):
        """Moves to (r, c); rightwards on one row, sending the cells on the way again is
        taken when it is shorter (they stay as they are)."""
        cost = move_cost(self.cursor, (r, c))
        if self.cursor and self.cursor[0] == r and 0 < c - self.cursor[1] <= 8:
            trial = Painter(self.cursor, self.look)
            for glyph, look in want_row[self.cursor[1]:c]:
                trial.send(glyph, look)
            if trial.bytes < cost:
                self.bytes += trial.bytes
                self.look, self.cursor = trial.look, (r, c)
                return
        self.bytes += cost
        self.cursor = (r, c)

    def stretch(self, r, start, end, want, cols):
        self.move(r, start, want)
        want = ahead(want, start, end)
        c = start
        while c <= end:
            glyph, look = want[c]
            n = 1
            while c + n <= end and want[c + n] == want[c]:
                n += 1
            one = self.cell_cost(glyph, look)
            plain = one + (n - 1) * glyph_bytes(glyph)
            repeat = one + 3 + digits(n - 1) if n > 1 else plain
            last = c + n - 1 == end
            erase = None
            if glyph == ' ' and not look[3] and last:
                count = 0 if c + n == cols or n == 1 else digits(n)  # el, or ech with its count
                erase = sgr_cost(self.look, look) + 3 + count
            best = min(x for x in (plain, repeat, erase) if x is not None)
            if best == erase:
                self.bytes += erase
                self.look = merged(self.look, look)
                self.cursor = (r, c)
                return
            self.bytes += best
            self.look = merged(self.look, look)
            c += n
        # xterm keeps the cursor on the last column after writing there: unknown for moves.
        self.cursor = (r, end + 1) if end + 1 < cols else None


def ahead(row, start, end):
    """The row with each blank of any text colour in start..end given the text colour of the
    next glyph there, so one SGR serves both."""
    out = list(row)
    fg = None
    for c in range(end, start - 1, -1):
        glyph, look = out[c]
        if look[0] == ANY:
            if fg is not None:
                out[c] = (glyph, (fg[0], look[1], fg[1], look[3]))
        else:
            fg = (look[0], look[2])
    return out


def paint_cost(have, want, cursor, look, final_cursor):
    """Rows mended top to bottom or bottom to top, whichever is shorter."""
    best = None
    for order in (range(len(want)), range(len(want) - 1, -1, -1)):
        p = Painter(cursor, look)
        for r in order:
            p.row(r, want[r], have[r])
        if final_cursor is not None:
            p.move(final_cursor[0], final_cursor[1], want[final_cursor[0]])
        best = p.bytes if best is None else min(best, p.bytes)
    return best


def normal(cells):
    """Blanks that differ only in text colour or weight look the same: one form for them."""
    return [[(' ', (ANY, look[1], False, False)) if glyph == ' ' and not look[3] else (glyph, look)
             for glyph, look in row] for row in cells]


def scrolled(have, top, bottom, k, background):
    """`have` after rows top..bottom scrolled up by k (down when k < 0), new rows blank in
    `background` (xterm fills them with the present background colour)."""
    blank = [(' ', (ANY, background, False, False))] * len(have[0])
    out = [row[:] for row in have]
    for r in range(top, bottom + 1):
        src = r + k
        out[r] = have[src][:] if top <= src <= bottom else blank[:]
    return out


def row_same(a, b):
    return sum(1 for x, y in zip(a, b) if x == y)


def scroll_candidates(have, want):
    """(top, bottom, k) regions where rows of `want` match rows of `have` k rows further: each
    run of such rows, and the span from the first to the last of them."""
    rows = len(want)
    out = set()
    same = [row_same(want[r], have[r]) for r in range(rows)]
    for k in list(range(1, rows)) + list(range(-1, -rows, -1)):
        good = [0 <= r + k < rows and want[r] != have[r] and
                (want[r] == have[r + k] or row_same(want[r], have[r + k]) > same[r])
                for r in range(rows)]
        marked = [r for r in range(rows) if good[r]]
        if len(marked) < 2:
            continue
        runs = [[marked[0], marked[0]]]
        for r in marked[1:]:
            if r == runs[-1][1] + 1:
                runs[-1][1] = r
            else:
                runs.append([r, r])
        for s, e in runs + [[marked[0], marked[-1]]]:
            top, bottom = (s, min(rows - 1, e + k)) if k > 0 else (max(0, s + k), e)
            if e > s and bottom - top + 1 > abs(k):
                out.add((top, bottom, k))
    return sorted(out)


def insert_chars(row, c, n, look):
    return row[:c] + [(' ', (ANY, look[1], False, False))] * n + row[c:len(row) - n]


def delete_chars(row, c, n, look):
    return row[:c] + row[c + n:] + [(' ', (ANY, look[1], False, False))] * n


def sideways(r, have_row, want_row, cursor, look):
    """Ways to shift part of row r with ich and dch of 1 to 3 cells: at its first change
    alone, or paired with the opposite shift just past its last change. Yields the row, the
    bytes of the moves and sequences, and where the cursor is left."""
    cols = len(want_row)
    changed = [c for c in range(cols) if want_row[c] != have_row[c]]
    if not changed:
        return
    c0, e = changed[0], changed[-1]
    for n in (1, 2, 3):
        seq = 3 + (digits(n) if n > 1 else 0)
        to_c0 = move_cost(cursor, (r, c0))
        yield insert_chars(have_row, c0, n, look), to_c0 + seq, (r, c0)
        yield delete_chars(have_row, c0, n, look), to_c0 + seq, (r, c0)
        if e + 1 - n > c0:
            # Make room at the far end first, then open the gap: the tail stays in place.
            row = insert_chars(delete_chars(have_row, e + 1 - n, n, look), c0, n, look)
            moves = move_cost(cursor, (r, e + 1 - n)) + move_cost((r, e + 1 - n), (r, c0))
            yield row, moves + 2 * seq, (r, c0)
            # Close the gap, then push the tail back out at the far end.
            row = insert_chars(delete_chars(have_row, c0, n, look), e + 1 - n, n, look)
            yield row, to_c0 + move_cost((r, c0), (r, e + 1 - n)) + 2 * seq, (r, e + 1 - n)


def backgrounds(want, new_rows, look):
    """The colours worth scrolling blank rows in: the present one and the one most cells of
    the new rows want."""
    count = {}
    for r in new_rows:
        for _, cell_look in want[r]:
            count[cell_look[1]] = count.get(cell_look[1], 0) + 1
    out = [look[1]]
    if count:
        most = max(count, key=count.get)
        if most != look[1]:
            out.append(most)
    return out


def scroll_cost(have, want, cursor, look, final, top, bottom, k, best):
    """Bytes of scrolling rows top..bottom by k (region already set) and mending the rest:
    indn/rin, or line feeds at the bottom (reverse index at the top), whichever is shorter."""
    edge = bottom if k > 0 else top
    by_feed = move_cost(cursor, (edge, cursor[1])) + abs(k) * (1 if k > 0 else 2)
    by_count = 3 + (digits(abs(k)) if abs(k) > 1 else 0)
    cost, at = (by_count, cursor) if by_count <= by_feed else (by_feed, (edge, cursor[1]))
    if cost >= best:
        return cost
    return cost + paint_cost(scrolled(have, top, bottom, k, look[1]), want, at, look, final)


def floor_bytes(before, after):
    """The fewest bytes found that turn screen `before` into screen `after`."""
    have, want = normal(before['cells']), normal(after['cells'])
    final = None if after['hidden'] else after['cursor']
    extra = 6 if before['hidden'] != after['hidden'] else 0
    look = before['look']
    best = paint_cost(have, want, before['cursor'], look, final)
    for top, bottom, k in scroll_candidates(have, want):
        new_rows = range(bottom - k + 1, bottom + 1) if k > 0 else range(top, top - k)
        for background in backgrounds(want, new_rows, look):
            fill = merged(look, (ANY, background, False, False))
            best = min(best, sgr_cost(look, fill) + scroll_cost(
                have, want, before['cursor'], fill, final, top, bottom, k, best))
    # A row mended with ich or dch: tried one row at a time on the best plain paint.
    rows = [r for r in range(len(want)) if want[r] != have[r]]
    if len(rows) <= 4:
        for r in rows:
            for row, cost, at in sideways(r, have[r], want[r], before['cursor'], look):
                trial = [x if i != r else row for i, x in enumerate(have)]
                best = min(best, cost + paint_cost(trial, want, at, look, final))
    return best + extra


def blank_screen(rows, cols=80):
    return {'cells': [[(' ', DEFAULT_LOOK)] * cols for _ in range(rows)], 'cursor': (0, 0),
            'hidden': False, 'look': DEFAULT_LOOK}
