#!/usr/bin/env python3
"""Runs Quillard and a peer program alternately in one pseudo-terminal run per pair (through
tuibench.py) and prints one table: for every figure Quillard's median and spread, the peer's,
and the ratio of the medians.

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
import shutil
import statistics
import subprocess
import sys
import tempfile

SCENE = '/usr/share/povray-3.7/scenes/incdemo/i_internal.pov'
# The editor keeps at most this many bytes of a file; the scene is cut on a line end below it.
EDITOR_LIMIT = 31998
LIST_SIZES = (1000, 10000, 100000, 1000000)
# Quillard's editor shows 14 text rows, nano's 21 on a screen of 25 rows.
QUILLARD_TEXT_ROWS = 14
NANO_TEXT_ROWS = 21


class Keys:
    """A key list with a kind for each key (None: sent to reach a state, not measured)."""

    def __init__(self):
        self.names, self.kinds = [], []

    def add(self, name, count=1, kind=None):
        for _ in range(count):
            self.names.append(name)
            self.kinds.append(kind)
        return self

    def text(self):
        return ','.join(self.names)


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def spread(xs):
    xs = [x for x in xs if x is not None]
    if not xs:
        return None
    return {'median': statistics.median(xs), 'min': min(xs), 'max': max(xs)}


def run_pair(args, name, quillard_cmd, peer_name, peer_cmd, keys, peer_keys, quit_keys,
             peer_quit, cwd, env=(), extra=()):
    """One tuibench run of the pair; returns its raw per-run results for both commands."""
    out = os.path.join(args.scratch, 'json', name + '.json')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    cmd = [sys.executable, os.path.join(args.tools, 'tuibench.py'), '--cols', '80', '--rows', '25',
           '--runs', str(args.runs), '--json', out, '--name', 'quillard', '--vs-name', peer_name,
           '--keys', keys.text(), '--quit', quit_keys, '--vs', peer_cmd,
           '--vs-keys', peer_keys.text(), '--vs-quit', peer_quit]
    for kv in ('LANG=C.UTF-8', 'TERM=xterm-256color') + tuple(env):
        cmd += ['--env', kv]
    cmd += list(extra) + ['--'] + quillard_cmd
    print('  running %s (%d pairs)' % (name, args.runs), file=sys.stderr, flush=True)
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    return data['runs']['quillard'], data['runs'][peer_name]


def key_figure(runs, kinds, kind, field):
    """Per run: the median of `field` over the run's keys of `kind`."""
    per_run = []
    for r in runs:
        values = [k[field] for k, kd in zip(r['keys'], kinds) if kd == kind]
        per_run.append(median(values))
    return per_run


def rows_for(scenario, q_runs, p_runs, q_kinds, p_kinds, start, peak=True):
    """The table rows of one scenario. `start` names the figure of showing the first frame:
    ('first_frame', None) for the program's start, or ('key', kind) for a key's reaction."""
    rows = []
    what, kind = start
    if what == 'first_frame':
        for field, label, unit in (('first_frame_ms', 'first frame', 'ms'),
                                   ('first_frame_bytes', 'first frame bytes', 'B'),
                                   ('cpu_first_frame_ms', 'first frame CPU', 'ms')):
            rows.append((scenario, label, unit, [r.get(field) for r in q_runs],
                         [r.get(field) for r in p_runs]))
    kinds = []
    for kd in q_kinds:
        if kd is not None and kd not in kinds:
            kinds.append(kd)
    for kd in kinds:
        for field, label, unit in (('latency_ms', 'latency', 'ms'), ('bytes', 'bytes', 'B'),
                                   ('cpu_ms', 'CPU', 'ms')):
            q = key_figure(q_runs, q_kinds, kd, field)
            p = key_figure(p_runs, p_kinds, kd, field) if kd in p_kinds else [None] * len(p_runs)
            rows.append((scenario, '%s: %s' % (kd, label), unit, q, p))
    if peak:
        rows.append((scenario, 'peak RSS', 'KiB', [r.get('vmhwm_kib') for r in q_runs],
                     [r.get('vmhwm_kib') for r in p_runs]))
    errors = sorted({r['error'] for r in q_runs + p_runs if r.get('error')})
    return rows, errors


