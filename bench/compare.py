#!/usr/bin/env python3
"""Runs Quillard and its peer programs alternately in a pseudo-terminal (bench/runner.py on
the shared tool tuibench.py) and prints one table: for every figure Quillard's median and
spread, the floor beside it, the peer's median and spread, the ratio of the medians and the
peer's floor.

Keys are measured by kind: each scenario names which of the keys it sends are of which kind
(cursor move, scroll by a line, page, typed letter, ...), and a kind's figure for one run is
the median over that run's keys of the kind; the table shows the median and spread of those
over the runs. Keys that only lead to the measured state are sent but never counted.

Usage: compare.py --quillard BIN --tools DIR --scratch DIR [--runs N] [--only NAME] [--out FILE]
"""

import argparse
import json
import os
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import floor_bytes  # noqa: E402
import runner  # noqa: E402
from runner import Program, Step, on_screen  # noqa: E402

SCENES = '/usr/share/povray-3.7/scenes'
SHORT_LINES = ('short lines', 'advanced/woodbox.pov')
LONG_LINES = ('long lines with tabs', 'incdemo/i_internal.pov')
# The editor keeps at most this many bytes of a file; a scene is cut on a line end below it.
EDITOR_LIMIT = 31998
LIST_SIZES = (1000, 10000, 100000, 1000000)
# Quillard's editor box shows 14 text rows; the peers get a terminal just tall enough for 14
# (nano: title, status and two help lines; vim: the command line), so a page is as many rows.
TEXT_ROWS = 14
NANO_ROWS = TEXT_ROWS + 4
VIM_ROWS = TEXT_ROWS + 1
# -n: no swap file, so a vim that a run had to kill cannot stop the next one at a prompt.
VIM = ['vim', '-u', 'NONE', '-N', '-n', '-c', 'set nowrap']
# The answer is over once the output has been quiet this long (s).
QUIET = 0.15
LIST_QUIET = 0.3
LIST_TIMEOUT = 180.0


# ------------------------------------------------------------------ inputs

def make_scene(directory, scene):
    """A Debian sample scene, cut on a line end to just under the editor's limit."""
    with open(os.path.join(SCENES, scene), 'rb') as f:
        data = f.read(EDITOR_LIMIT)
    data = data[:data.rfind(b'\n') + 1]
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, 'scene.pov')
    with open(path, 'wb') as f:
        f.write(data)
    return path


def scene_name_lengths():
    """The lengths of POV-Ray's sample scene names, those from 8 to 40 bytes (nearly all):
    the list rows' names take theirs from these."""
    lengths = []
    for _, _, files in os.walk(SCENES, followlinks=True):
        lengths += [len(f) for f in files if 8 <= len(f) <= 40]
    return sorted(lengths) or list(range(8, 41))


def base36(n, width):
    digits = '0123456789abcdefghijklmnopqrstuvwxyz'
    out = ''
    while n or len(out) < width:
        n, d = divmod(n, 36)
        out = digits[d] + out
    return out


def make_names(count, seed, extensions=True):
    """`count` distinct names as scene directories hold them, each as long as a name drawn
    from POV-Ray's sample scenes (8 to 40 bytes): words, a number of four base-36 digits, for
    files an extension; in shuffled order."""
    rng = random.Random(seed)
    lengths = scene_name_lengths()
    words = ('glass_chess_woods_waves_stone_skies_poles_lamps_coral_tiles_steel_smoke_grass_'
             'light_water_plant_')
    exts = ['.pov', '.inc', '.ini', '.tga']
    names = []
    for i in range(count):
        ext = exts[i % len(exts)] if extensions else ''
        tag = base36(i, 4)
        stem = rng.choice(lengths) - len(ext) - len(tag)
        start = (i * 7) % len(words)
        filler = (words[start:] + words * 2)[:max(stem, 0)]
        names.append(filler + tag + ext)
    rng.shuffle(names)
    return names


