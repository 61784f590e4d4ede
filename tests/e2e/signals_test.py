"""Signals from outside end the program with the terminal given back, wherever it is.

SIGTERM, SIGHUP and SIGINT while idle, while a message box is open and in the middle of a
save end it with status 128 + the signal; SIGHUP while the editor holds changed text writes
that text to a new NAME.save first; every other signal whose default action ends a
process gives the terminal back and kills it by the same signal; SIGPIPE is ignored. "In the middle of a save" is made exact by a preloaded fsync that
holds the save's first flush until the test has sent the signal.

One of the slowest journeys: each of its 25 cases needs a program of its own, started in a
pane and waited for until it ends by the signal.
"""
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import unittest

from quillard_screen import (Filexxx, Ray1, assert_terminal_given_back, edit_first_file, exit_program, read, start,
                             work_dir)
from tmux_driver import QUOTED_BINARY

HOLD_FSYNC = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* The first fsync announces itself by creating $SAVE_HELD, then waits (10 s at most) until
   $SAVE_RELEASE exists. */
int fsync(int fd) {
  static int held;
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const char* announce = getenv("SAVE_HELD");
  const char* release = getenv("SAVE_RELEASE");
  if (!held && announce && release) {
    held = 1;
    close(open(announce, O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    for (int i = 0; i < 500 && access(release, F_OK) != 0; ++i) {
      struct timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, NULL);
    }
  }
  return real(fd);
}
"""

# Runs a program, writes its process id and then how it ended (a negative number: the signal
# that killed it) to files, and passes the status on as the shell would.
REPORT_END = r"""
import os, resource, subprocess, sys
def put(path, value):
    with open(path + ".tmp", "w") as f:
        f.write(str(value))
    os.rename(path + ".tmp", path)
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
child = subprocess.Popen(sys.argv[3:])
put(sys.argv[1], child.pid)
code = child.wait()
put(sys.argv[2], code)
sys.exit(128 - code if code < 0 else code)
"""

DEF = b"+l/usr/share/povray-3.7/include \r\n+l/tmp \r\n"


class QuitSignals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tools = tempfile.mkdtemp(prefix="quillard-signals-")
        source = os.path.join(cls.tools, "hold_fsync.c")
        with open(source, "w") as f:
            f.write(HOLD_FSYNC)
        cls.hold_fsync = os.path.join(cls.tools, "hold_fsync.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", cls.hold_fsync, source, "-ldl"], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.tools], check=False)

    def test_quit_signals_idle_in_a_box_and_during_a_save(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for where in ("idle", "message box", "save"):
                with self.subTest(signal=number.name, where=where):
                    self.quit_by_signal(number, where)

    def quit_by_signal(self, number, where):
        work = work_dir(self, {"POVRAY.DEF": DEF})
        held, release = os.path.join(work, "held"), os.path.join(work, "release")
        # LD_PRELOAD splits at blanks, which $TMPDIR may hold: the library goes by its name,
        # found through LD_LIBRARY_PATH.
        env = {"LD_PRELOAD": os.path.basename(self.hold_fsync), "LD_LIBRARY_PATH": self.tools, "SAVE_HELD": held, "SAVE_RELEASE": release,
               "ASAN_OPTIONS": "verify_asan_link_order=0"}
        pane = start(self, work, env=env)
        if where == "message box":
            pane.click(*Ray1.HELP)
            pane.wait_for("Quillard Help")
        elif where == "save":
            pane.click(*Ray1.WRITE_CFG)
            pane.wait_for_file(held, "the save did not reach its flush")
            # The new content is in a temporary file; QUILLARD.CFG does not exist yet.
            self.assertFalse(os.path.exists(os.path.join(work, "QUILLARD.CFG")))
        pane.send_signal(number)
        if where == "save":
            open(release, "w").close()
        assert_terminal_given_back(self, pane, 128 + number)
        if where == "save":
            # The save ran to its end before the program did: the whole file, nothing else.
            self.assertEqual(read(os.path.join(work, "QUILLARD.CFG")), b"-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n")
        self.assertEqual(sorted(n for n in os.listdir(work) if n not in ("held", "release")),
                         ["POVRAY.DEF"] + (["QUILLARD.CFG"] if where == "save" else []))
        pane.close()

    def test_sighup_keeps_the_editors_changed_text_in_a_new_file(self):
        original = b"sphere { 0, 1 }\r\n"
        work = work_dir(self, {"scene.pov": original})
        pane = start(self, work)
        edit_first_file(pane, "scene.pov")
        pane.type("box ")
        pane.wait_until(lambda: "box sphere" in pane.rows()[Filexxx.TEXT_FIRST_ROW], "the typed text")
        pane.send_signal(signal.SIGHUP)
        assert_terminal_given_back(self, pane, 128 + signal.SIGHUP)
        rescued = os.path.join(work, "scene.pov.save")
        self.assertEqual(read(rescued), b"box sphere { 0, 1 }\r\n")
        self.assertEqual(os.stat(rescued).st_mode & 0o777, 0o600)
        self.assertEqual(read(os.path.join(work, "scene.pov")), original)
        pane.wait_for_line("quillard: unsaved text written to " + rescued)
        pane.close()

    def test_fatal_signals_give_the_terminal_back_and_kill_the_program(self):
        fatal = (signal.SIGABRT, signal.SIGSEGV, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                 signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGSYS, signal.SIGTRAP, signal.SIGPWR,
                 signal.SIGSTKFLT, signal.SIGIO, signal.SIGRTMIN, signal.SIGRTMAX)
        for number in fatal:
            with self.subTest(signal=number.name):
                work = work_dir(self)
                report = os.path.join(work, "report.py")
                with open(report, "w") as f:
                    f.write(REPORT_END)
                command = " ".join((shlex.quote(sys.executable), shlex.quote(report), "pid ended", QUOTED_BINARY))
                pane = start(self, work, command=command)
                with open(pane.wait_until(lambda: os.path.exists(os.path.join(work, "pid")) and
                                          os.path.join(work, "pid"), "the program's pid")) as f:
                    os.kill(int(f.read()), number)
                assert_terminal_given_back(self, pane, 128 + number)
                self.assertFalse(pane.marks_pastes(), "bracketed paste is still on")
                with open(os.path.join(work, "ended")) as f:
                    self.assertEqual(int(f.read()), -number, "the program did not die by the signal")
                pane.close()

    def test_sigpipe_is_ignored(self):
        pane = start(self, work_dir(self))
        pane.send_signal(signal.SIGPIPE)
        pane.click(*Ray1.HELP)
        pane.wait_for("Quillard Help")
        pane.keys("Enter")
        pane.wait_gone("Quillard Help")
        exit_program(self, pane)
        self.assertFalse(pane.marks_pastes(), "bracketed paste is still on after Exit")


if __name__ == "__main__":
    unittest.main()
