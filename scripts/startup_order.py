#!/usr/bin/env python3
"""Writes the link order of the functions the panel runs from its start to its first frame and
a few Tabs: the link places them side by side at the front of the program's code, so that the
pages the kernel maps around each first touch hold code that runs, not code of forms never
opened.

Each run starts the program under callgrind in an 80 x 25 pseudo-terminal (one run per
terminal type below), waits until its output has been quiet for a while, types Tab five times,
takes callgrind's counts so far and ends the program. The functions with any count in the
program's own file, over all runs, are written one mangled name a line, sorted, so that the file
changes only where the code does. A name the compiler no longer makes is ignored by the link.

usage: startup_order.py PROGRAM OUTPUT   (needs valgrind: scripts/setup.sh bench)
       startup_order.py --check PROGRAM ORDER: how many of ORDER's names PROGRAM has; fails
                        below 95%, when the order no longer fits the code and should be made again
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

TERMINALS = ('xterm-256color', 'tmux-256color', 'screen', 'linux')
QUIET = 2.0        # s of silence that ends a frame under valgrind
LONGEST_WAIT = 60  # s for any one frame


def read_until_quiet(fd):
    last = start = time.monotonic()
    while time.monotonic() - last < QUIET:
        if time.monotonic() - start > LONGEST_WAIT:
            raise SystemExit('startup_order.py: the program never went quiet')
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                if not os.read(fd, 65536):
                    raise SystemExit('startup_order.py: the program ended early')
            except OSError:
                raise SystemExit('startup_order.py: the program ended early')
            last = time.monotonic()


def profile(program, term, work):
    out = os.path.join(work, 'callgrind.%s' % term)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': work, 'TERM': term,
               'LANG': 'C.UTF-8'}
        os.execvpe('valgrind', ['valgrind', '-q', '--tool=callgrind', '--demangle=no',
                                '--callgrind-out-file=' + out, program], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    try:
        read_until_quiet(fd)
        for _ in range(5):
            os.write(fd, b'\t')
            read_until_quiet(fd)
        subprocess.run(['callgrind_control', '--dump', str(pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=LONGEST_WAIT)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    dumps = [f for f in os.listdir(work) if f.startswith('callgrind.%s.' % term)]
    if len(dumps) != 1:
        raise SystemExit('startup_order.py: callgrind wrote no counts for %s' % term)
    return functions_run(os.path.join(work, dumps[0]), os.path.realpath(program))


def functions_run(dump, program):
    """Names of the functions of `program` that callgrind counted. Its files name each object
    (ob=) and function (fn=) once in full and later by number; a cost line follows fn=."""
    objects, names, run = {}, {}, set()

    def named(table, value):
        # "(3) name" defines number 3; "(3)" refers to it; a plain name has no number.
        if value.startswith('('):
            number, _, rest = value.partition(')')
            rest = rest.strip()
            if rest:
                table[number] = rest
            return table.get(number, '')
        return value

    current_object = ''
    with open(dump, encoding='utf-8', errors='replace') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition('=')
            if key == 'ob':
                current_object = named(objects, value)
            elif key == 'fn':
                name = named(names, value)
                if current_object == program:
                    run.add(name)
            elif key == 'cob':  # a callee's object and name, which may define numbers too
                named(objects, value)
            elif key == 'cfn':
                named(names, value)
    return {n for n in run if n and ' ' not in n and not n.startswith('0x')}


def check(program, order):
    with open(order, encoding='utf-8') as f:
        wanted = {line.strip() for line in f if line.strip() and not line.startswith('#')}
    symbols = subprocess.run(['nm', program], check=True, capture_output=True, text=True).stdout
    have = {line.split()[-1] for line in symbols.splitlines() if line.strip()}
    found = len(wanted & have)
    share = found / len(wanted) if wanted else 0.0
    print('%s: %d of the %d start-up functions of %s' % (program, found, len(wanted), order))
    if share < 0.95:
        print('the start-up order is out of date: scripts/startup_order.py %s %s' % (program, order))
        return 1
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--check':
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3:
        sys.exit('usage: ' + __doc__.strip().split('usage: ')[1])
    program, output = os.path.realpath(sys.argv[1]), sys.argv[2]
    names = set()
    with tempfile.TemporaryDirectory() as work:
        for term in TERMINALS:
            names |= profile(program, term, work)
    with open(output, 'w', encoding='utf-8') as f:
        f.write('# Functions the panel runs up to its first frame and a few Tabs, in the order the\n'
                '# link places them first; made by scripts/startup_order.py.\n')
        f.writelines(n + '\n' for n in sorted(names))
    print('%d functions' % len(names))


if __name__ == '__main__':
    main()
