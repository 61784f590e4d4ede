"""Runs a command in a pseudo-terminal of its own inside the terminal this runs in, copying
both ways, so that a real terminal emulator shows the command and answers its questions; the
bytes written to the FIFO named first are typed into the command too, and everything the
command writes is also appended to the log named second.

Usage: pty_relay.py FIFO LOG COMMAND [ARGUMENT...]
"""
import fcntl
import os
import pty
import select
import sys
import termios
import tty


def main():
    fifo, log, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    pid, program = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    # The size in cells and in pixels, as the emulator reports them.
    fcntl.ioctl(program, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    typed = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        with open(log, "ab") as out:
            while True:
                ready, _, _ = select.select([0, program, typed], [], [])
                if program in ready:
                    try:
                        data = os.read(program, 65536)
                    except OSError:
                        break
                    if not data:
                        break
                    os.write(1, data)
                    out.write(data)
                    out.flush()
                if 0 in ready:
                    os.write(program, os.read(0, 4096))
                if typed in ready:
                    data = os.read(typed, 4096)
                    if data:
                        os.write(program, data)
                    else:  # the writer closed it: wait for the next one
                        os.close(typed)
                        typed = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    finally:
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
