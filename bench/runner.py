"""Runs full-screen programs alternately in a pseudo-terminal and measures each step: the start
and every key. It drives the shared tool tuibench.py's terminal (the pty, the answers to the
terminal queries, the cursor-key mode, the xterm screen model) and adds what the table needs:

  * a screen check per step: a step ends only once its check holds on the screen and the
    output has then been quiet for the quiet window (a list row is not over while a spinner
    is all there is to see);
  * CPU read when the answer ends: the program's on-CPU time is sampled after every read, and
    a step's CPU is the one at its last byte, not after the quiet window;
  * the screens (glyphs, colours, cursor) and the bytes of every step of the last run, for
    the floor;
  * a command line run inside tmux or GNU screen, measuring the bytes the tmux server or the
    screen session sends to the client that sits in this pty.
"""

import errno
import importlib.util
import json
import os
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

now = time.perf_counter
# A key with no screen check whose answer has not begun after this many seconds has none.
NO_ANSWER_WAIT = 2.0
tuibench = None


def load_tuibench(tools):
    """Imports tools/tuibench.py once; it brings the terminal and the screen model."""
    global tuibench
    if tuibench is None:
        found = importlib.util.spec_from_file_location('tuibench', os.path.join(tools, 'tuibench.py'))
        tuibench = importlib.util.module_from_spec(found)
        found.loader.exec_module(tuibench)
        if tuibench.pyte is None:
            raise SystemExit('the screen checks need pyte (Debian: python3-pyte)')
        tuibench._Screen = XtermScreen(BrightScreen(tuibench._Screen))
        stream = tuibench._XtermByteStream
        stream.csi = dict(stream.csi, S='scroll_up', T='scroll_down', b='repeat_last')
        tuibench._XtermByteStream = ControlStringStream(stream)
    return tuibench


def ControlStringStream(base):
    """xterm takes a device control string (ESC P ... ESC \\) whole and shows none of it;
    pyte 0.8 knows none and shows the text of it. vim's requests for xterm's termcap entries
    (ESC P + q 436f ESC \\ and others) wrote over its first line, and its screen check never
    held. This stream drops the strings before pyte reads the bytes, one string across
    several reads as well."""

    class Stream(base):
        in_string = False
        held = b''  # an ESC that ended the last read: it may begin ESC P or ESC \\

        def feed(self, data):
            data = self.held + bytes(data)
            self.held = b''
            shown = bytearray()
            i = 0
            while i < len(data):
                mark = b'\x1b\\' if self.in_string else b'\x1bP'
                at = data.find(mark, i)
                if at < 0:
                    end = len(data) - 1 if data.endswith(b'\x1b') else len(data)
                    if not self.in_string:
                        shown += data[i:end]
                    self.held = data[end:]
                    break
                if not self.in_string:
                    shown += data[i:at]
                self.in_string = not self.in_string
                i = at + 2
            super().feed(bytes(shown))

    return Stream