# A list box shows a longer name cut in its middle (its head, ~, its tail): of such a name
# the check looks for the tail, which holds its number.
SHOWN_WHOLE = 12
SHOWN_TAIL = 6


def first_names_shown(names):
    """A check that holds when the first three names in name order are on the screen, as
    far as a list box shows them whole."""
    return on_screen(*(n if len(n) <= SHOWN_WHOLE else n[-SHOWN_TAIL:] for n in names[:3]))


def make_directory(root, count, subdirectories=False):
    """A directory of `count` empty files (or empty subdirectories) created in shuffled order,
    kept between runs; returns its path and its names in name order."""
    kind = 'scene-subdirs' if subdirectories else 'scene-names'
    path = os.path.join(root, '%s%d' % (kind, count))
    done = path + '.done'
    names = make_names(count, count, extensions=not subdirectories)
    if not os.path.exists(done):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        print('  creating %d %s in %s' % (count, 'subdirectories' if subdirectories else 'files',
                                           path), file=sys.stderr, flush=True)
        for name in names:
            if subdirectories:
                os.mkdir(os.path.join(path, name))
            else:
                os.close(os.open(os.path.join(path, name), os.O_CREAT | os.O_WRONLY, 0o644))
        open(done, 'w').close()
    return path, sorted(names)


def write_def(directory, image_dir):
    with open(os.path.join(directory, 'POVRAY.DEF'), 'wb') as f:
        f.write(b'+l \r\n+l' + image_dir.encode() + b' \r\n')


# ------------------------------------------------------------------ figures

def saved(args, label):
    """Where a scenario's raw results go: SCRATCH/json/<label>.json."""
    name = ''.join(c if c.isalnum() else '-' for c in label).strip('-')
    return os.path.join(args.scratch, 'json', name + '.json')


def kinds_of(steps):
    out = []
    for s in steps:
        if s.kind and s.kind not in out:
            out.append(s.kind)
    return out


def per_run(runs, steps, kind, field):
    """Per run: the median of `field` over the run's steps of `kind` (None for a run that
    failed before them)."""
    out = []
    for r in runs:
        values = [rec[field] for rec, s in zip(r['steps'], steps) if s.kind == kind]
        out.append(runner.median(values) if values and not r['error'] else None)
    return out


def step_floors(run):
    """The floor bytes of every step of a run that kept its screens (the start from a blank
    screen of the run's size), each with whether the program sent fewer bytes than the model
    found (then those bytes stand as the floor: the model missed a way); worked out once per
    run."""
    if 'floors' in run:
        return run['floors']
    steps = run['steps']
    run['floors'] = []
    if not steps or 'screen' not in steps[0]:
        return []
    prev = floor_bytes.blank_screen(len(steps[0]['screen']['cells']))
    out = []
    for rec in steps:
        found = floor_bytes.floor_bytes(prev, rec['screen'])
        out.append((min(found, rec['bytes']), rec['bytes'] < found))
        prev = rec['screen']
    run['floors'] = out
    return out


def kind_floor(runs, steps, kind):
    """The median floor over the steps of `kind` in the last run, as text; a * marks a
    floor that is the program's own bytes for some of those steps."""
    floors = [f for f, s in zip(step_floors(runs[-1]), steps) if s.kind == kind]
    if not floors:
        return None
    value = runner.median([f for f, _ in floors])
    return '%.0f%s' % (value, '*' if any(missed for _, missed in floors) else '')


class Figures:
    """What one program did in one scenario: its runs and its steps."""

    def __init__(self, program, runs):
        self.program, self.runs, self.steps = program, runs, program.steps

    def values(self, kind, field):
        return per_run(self.runs, self.steps, kind, field)

    def floor(self, kind):
        return kind_floor(self.runs, self.steps, kind)

    def errors(self):
        return sorted({'%s: %s' % (self.program.name, r['error']) for r in self.runs if r['error']})