def with_peer_start(rows, kind, peer_runs, why):
    """The rows of `kind`, whose peer has no key for it, take the peer's first-frame figures
    instead: the peer shows that state at its start."""
    field = {'latency': 'first_frame_ms', 'bytes': 'first_frame_bytes', 'CPU': 'cpu_first_frame_ms'}
    out = []
    for row in rows:
        if row[1].startswith(kind + ': '):
            figure = row[1].split(': ')[1]
            row = (row[0], '%s (%s)' % (row[1], why), row[2], row[3],
                   [r.get(field[figure]) for r in peer_runs])
        out.append(row)
    return out


# ------------------------------------------------------------------ inputs

def make_scene(directory):
    """The Debian sample scene cut on a line end to just under the editor's limit."""
    with open(SCENE, 'rb') as f:
        data = f.read(EDITOR_LIMIT)
    data = data[:data.rfind(b'\n') + 1]
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, 'scene.pov')
    with open(path, 'wb') as f:
        f.write(data)
    return path


def make_names(count, seed):
    """`count` distinct names of 16 characters as scene directories hold them: a word, a
    number and an extension."""
    rng = random.Random(seed)
    words = ['glass', 'chess', 'woods', 'waves', 'stone', 'skies', 'poles', 'lamps', 'coral',
             'tiles', 'steel', 'smoke', 'grass', 'light', 'water', 'plant']
    exts = ['.pov', '.inc', '.ini', '.tga']
    names = ['%s_%06d%s' % (words[i % len(words)], i, exts[(i // len(words)) % len(exts)])
             for i in range(count)]
    rng.shuffle(names)
    return names


def make_directory(root, count):
    """A directory of `count` empty files created in shuffled order, kept between runs."""
    path = os.path.join(root, 'dir%d' % count)
    done = os.path.join(root, 'dir%d.done' % count)
    if os.path.exists(done):
        return path
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    print('  creating %d files in %s' % (count, path), file=sys.stderr, flush=True)
    for name in make_names(count, count):
        os.close(os.open(os.path.join(path, name), os.O_CREAT | os.O_WRONLY, 0o644))
    open(done, 'w').close()
    return path


def write_def(directory, image_dir):
    with open(os.path.join(directory, 'POVRAY.DEF'), 'wb') as f:
        f.write(b'+l \r\n+l' + image_dir.encode() + b' \r\n')


# ------------------------------------------------------------------ scenarios

def panel(args, peer):
    """The panel's start and Tab, against the ncurses floor or dialog."""
    work = tempfile.mkdtemp(dir=args.scratch)
    q = Keys()
    # Focus starts on the Incl text box; two Tabs move the caret between text boxes, then
    # Br, Browse and Exit, whose looks change with the focus.
    q.add('TAB', 2, 'Tab to a text box (caret only)').add('TAB', 3, 'Tab between buttons')
    if peer == 'floor':
        peer_cmd = os.path.join(args.scratch, 'floor')
        p = Keys().add('TAB', 5, 'Tab between buttons')
        peer_quit = 'q'
    else:
        peer_cmd = 'dialog --checklist Pick 20 60 10 a A off b B off c C off'
        # The list, then OK, Cancel, the list again: each Tab moves the highlight.
        p = Keys().add('TAB', 5, 'Tab between buttons')
        peer_quit = 'ESC'
    qr, pr = run_pair(args, 'panel-vs-' + peer, [args.quillard], peer, peer_cmd, q, p, 'ENTER',
                      peer_quit, work)
    return rows_for('panel vs ' + peer, qr, pr, q.kinds, p.kinds, ('first_frame', None))


def editor_keys(text_rows, opening=()):
    k = Keys()
    for name in opening:
        k.add(name)
    # Lines 1 to 3 of the scene are longer than either editor's width: End and Home scroll
    # the view sideways.
    for line in range(3):
        k.add('END', 1, 'End on a long line').add('HOME', 1, 'Home on a long line')
        if line < 2:
            k.add('DOWN', 1, 'cursor move')
    k.add('RIGHT', 3, 'cursor move')
    k.add('a', 1, 'typed letter').add('b', 1, 'typed letter').add('c', 1, 'typed letter')
    k.add('BS', 3, 'Backspace').add('DEL', 3, 'Delete')
    # The caret is on the third row: down to the last row, on until line 21 is the last one,
    # then lines 22 to 25 scroll in one at a time, as in the other editor; back up to the first
    # row, on until line 5 is the first one, then lines 4 to 1 scroll in.
    k.add('DOWN', text_rows - 3, 'cursor move').add('DOWN', 21 - text_rows)
    k.add('DOWN', 4, 'Down that scrolls a line')
    top = 25 - text_rows + 1
    k.add('UP', text_rows - 1, 'cursor move').add('UP', top - 5).add('UP', 4, 'Up that scrolls a line')
    k.add('PGDN', 4, 'PgDn')
    return k


def editor(args):
    """The editor on a real scene against nano on the same file."""
    work = tempfile.mkdtemp(dir=args.scratch)
    scenes = os.path.join(work, 'scenes')
    path = make_scene(scenes)
    write_def(work, scenes)
    # Panel -> Br -> the name into the work list's edit line -> Edit (the last Enter shows
    # the file); nano shows it at its start.
    opening = ['TAB'] * 3 + ['ENTER'] + ['TAB'] * 4 + ['lit:scene.pov', 'BTAB', 'ENTER']
    q = editor_keys(QUILLARD_TEXT_ROWS, opening)
    q.kinds[len(opening) - 1] = 'show the file'
    p = editor_keys(NANO_TEXT_ROWS)
    qr, pr = run_pair(args, 'editor-vs-nano', [args.quillard], 'nano', 'nano ' + path, q, p,
                      'ESC,TAB*4,ENTER,ENTER,TAB*5,ENTER', 'C-x,n', work, extra=['--quiet', '150'])
    rows, errors = rows_for('editor vs nano', qr, pr, q.kinds, p.kinds, ('key', None))
    return with_peer_start(rows, 'show the file', pr, 'nano: its start'), errors


def mc_command(directory, elsewhere):
    return 'mc -u %s %s' % (directory, elsewhere)


def mc_env(args):
    home = os.path.join(args.scratch, 'mc-home')
    os.makedirs(home, exist_ok=True)
    return ('HOME=' + home, 'XDG_CONFIG_HOME=', 'XDG_DATA_HOME=', 'XDG_CACHE_HOME=', 'MC_SKIN=')


def against_mc(args, name, scenario, directory, q, p, quit_keys, cwd):
    """Quillard against mc with one panel on `directory`; mc has no form to open, so its list
    shows with its first frame."""
    elsewhere = tempfile.mkdtemp(dir=args.scratch)
    qr, pr = run_pair(args, name, [args.quillard], 'mc', mc_command(directory, elsewhere), q, p,
                      quit_keys, 'F10', cwd, env=mc_env(args),
                      extra=['--quiet', '1000', '--key-timeout', '60', '--first-timeout', '60',
                             '--run-timeout', '180'])
    rows, errors = rows_for(scenario, qr, pr, q.kinds, p.kinds, ('key', None))
    return with_peer_start(rows, 'list shown', pr, 'mc: its start'), errors


def work_files(args, count):
    """The work files form on a directory of `count` names."""
    directory = make_directory(os.path.join(args.scratch, 'lists'), count)
    work = tempfile.mkdtemp(dir=args.scratch)
    write_def(work, directory)
    q = Keys().add('TAB', 3).add('ENTER', 1, 'list shown').add('DOWN', 1).add('PGDN', 3, 'PgDn in the list')
    p = Keys().add('DOWN', 1).add('PGDN', 3, 'PgDn in the list')
    return against_mc(args, 'files-%d' % count, 'work files, %s names' % format(count, ','),
                      directory, q, p, 'TAB*2,ENTER,TAB*5,ENTER', work)


def library_paths(args, count):
    """The library paths form started in a directory of `count` files and no subdirectory."""
    directory = make_directory(os.path.join(args.scratch, 'lists'), count)
    q = Keys().add('TAB', 4).add('ENTER', 1, 'list shown')
    p = Keys().add('DOWN', 1)
    return against_mc(args, 'paths-%d' % count, 'library paths, %s files' % format(count, ','),
                      directory, q, p, 'TAB,ENTER,TAB*5,ENTER', directory)


# ------------------------------------------------------------------ table

def fmt(st, unit):
    if st is None:
        return '-'
    nd = 0 if unit in ('B', 'KiB') else (3 if st['median'] < 1 else (2 if st['median'] < 100 else 0))
    f = '%%.%df' % nd
    if st['min'] == st['max']:
        return f % st['median']
    return (f + ' [' + f + '–' + f + ']') % (st['median'], st['min'], st['max'])


def table(all_rows):
    lines = ['| scenario | figure | unit | Quillard median [min–max] | peer median [min–max] | ratio |',
             '|---|---|---|---|---|---|']
    for scenario, label, unit, q, p in all_rows:
        sq, sp = spread(q), spread(p)
        ratio = '%.2f' % (sq['median'] / sp['median']) if sq and sp and sp['median'] else '-'
        lines.append('| %s | %s | %s | %s | %s | %s |' % (scenario, label, unit, fmt(sq, unit),
                                                         fmt(sp, unit), ratio))
    return '\n'.join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--quillard', required=True)
    ap.add_argument('--tools', required=True, help='the directory of tuibench.py')
    ap.add_argument('--scratch', required=True, help='inputs and raw results go here')
    ap.add_argument('--runs', type=int, default=7)
    ap.add_argument('--only', action='append', default=[],
                    help='panel, editor, files, paths (repeatable; default all)')
    ap.add_argument('--sizes', default=','.join(str(s) for s in LIST_SIZES))
    ap.add_argument('--out', default=None, help='also write the table here')
    args = ap.parse_args()
    args.quillard = os.path.abspath(args.quillard)
    args.scratch = os.path.abspath(args.scratch)
    os.makedirs(args.scratch, exist_ok=True)
    wanted = set(args.only) or {'panel', 'editor', 'files', 'paths'}
    sizes = [int(s) for s in args.sizes.split(',') if s]
    subprocess.run(['gcc', '-O2', '-o', os.path.join(args.scratch, 'floor'),
                    os.path.join(args.tools, 'floor.c'), '-lncursesw'], check=True)
    all_rows, notes = [], []
    jobs = []
    if 'panel' in wanted:
        jobs += [lambda: panel(args, 'floor'), lambda: panel(args, 'dialog')]
    if 'editor' in wanted:
        jobs.append(lambda: editor(args))
    for n in sizes:
        if 'files' in wanted:
            jobs.append(lambda n=n: work_files(args, n))
        if 'paths' in wanted:
            jobs.append(lambda n=n: library_paths(args, n))
    for job in jobs:
        rows, errors = job()
        all_rows += rows
        notes += ['%s: %s' % (rows[0][0], e) for e in errors]
    text = table(all_rows)
    text += '\n\nEach row: %d runs of each program, alternating in one run. Peers: the ncurses floor ' \
            'and dialog for the panel, nano for the editor, mc (one panel on the directory) for ' \
            'the lists.\n' % args.runs
    for n in notes:
        text += '\nnote: ' + n
    print(text)
    if args.out:
        with open(args.out, 'w') as f:
            f.write(text + '\n')


if __name__ == '__main__':
    main()