def XtermScreen(base):
    """What pyte 0.8 leaves out of xterm and curses programs use: scroll up and down (SU, SD),
    repeat the last glyph (REP), and blanks in the present background colour wherever a
    scroll, an inserted or deleted line or character, or an erase of the screen opens cells
    (xterm's bce)."""

    class Screen(base):
        last_glyph = ' '

        def blank(self):
            return self.default_char._replace(bg=self.cursor.attrs.bg)

        def fill(self, y, xs):
            line = self.buffer[y]
            for x in xs:
                line[x] = self.blank()

        def draw(self, data):
            super().draw(data)
            if data:
                self.last_glyph = data[-1]

        def repeat_last(self, count=None, **kw):
            self.draw(self.last_glyph * (count or 1))

        def index(self):
            top, bottom = self.margins or (0, self.lines - 1)
            at_edge = self.cursor.y == bottom
            super().index()
            if at_edge:
                self.fill(bottom, range(self.columns))

        def reverse_index(self):
            top, bottom = self.margins or (0, self.lines - 1)
            at_edge = self.cursor.y == top
            super().reverse_index()
            if at_edge:
                self.fill(top, range(self.columns))

        def scroll_up(self, count=None, **kw):
            y = self.cursor.y
            self.cursor.y = (self.margins or (0, self.lines - 1))[1]
            for _ in range(count or 1):
                self.index()
            self.cursor.y = y

        def scroll_down(self, count=None, **kw):
            y = self.cursor.y
            self.cursor.y = (self.margins or (0, self.lines - 1))[0]
            for _ in range(count or 1):
                self.reverse_index()
            self.cursor.y = y

        def erase_in_display(self, how=0, *args, **kw):
            # pyte 0.8 erases only the cells a row has been written in, so a row of a screen
            # just cleared kept the default colours; xterm erases every cell of the rows.
            super().erase_in_display(how, *args, **kw)
            rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(how, range(self.lines))
            for y in rows:
                line = self.buffer[y]
                for x in range(self.columns):
                    line[x] = self.cursor.attrs

        def insert_lines(self, count=None):
            top, bottom = self.margins or (0, self.lines - 1)
            y = self.cursor.y
            super().insert_lines(count)
            if top <= y <= bottom:
                for row in range(y, min(bottom + 1, y + (count or 1))):
                    self.fill(row, range(self.columns))

        def delete_lines(self, count=None):
            top, bottom = self.margins or (0, self.lines - 1)
            y = self.cursor.y
            super().delete_lines(count)
            if top <= y <= bottom:
                for row in range(max(y, bottom + 1 - (count or 1)), bottom + 1):
                    self.fill(row, range(self.columns))

        def insert_characters(self, count=None):
            super().insert_characters(count)
            x = self.cursor.x
            self.fill(self.cursor.y, range(x, min(self.columns, x + (count or 1))))

        def delete_characters(self, count=None):
            super().delete_characters(count)
            n = count or 1
            self.fill(self.cursor.y, range(max(self.cursor.x, self.columns - n), self.columns))

    return Screen


def BrightScreen(base):
    """pyte names the bright colours (SGR 90-97, 100-107) as the plain ones and makes them
    bold; this screen keeps them apart and bold only where SGR 1 says so, so the floor sees
    the colours the program sent."""

    class Screen(base):
        def select_graphic_rendition(self, *attrs, private=False, **kw):
            bold = self.cursor.attrs.bold
            super().select_graphic_rendition(*attrs, private=private, **kw)
            if private:
                return
            fg = bg = None
            codes = list(attrs) or [0]
            i = 0
            while i < len(codes):
                code = codes[i]
                if code in (38, 48):  # extended colour: its sub-parameters are no SGR codes
                    i += 5 if i + 1 < len(codes) and codes[i + 1] == 2 else 3
                    fg, bg = (False, bg) if code == 38 else (fg, False)
                    continue
                if 90 <= code <= 97:
                    fg = True
                elif 100 <= code <= 107:
                    bg = True
                elif code == 0:
                    fg = bg = bold = False
                elif code == 1:
                    bold = True
                elif code == 22:
                    bold = False
                elif 30 <= code <= 39:
                    fg = False
                elif 40 <= code <= 49:
                    bg = False
                i += 1
            a = self.cursor.attrs._replace(bold=bold)  # pyte makes every bright colour bold
            if fg:
                a = a._replace(fg='bright' + a.fg)
            if bg:
                a = a._replace(bg='bright' + a.bg)
            self.cursor.attrs = a

    return Screen


class Step:
    """One key (a tuibench key name, or lit:TEXT; NAME*N writes N keys at once) with the kind
    it is counted as (None: sent to reach a state, not counted) and an optional check on the
    screen text."""

    def __init__(self, key, kind=None, check=None, timeout=5.0):
        self.key, self.kind, self.check, self.timeout = key, kind, check, timeout


class Program:
    """A program to run: argv, the working directory, its steps (the first one, with key None,
    is the start), the keys that end it, extra environment, the terminal's rows, the
    multiplexer it runs inside (None, 'tmux' or 'screen') and what to do before each run
    (prepare)."""

    def __init__(self, name, argv, cwd, steps, quit_keys, env=(), rows=25, through=None,
                 prepare=None):
        self.name, self.argv, self.cwd, self.steps = name, argv, cwd, steps
        self.quit_keys, self.env, self.rows, self.through = quit_keys, env, rows, through
        self.prepare = prepare