def key_rows(scenario, q, peer, kinds, peer_kind=None, floors=True):
    """Latency, bytes (with the floors) and CPU of each kind. peer_kind maps a kind to the
    peer's kind and a note for the label (the peer has no such key: None)."""
    rows = []
    for kind in kinds:
        pk, note = (peer_kind or {}).get(kind, (kind, ''))
        label = kind + (' (%s)' % note if note else '')
        for field, figure, unit in (('latency_ms', 'latency', 'ms'), ('bytes', 'bytes', 'B'),
                                    ('cpu_ms', 'CPU at the answer\'s end', 'ms')):
            pv = peer.values(pk, field) if pk else [None]
            qf = pf = None
            if field == 'bytes' and floors:
                qf, pf = q.floor(kind), peer.floor(pk) if pk else None
            rows.append((scenario, '%s: %s' % (label, figure), unit, q.values(kind, field), qf,
                         peer.program.name, pv, pf))
    return rows


def rss_row(scenario, q, peer):
    return (scenario, 'peak RSS', 'KiB', [r.get('vmhwm_kib') for r in q.runs], None,
            peer.program.name, [r.get('vmhwm_kib') for r in peer.runs], None)


# ------------------------------------------------------------------ scenarios

def panel(args):
    """The panel's start and its Tab between buttons, against the ncurses floor program (Tab
    moves its highlight between labels) and a full-screen dialog of four buttons."""
    work = tempfile.mkdtemp(dir=args.scratch)
    start = 'start'
    # Focus starts on the Incl text box: two Tabs move the caret between text boxes, the
    # third goes from the File text box to Br; then Br -> Browse -> Exit.
    q = [Step(None, start, on_screen('QuILLARD 1.1', 'Exit'))]
    q += [Step('TAB', 'Tab from a text box to a text box')] * 2 + [Step('TAB')]
    q += [Step('TAB', 'Tab between buttons')] * 2
    floor_steps = [Step(None, start, on_screen('Floor - render options'))]
    floor_steps += [Step('TAB', 'Tab between buttons')] * 4
    dialog_steps = [Step(None, start, on_screen('< Yes >', '<Help >'))]
    dialog_steps += [Step('TAB', 'Tab between buttons')] * 4
    programs = [
        Program('quillard', [args.quillard], work, q, 'TAB*3,ENTER'),
        Program('floor', [os.path.join(args.scratch, 'floor')], work, floor_steps, 'q'),
        Program('dialog', ['dialog', '--no-shadow', '--extra-button', '--help-button', '--yesno',
                           'Render the scene with these options?', '25', '80'], work,
                dialog_steps, 'ESC'),
    ]
    res = runner.run_alternately(programs, args.runs, QUIET, label='panel',
                                 save=saved(args, 'panel'))
    figs = {p.name: Figures(p, res[p.name]) for p in programs}
    rows, errors = [], []
    for peer in ('floor', 'dialog'):
        scenario = 'panel (80 × 25) vs %s' % peer
        peer_note = {'floor': 'its 40 labels', 'dialog': 'a full-screen box, 4 buttons'}[peer]
        kinds = {start: (start, 'whole screens differ: %s' % peer_note),
                 'Tab from a text box to a text box': (None, 'caret only; no such change in %s' % peer),
                 'Tab between buttons': ('Tab between buttons',
                                         'highlight moves between labels' if peer == 'floor' else '')}
        rows += key_rows(scenario, figs['quillard'], figs[peer], list(kinds), kinds)
        rows.append(rss_row(scenario, figs['quillard'], figs[peer]))
    rows.append(tuibench_start_row(args, work))
    for f in figs.values():
        errors += f.errors()
    return rows, errors


