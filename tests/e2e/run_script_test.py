"""The checkout's own commands: ./run.sh builds in the checkout and starts the panel where it
was called from; ./install.sh builds and installs under a prefix."""
import os
import shutil
import subprocess
import tempfile
import unittest

from quillard_screen import Ray1, exit_program, press_ok, read, wait_for_panel, work_dir
from tmux_driver import Pane

CHECKOUT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The release build may have to be made first; it shares the machine with the other tests.
BUILD_ENV = {"CMAKE_BUILD_PARALLEL_LEVEL": "4"}
BUILD_TIMEOUT = 170.0


class CheckoutCommands(unittest.TestCase):
    def test_run_sh_from_another_directory_keeps_the_settings_there(self):
        work = work_dir(self)
        in_checkout = os.path.join(CHECKOUT, "QUILLARD.CFG")
        before = read(in_checkout) if os.path.exists(in_checkout) else None
        pane = Pane(os.path.join(CHECKOUT, "run.sh"), cwd=work, env=BUILD_ENV)
        self.addCleanup(pane.close)
        wait_for_panel(pane, timeout=BUILD_TIMEOUT)
        pane.click(*Ray1.WRITE_CFG)
        press_ok(pane, "CONFIG File written!")
        self.assertEqual(read(os.path.join(work, "QUILLARD.CFG")), b"-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n")
        self.assertEqual(read(in_checkout) if os.path.exists(in_checkout) else None, before,
                         "the settings went into the checkout")
        exit_program(self, pane)

    def test_install_sh_builds_and_installs_under_a_prefix(self):
        prefix = tempfile.mkdtemp(prefix="quillard-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        result = subprocess.run([os.path.join(CHECKOUT, "install.sh"), prefix], capture_output=True, text=True,
                                env=dict(os.environ, **BUILD_ENV), timeout=BUILD_TIMEOUT, stdin=subprocess.DEVNULL,
                                cwd=tempfile.gettempdir())
        self.assertEqual(result.returncode, 0, result.stderr)
        program = os.path.join(prefix, "bin", "quillard")
        version = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=10)
        self.assertEqual(version.stdout, "Quillard 1.1\n")
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", "quillard.1")))


if __name__ == "__main__":
    unittest.main()