def on_screen(*texts):
    """A check that holds when every text is somewhere on the screen."""
    def check(lines):
        screen = '\n'.join(lines)
        return all(t in screen for t in texts)
    check.what = ' and '.join(repr(t) for t in texts)
    return check


def snapshot(term):
    """The screen as the floor reads it: rows of (glyph, look) and the cursor."""
    screen = term.screen
    rows = []
    for y in range(screen.lines):
        line = screen.buffer[y]
        rows.append([(line[x].data or ' ', (line[x].fg, line[x].bg, line[x].bold, line[x].reverse))
                     for x in range(screen.columns)])
    c = screen.cursor
    return {'cells': rows, 'cursor': (c.y, c.x), 'hidden': bool(c.hidden),
            'look': (c.attrs.fg, c.attrs.bg, c.attrs.bold, c.attrs.reverse)}


# While output keeps coming, the screen check runs at most this often (s).
CHECK_EVERY = 0.1


def read_answer(term, t_start, cpu_start, quiet, deadline, check):
    """Reads the answer to one step. It ends when `check` (if any) holds and the output has
    been quiet for `quiet` s; returns the first and last byte times, the bytes, the CPU at the
    last byte and an error text or None.

    The check draws the screen model, which takes milliseconds: run after every read it would
    keep the next read waiting, and a program that writes its frame in several parts (curses
    does) would seem that much slower than one that writes it at once. It runs when the output
    pauses for the quiet window, and while output keeps coming at most every CHECK_EVERY s
    (a spinner never pauses)."""
    first = last = None
    nbytes = 0
    cpu_last = cpu_start
    held = check is None
    checked = now()

    def run_check():
        nonlocal held, checked
        lines = term.display()
        held = lines is not None and check(lines)
        checked = now()

    while True:
        t = now()
        if not held and last is not None and t - last >= quiet and checked < last:
            run_check()
            continue
        if held and last is not None and t - last >= quiet:
            return first, last, nbytes, cpu_last, None
        if last is None and held and t - t_start >= NO_ANSWER_WAIT:
            return None, None, 0, cpu_last, None
        if t >= deadline:
            if not held:
                return first, last, nbytes, cpu_last, 'screen check %s failed' % check.what
            if last is None:
                return None, None, 0, cpu_last, 'no answer'
            return first, last, nbytes, cpu_last, 'answer never went quiet'
        wait = deadline - t
        if last is None and held:
            wait = min(wait, t_start + NO_ANSWER_WAIT - t)
        if last is not None and (held or checked < last):
            wait = max(0.0, min(wait, last + quiet - t))
        r, _, _ = select.select([term.fd], [], [], wait)
        if not r:
            continue
        tr = now()
        try:
            data = os.read(term.fd, 65536)
        except OSError as e:
            if e.errno in (errno.EIO, errno.EBADF):
                data = b''
            else:
                raise
        if not data:
            term.eof = True
            return first, last, nbytes, cpu_last, 'program ended'
        first = first or tr
        last = tr
        nbytes += len(data)
        term.total += len(data)
        term.unfed += data
        term._last_len = len(data)
        term._scan(data, tr)
        cpu = term.cpu_ns()
        if cpu is not None:
            cpu_last = cpu
        if not held and tr - checked >= CHECK_EVERY:
            run_check()


TMUX_CONF = 'set -g status off\nset -g escape-time 10\nset -g default-terminal tmux-256color\n'

# GNU screen with a configuration of its own (the system's /etc/screenrc is not read): no
# start-up message, no status line, no utmp entry, no visual bell, no flow control taking
# C-s and C-q, UTF-8 windows, and a lone Escape passed on after 10 ms as tmux's escape-time.
# The window's TERM is left to screen, which names screen.xterm-256color under an
# xterm-256color terminal (what a user who sets nothing gets).
SCREEN_CONF = ('startup_message off\nhardstatus off\ndeflogin off\nvbell off\ndefflow off\n'
               'defutf8 on\nmaptimeout 10\n')


