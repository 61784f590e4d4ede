"""Runs a program on a pseudo-terminal of its own and relays between it and this terminal,
as a remote link does: keys in, output out, window sizes passed on. The relay can stall
like a link that stops reading, and can leave the program's terminal as others may:

  link_relay.py [--nonblocking] [--zero-size] DIR PROGRAM [ARGUMENTS...]

While DIR/stall exists, nothing of the program's output is read. When DIR/resize appears,
the program's window is made larger and back again 40 times, 5 ms apart (each size reaches
the program on its own, unlike a window's resizes that tmux gathers), and DIR/resized tells
that it is done. --nonblocking sets
O_NONBLOCK on the program's terminal (the open file description its descriptors share)
before it starts; --zero-size makes the kernel report 0 x 0 for it. The program's process
id goes to DIR/pid, the count of its output bytes relayed so far to DIR/bytes; the relay ends with the program's exit status (128 + a signal).
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import tty


def size_of(fd):
    return fcntl.ioctl(fd, termios.TIOCGWINSZ, struct.pack("HHHH", 0, 0, 0, 0))


def main():
    args = sys.argv[1:]
    nonblocking = "--nonblocking" in args
    zero_size = "--zero-size" in args
    args = [a for a in args if a not in ("--nonblocking", "--zero-size")]
    directory, command = args[0], args[1:]
    pid, master = pty.fork()
    if pid == 0:
        if nonblocking:
            fcntl.fcntl(0, fcntl.F_SETFL, fcntl.fcntl(0, fcntl.F_GETFL) | os.O_NONBLOCK)
        os.execvp(command[0], command)

    def pass_size(*_):
        size = struct.pack("HHHH", 0, 0, 0, 0) if zero_size else size_of(0)
        fcntl.ioctl(master, termios.TIOCSWINSZ, size)

    pass_size()
    signal.signal(signal.SIGWINCH, pass_size)
    with open(os.path.join(directory, "pid.tmp"), "w") as f:
        f.write(str(pid))
    os.rename(os.path.join(directory, "pid.tmp"), os.path.join(directory, "pid"))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        status = relay(pid, master, directory)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
    sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))


def resize_many_times(master, directory):
    size = size_of(master)
    rows, cols = struct.unpack("HHHH", size)[:2]
    for _ in range(40):
        for grow in (10, 0):
            fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows + grow, cols + grow, 0, 0))
            time.sleep(0.005)
    open(os.path.join(directory, "resized"), "w").close()


def relay(pid, master, directory):
    stall = os.path.join(directory, "stall")
    resize = os.path.join(directory, "resize")
    while True:
        if os.path.exists(resize):
            os.remove(resize)
            resize_many_times(master, directory)
        ended, status = os.waitpid(pid, os.WNOHANG)
        stalled = os.path.exists(stall)
        if ended and not stalled:
            drain(master, directory)
            return status
        if ended:
            return status
        readable, _, _ = select.select([0] if stalled else [0, master], [], [], 0.05)
        if 0 in readable:
            data = os.read(0, 4096)
            if data:
                os.write(master, data)
        if master in readable and not copy(master, directory):
            return os.waitpid(pid, 0)[1]


relayed = 0


def copy(master, directory):
    global relayed
    try:
        data = os.read(master, 65536)
    except OSError:  # EIO: the program's side has closed
        return False
    os.write(1, data)
    relayed += len(data)
    with open(os.path.join(directory, "bytes.tmp"), "w") as f:
        f.write(str(relayed))
    os.rename(os.path.join(directory, "bytes.tmp"), os.path.join(directory, "bytes"))
    return bool(data)


def drain(master, directory):
    while select.select([master], [], [], 0)[0] and copy(master, directory):
        pass


if __name__ == "__main__":
    main()