def tuibench_start_row(args, work):
    """The panel's start against the floor program's as the shared tool tuibench.py --vs
    measures it, run right after this harness's rounds on the same machine: its figure, the
    ratio of its medians and the spread of its per-round ratios, to set beside the row above."""
    out = os.path.join(args.scratch, 'json', 'tuibench-start.json')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run([sys.executable, os.path.join(args.tools, 'tuibench.py'), '--runs', str(args.runs),
                    '--quiet', str(int(QUIET * 1000)), '--env', 'LANG=C.UTF-8', '--quit', 'TAB*3,ENTER',
                    '--vs', shlex.quote(os.path.join(args.scratch, 'floor')), '--vs-quit', 'q',
                    '--name', 'quillard', '--vs-name', 'floor', '--json', out, '--', args.quillard],
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        runs = json.load(f)['runs']
    q = [r.get('first_frame_ms') for r in runs['quillard']]
    fl = [r.get('first_frame_ms') for r in runs['floor']]
    ratios = [a / b for a, b in zip(q, fl) if a and b]
    spread = ('%.2f–%.2f' % (min(ratios), max(ratios))) if ratios else '-'
    return ('panel (80 × 25) vs floor',
            'start: latency by tuibench.py --vs beside it (its per-round ratios %s)' % spread, 'ms',
            q, None, 'floor', fl, None)


def editor_steps(opening=(), insert=None):
    """The editor's keys on a box of TEXT_ROWS rows, the same for every editor. `insert` is
    the key that starts typing (vim's i), sent first and not counted."""
    k = [Step(name) for name in opening]
    if insert:
        k.append(Step(insert))
    # Lines 1 to 3 of both scenes are longer than any of the editors' width.
    for line in range(3):
        k += [Step('END', 'End on a long line'), Step('HOME', 'Home on a long line')]
        if line < 2:
            k.append(Step('DOWN', 'cursor move'))
    k += [Step('RIGHT', 'cursor move')] * 3
    k += [Step(c, 'typed letter') for c in 'abc']
    k += [Step('BS', 'Backspace')] * 3 + [Step('DEL', 'Delete')] * 3
    # The caret is on the third row: down to the last row, on until line 29 is the last one,
    # then lines 30 to 33 scroll in one at a time; back up to the first row, on until line 5
    # is the first one, then lines 4 to 1 scroll in. The keys between are written at once.
    k += [Step('DOWN', 'cursor move')] * (TEXT_ROWS - 3) + [Step('DOWN*%d' % (29 - TEXT_ROWS))]
    k += [Step('DOWN', 'Down that scrolls a line')] * 4
    top = 33 - TEXT_ROWS + 1
    k += [Step('UP', 'cursor move')] * (TEXT_ROWS - 1) + [Step('UP*%d' % (top - 5))]
    k += [Step('UP', 'Up that scrolls a line')] * 4
    k += [Step('PGDN', 'PgDn')] * 4
    return k


def opening_steps(first_line):
    """Panel -> Br -> the name into the work list's edit line -> Edit; the last Enter shows
    the file (checked: its first line is on the screen)."""
    names = ['TAB'] * 3 + ['ENTER'] + ['TAB'] * 4 + ['lit:scene.pov', 'BTAB']
    return ([Step(None, check=on_screen('QuILLARD 1.1'))] + [Step(n) for n in names] +
            [Step('ENTER', 'show the file', on_screen(first_line))])


def first_line_of(path):
    with open(path, 'rb') as f:
        return f.readline().decode('latin-1').rstrip()[:40]


def editor(args, kind_name, scene):
    """The editor on a real scene against nano and vim on the same file, each with 14 rows."""
    work = tempfile.mkdtemp(dir=args.scratch)
    scenes = os.path.join(work, 'scenes')
    path = make_scene(scenes, scene)
    write_def(work, scenes)
    first = first_line_of(path)

    q = opening_steps(first) + editor_steps()
    nano_steps = [Step(None, 'show the file', on_screen(first))] + editor_steps()
    vim_steps = [Step(None, 'show the file', on_screen(first))] + editor_steps(insert='i')
    programs = [
        Program('quillard', [args.quillard], work, q, 'ESC,TAB*4,ENTER,ENTER,TAB*5,ENTER',
                prepare=scene_per_run(work, path)),
        Program('nano', ['nano', path], work, nano_steps, 'C-x,n', rows=NANO_ROWS),
        Program('vim', VIM + [path], work, vim_steps, 'ESC,lit::qa!,ENTER', rows=VIM_ROWS),
    ]
    res = runner.run_alternately(programs, args.runs, QUIET, label='editor, ' + kind_name,
                                 save=saved(args, 'editor, ' + kind_name))
    figs = {p.name: Figures(p, res[p.name]) for p in programs}
    kinds = kinds_of(q)
    rows, errors = [], []
    for peer in ('nano', 'vim'):
        scenario = 'editor, %s (%s) vs %s' % (kind_name, os.path.basename(scene), peer)
        notes = {'show the file': ('show the file', '%s: its start, no like-for-like change' % peer),
                 'End on a long line': ('End on a long line',
                                        'nano scrolls the one line, vim and Quillard the view'
                                        if peer == 'nano' else 'both scroll the view'),
                 'Home on a long line': ('Home on a long line', 'as End'),
                 'PgDn': ('PgDn', '14 text rows each')}
        rows += key_rows(scenario, figs['quillard'], figs[peer], kinds, notes)
        rows.append(rss_row(scenario, figs['quillard'], figs[peer]))
    for f in figs.values():
        errors += f.errors()
    return rows, errors


def scene_per_run(work, scene):
    """Before each run of Quillard: a copy of `scene` as scene.pov in a directory of its own,
    named in POVRAY.DEF. A run that a kill ends may leave the editor's rescue of its text
    beside the file (written as the program ends, after the next run may have begun), which
    the next run's editor would offer to recover; in a directory of its own it is never seen."""
    runs = [0]

    def prepare():
        runs[0] += 1
        directory = os.path.join(work, 'scenes-%d' % runs[0])
        os.makedirs(directory)
        shutil.copyfile(scene, os.path.join(directory, 'scene.pov'))
        write_def(work, directory)
    return prepare


def session_steps(opening, save, saved=None, insert=None):
    """20 PgDn, 50 Down, a typed line and a save, each step counted as 'session'; `saved` is
    the text the save shows when done."""
    k = list(opening)
    if insert:
        k.append(Step(insert, 'session'))
    k += [Step('PGDN', 'session')] * 20 + [Step('DOWN', 'session')] * 50
    k += [Step('lit:// a line typed in the session', 'session'), Step('ENTER', 'session')]
    k += [Step(key, 'session') for key in save[:-1]]
    k.append(Step(save[-1], 'session', on_screen(saved) if saved else None))
    return k


# The session's figure when it runs inside a multiplexer: what reaches the outer terminal.
THROUGH = {None: ('direct', ''),
           'tmux': ('through tmux', ' the tmux server sends its client'),
           'screen': ('through GNU screen', ' GNU screen sends its client')}


def session(args, through):
    """A whole session on the long-line scene at 80 × 25, direct or inside a multiplexer
    (`through`: None, 'tmux', 'screen'): Quillard opens the editor from the panel, nano and vim
    start on the file; then 20 PgDn, 50 Down, a typed line, a save."""
    work = tempfile.mkdtemp(dir=args.scratch)
    scenes = os.path.join(work, 'scenes')
    pristine = make_scene(os.path.join(work, 'pristine'), LONG_LINES[1])
    path = os.path.join(scenes, 'scene.pov')
    os.makedirs(scenes)
    write_def(work, scenes)
    first = first_line_of(pristine)

    def fresh():
        shutil.copyfile(pristine, path)

    opening = [Step(s.key, 'session', s.check) for s in opening_steps(first)]
    # Quillard's save shows nothing; nano and vim say that they wrote the file.
    q = session_steps(opening, ['BTAB', 'ENTER'])
    start = [Step(None, 'session', on_screen(first))]
    nano_steps = session_steps(start, ['C-o', 'ENTER'], 'Wrote')
    vim_steps = session_steps(start, ['ESC', 'lit::w', 'ENTER'], 'written', insert='i')
    programs = [
        Program('quillard', [args.quillard], work, q, 'TAB*4,ENTER,ENTER,TAB*5,ENTER',
                through=through, prepare=scene_per_run(work, pristine)),
        Program('nano', ['nano', path], work, nano_steps, 'C-x', through=through, prepare=fresh),
        Program('vim', VIM + [path], work, vim_steps, 'lit::qa!,ENTER', through=through,
                prepare=fresh),
    ]
    where, figure = THROUGH[through]
    res = runner.run_alternately(programs, args.runs, QUIET, label='session ' + where,
                                 save=saved(args, 'session ' + where))
    figs = {p.name: Figures(p, res[p.name]) for p in programs}
    rows, errors = [], []
    for peer in ('nano', 'vim'):
        scenario = 'session (open, 20 PgDn, 50 Down, a typed line, save; %s) %s vs %s' % (
            os.path.basename(LONG_LINES[1]), where, peer)
        qf, pf = (session_floor(figs[n].runs[-1]) for n in ('quillard', peer))
        rows.append((scenario, 'bytes' + figure,
                     'B', session_total(figs['quillard'], 'bytes'), qf, peer,
                     session_total(figs[peer], 'bytes'), pf))
        if not through:
            rows.append((scenario, 'CPU at the save\'s end', 'ms',
                         [r.get('cpu_end_ms') if not r['error'] else None
                          for r in figs['quillard'].runs], None, peer,
                         [r.get('cpu_end_ms') if not r['error'] else None
                          for r in figs[peer].runs], None))
    for f in figs.values():
        errors += f.errors()
    return rows, errors


def session_floor(run):
    floors = step_floors(run)
    if not floors:
        return None
    return '%d%s' % (sum(f for f, _ in floors), '*' if any(m for _, m in floors) else '')


def session_total(fig, field):
    return [sum(rec[field] for rec in r['steps']) if not r['error'] else None for r in fig.runs]


def mc_program(args, directory, steps):
    home = os.path.join(args.scratch, 'mc-home')
    os.makedirs(home, exist_ok=True)
    elsewhere = tempfile.mkdtemp(dir=args.scratch)
    env = ('HOME=' + home, 'XDG_CONFIG_HOME=', 'XDG_DATA_HOME=', 'XDG_CACHE_HOME=', 'MC_SKIN=')
    return Program('mc', ['mc', '-u', directory, elsewhere], args.scratch, steps, 'F10', env=env)


def list_floor(args, directory, subdirectories):
    """Median wall and CPU time (ms) the C floor takes to read the names, and to read and sort
    them, timed inside it (no program start), and its peak memory (KiB) holding them read:
    {'latency_ms': text, 'cpu_ms': text, 'rss_kib': number}."""
    wall, cpu, peak = [], [], []
    for sort in (False, True):
        argv = [os.path.join(args.scratch, 'list_floor')] + (['-s'] if sort else []) + (
            ['-d'] if subdirectories else []) + [directory]
        times = []
        for _ in range(args.runs):
            out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout.split()
            times.append((float(out[1]), float(out[2]), int(out[3])))
        wall.append(statistics.median(t[0] for t in times))
        cpu.append(statistics.median(t[1] for t in times))
        peak.append(statistics.median(t[2] for t in times))
    text = 'read %s / read+sort %s'
    return {'latency_ms': text % tuple(fmt_number(t, 'ms') for t in wall),
            'cpu_ms': text % tuple(fmt_number(t, 'ms') for t in cpu),
            'rss_kib': peak[0]}


def list_rows(scenario, q, mc, floors, page_kind=None):
    """The list rows; the time and CPU of showing the list get the C floor's figures."""
    kinds = {'list shown': ('list shown', 'mc: its start, the panel on the screen')}
    if page_kind:
        kinds[page_kind] = (page_kind, 'pages differ: Quillard\'s list box, mc\'s panel')
    rows = []
    for row in key_rows(scenario, q, mc, list(kinds), kinds):
        if row[1].startswith('list shown') and row[2] == 'ms':
            text = floors['latency_ms' if 'latency' in row[1] else 'cpu_ms']
            row = row[:4] + (text,) + row[5:7] + (text,)
        rows.append(row)
    rss = rss_row(scenario, q, mc)
    rows.append(rss[:1] + ('peak RSS (floor: the C floor holding the names read)',) + rss[2:4] +
                (floors['rss_kib'],) + rss[5:])
    return rows


def work_files(args, count):
    """The work files form on a directory of `count` names, against mc with one panel there;
    the list is shown once its first three names in name order are on the screen."""
    directory, names = make_directory(os.path.join(args.scratch, 'lists'), count)
    work = tempfile.mkdtemp(dir=args.scratch)
    write_def(work, directory)
    shown = first_names_shown(names)
    q = [Step(None, check=on_screen('QuILLARD 1.1'))] + [Step('TAB')] * 3
    q += [Step('ENTER', 'list shown', shown, LIST_TIMEOUT), Step('DOWN')]
    q += [Step('PGDN', 'PgDn in the list')] * 3
    m = [Step(None, 'list shown', shown, LIST_TIMEOUT), Step('DOWN')]
    m += [Step('PGDN', 'PgDn in the list')] * 3
    programs = [Program('quillard', [args.quillard], work, q, 'TAB*2,ENTER,TAB*5,ENTER'),
                mc_program(args, directory, m)]
    res = runner.run_alternately(programs, args.runs, LIST_QUIET, label='work files, %d' % count,
                                 save=saved(args, 'work files, %d' % count))
    figs = [Figures(p, res[p.name]) for p in programs]
    scenario = ('work files, %s names of 8 to 40 bytes (check: the first 3 names on the screen)'
                % format(count, ','))
    rows = list_rows(scenario, figs[0], figs[1], list_floor(args, directory, False),
                     'PgDn in the list')
    return rows, figs[0].errors() + figs[1].errors()


def library_paths(args, count):
    """The library paths form started in a directory of `count` subdirectories, against mc
    with one panel there; the list is shown once its first three subdirectories in name order
    are on the screen."""
    directory, names = make_directory(os.path.join(args.scratch, 'lists'), count, True)
    shown = first_names_shown(names)
    q = [Step(None, check=on_screen('QuILLARD 1.1'))] + [Step('TAB')] * 4
    q += [Step('ENTER', 'list shown', shown, LIST_TIMEOUT)]
    m = [Step(None, 'list shown', shown, LIST_TIMEOUT)]
    programs = [Program('quillard', [args.quillard], directory, q, 'TAB,ENTER,TAB*5,ENTER'),
                mc_program(args, directory, m)]
    res = runner.run_alternately(programs, args.runs, LIST_QUIET, label='library paths, %d' % count,
                                 save=saved(args, 'library paths, %d' % count))
    figs = [Figures(p, res[p.name]) for p in programs]
    scenario = ('library paths, %s subdirectories of 8 to 40 bytes (check: the first 3 on the '
                'screen)' % format(count, ','))
    rows = list_rows(scenario, figs[0], figs[1], list_floor(args, directory, True))
    return rows, figs[0].errors() + figs[1].errors()


# ------------------------------------------------------------------ table

def fmt_number(x, unit):
    if isinstance(x, str):
        return x
    nd = 0 if unit in ('B', 'KiB') else (3 if x < 1 else (2 if x < 100 else 0))
    return '%.*f' % (nd, x)


def fmt(values, unit):
    xs = [x for x in values if x is not None]
    if not xs:
        return '-'
    m, lo, hi = statistics.median(xs), min(xs), max(xs)
    if lo == hi:
        return fmt_number(m, unit)
    return '%s [%s–%s]' % (fmt_number(m, unit), fmt_number(lo, unit), fmt_number(hi, unit))


def table(all_rows):
    lines = ['| scenario | figure | unit | Quillard median [min–max] | floor | peer | '
             'peer median [min–max] | ratio | peer\'s floor |',
             '|---|---|---|---|---|---|---|---|---|']
    for scenario, label, unit, q, qf, peer, p, pf in all_rows:
        mq, mp = runner.median(q), runner.median(p)
        ratio = '%.2f' % (mq / mp) if mq is not None and mp else '-'
        lines.append('| %s | %s | %s | %s | %s | %s | %s | %s | %s |' % (
            scenario, label, unit, fmt(q, unit), '-' if qf is None else fmt_number(qf, unit),
            peer, fmt(p, unit), ratio, '-' if pf is None else fmt_number(pf, unit)))
    return '\n'.join(lines)


FOOTER = '''
Each row: %d runs of each program, the programs of a scenario in turn, after one unrecorded
round. An answer ends at its last byte once the output has been quiet for %g s (%g s for the
lists) and the scenario's screen check holds; CPU is the program's on-CPU time at that last
byte. Floors: for bytes, the fewest bytes bench/floor_bytes.py finds for the same change of
screen on xterm (the start: from a blank screen; the box's frame and scroll bar included); for
a list, the C program bench/list_floor.c reading the names, and reading and sorting them (its
wall and CPU time for that work alone, same directory). Peers: the ncurses floor program and
dialog for the panel; nano (80 × %d) and vim -u NONE -N -n -c 'set nowrap' (80 × %d) for the
editor, each with 14 text rows as Quillard's box; mc (one panel on the directory) for the
lists; the sessions at 80 × 25. A floor marked * is, for some of its keys, the program's own
bytes: the model found more there, so it missed a way the program knows.
'''


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--quillard', required=True)
    ap.add_argument('--tools', required=True, help='the directory of tuibench.py and floor.c')
    ap.add_argument('--scratch', required=True, help='inputs and raw results go here')
    ap.add_argument('--runs', type=int, default=7)
    ap.add_argument('--only', action='append', default=[],
                    help='panel, editor, session, files, paths (repeatable; default all)')
    ap.add_argument('--sizes', default=','.join(str(s) for s in LIST_SIZES))
    ap.add_argument('--out', default=None, help='also write the table here')
    args = ap.parse_args()
    args.quillard = os.path.abspath(args.quillard)
    args.scratch = os.path.abspath(args.scratch)
    os.makedirs(args.scratch, exist_ok=True)
    runner.load_tuibench(args.tools)
    wanted = set(args.only) or {'panel', 'editor', 'session', 'files', 'paths'}
    sizes = [int(s) for s in args.sizes.split(',') if s]
    here = os.path.dirname(os.path.abspath(__file__))
    for out, source, libs in (('floor', os.path.join(args.tools, 'floor.c'), ['-lncursesw']),
                              ('list_floor', os.path.join(here, 'list_floor.c'), [])):
        subprocess.run(['gcc', '-O2', '-o', os.path.join(args.scratch, out), source] + libs,
                       check=True)
    jobs = []
    if 'panel' in wanted:
        jobs.append(lambda: panel(args))
    if 'editor' in wanted:
        jobs += [lambda: editor(args, *SHORT_LINES), lambda: editor(args, *LONG_LINES)]
    if 'session' in wanted:
        jobs += [lambda t=t: session(args, t) for t in THROUGH]
    for n in sizes:
        if 'files' in wanted:
            jobs.append(lambda n=n: work_files(args, n))
        if 'paths' in wanted:
            jobs.append(lambda n=n: library_paths(args, n))
    all_rows, notes = [], []
    for job in jobs:
        rows, errors = job()
        all_rows += rows
        notes += ['%s: %s' % (rows[0][0], e) for e in errors]
    text = table(all_rows) + '\n' + FOOTER % (args.runs, QUIET, LIST_QUIET, NANO_ROWS, VIM_ROWS)
    for n in notes:
        text += '\nnote: ' + n
    print(text)
    if args.out:
        with open(args.out, 'w') as f:
            f.write(text + '\n')


if __name__ == '__main__':
    main()