class Multiplexer:
    """A tmux server or a GNU screen session of its own, in a temporary directory that holds
    its socket and its configuration, with the program as its one window."""

    def __init__(self, kind, program, env):
        self.kind = kind
        self.dir = tempfile.mkdtemp(prefix=kind + '-')
        conf = os.path.join(self.dir, 'conf')
        with open(conf, 'w') as f:
            f.write(TMUX_CONF if kind == 'tmux' else SCREEN_CONF)
        command = ' '.join(shlex.quote(a) for a in program.argv)
        if kind == 'tmux':
            self.argv = ['tmux', '-S', self.socket(), '-f', conf, 'new-session', '-x', '80',
                         '-y', str(program.rows), command]
        else:
            env.update({'SCREENDIR': self.socket(), 'SYSSCREENRC': '/dev/null'})
            os.mkdir(self.socket(), 0o700)
            self.argv = ['screen', '-U', '-c', conf, '-S', 'bench'] + list(program.argv)
        self.env = env

    def socket(self):
        return os.path.join(self.dir, 's')

    def close(self):
        quit_all = (['tmux', '-S', self.socket(), 'kill-server'] if self.kind == 'tmux' else
                    ['screen', '-S', 'bench', '-X', 'quit'])
        subprocess.run(quit_all, env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


def run_once(program, quiet, want_screens, run_timeout=240.0):
    if program.prepare:
        program.prepare()
    env = dict(os.environ)
    for k in ('LINES', 'COLUMNS', 'TMUX', 'STY', 'TERM_PROGRAM', 'COLORTERM'):
        env.pop(k, None)
    env.update({'LANG': 'C.UTF-8', 'TERM': 'xterm-256color'})
    for kv in program.env:
        k, _, v = kv.partition('=')
        if v:
            env[k] = v
        else:
            env.pop(k, None)
    argv, mux = program.argv, None
    if program.through:
        mux = Multiplexer(program.through, program, env)
        argv = mux.argv
    old = os.getcwd()
    os.chdir(program.cwd)
    try:
        term = tuibench.Terminal(argv, 80, program.rows, env, record=want_screens)
    finally:
        os.chdir(old)
    res = {'steps': [], 'error': None}
    hard = term.t0 + run_timeout
    cpu = 0
    try:
        for i, step in enumerate(program.steps):
            term.feed_screen()
            if i == 0:
                t_start, cpu_start = term.t0, 0
            else:
                cpu_start = term.cpu_ns() or 0
                t_start = now()
                keys = tuibench.parse_keys(step.key)
                term.write(b''.join(k.encode(term.app_cursor) for k in keys))
            first, last, nbytes, cpu, error = read_answer(
                term, t_start, cpu_start, quiet, min(hard, now() + step.timeout), step.check)
            rec = {'key': step.key, 'bytes': nbytes,
                   'latency_ms': (last - t_start) * 1e3 if last and not error else None,
                   'cpu_ms': (cpu - cpu_start) / 1e6}
            if want_screens:
                rec['raw'] = term.take_raw()
                rec['screen'] = snapshot(term)
            res['steps'].append(rec)
            if error:
                res['error'] = '%s after %s' % (error, step.key or 'the start')
                break
        res['cpu_end_ms'] = cpu / 1e6
        res['vmhwm_kib'] = term.vmhwm_kib()
        for k in tuibench.parse_keys(program.quit_keys):
            if term.eof:
                break
            try:
                term.write(k.encode(term.app_cursor))
            except OSError:
                break
            term.read_step(now(), 0.5, 0.1, now() + 2.0)
        term.reap(3.0)
    finally:
        term.kill()
        if mux:
            mux.close()
    return res


def run_alternately(programs, runs, quiet, warmup=1, label='', save=None):
    """Every program once per round, in turn, `runs` rounds after `warmup` unrecorded ones;
    the last round keeps the screens. Returns {name: [run results]}, also written as JSON to
    the file `save` names."""
    out = {p.name: [] for p in programs}
    print('  running %s: %s (%d rounds)' % (label, ', '.join(p.name for p in programs), runs),
          file=sys.stderr, flush=True)
    for i in range(warmup + runs):
        for p in programs:
            r = run_once(p, quiet, want_screens=(i == warmup + runs - 1))
            if i >= warmup:
                out[p.name].append(r)
    if save:
        os.makedirs(os.path.dirname(save), exist_ok=True)
        with open(save, 'w') as f:
            json.dump(out, f)
    return out


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None
