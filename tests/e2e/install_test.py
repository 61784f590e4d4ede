"""`cmake --install` into a fresh prefix: the program in bin/, its manual page in
share/man/man1/, and the page renders without warnings."""
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ.get("QUILLARD_BUILD_DIR")
MANUAL_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man", "quillard.1")


def render(page):
    """The page as text and the renderer's warnings, by man if there is one, else by groff."""
    env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    if shutil.which("man"):
        command = ["man", "--warnings", "-l", page]
    elif shutil.which("groff"):
        command = ["groff", "-man", "-Tutf8", "-ww", "-P-c", page]
    else:
        return None
    result = subprocess.run(command, capture_output=True, text=True, env=env, timeout=60)
    if result.returncode != 0:
        raise AssertionError("%s failed: %s" % (command[0], result.stderr))
    return result.stdout, result.stderr


@unittest.skipUnless(BUILD_DIR, "QUILLARD_BUILD_DIR names no build directory")
class Install(unittest.TestCase):
    def test_install_puts_the_program_and_its_manual_in_place(self):
        prefix = tempfile.mkdtemp(prefix="quillard-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True,
                       timeout=120)
        program = os.path.join(prefix, "bin", "quillard")
        self.assertTrue(os.access(program, os.X_OK), "no program in bin/")
        version = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=10)
        self.assertEqual(version.stdout, "Quillard 1.1\n")

        page = os.path.join(prefix, "share", "man", "man1", "quillard.1")
        with open(page, "rb") as installed, open(MANUAL_SOURCE, "rb") as source:
            self.assertEqual(installed.read(), source.read())
        rendered = render(page)
        if rendered is None:
            self.skipTest("neither man nor groff is installed to render the page")
        text, warnings = rendered
        self.assertEqual(warnings, "")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "POV-RAY", "ENVIRONMENT",
                        "EXIT STATUS"):
            self.assertIn("\n" + heading + "\n", text)
        for word in ("QUILLARD.CFG", "POVRAY.DEF", "COMSPEC", "POVINI", "TERM", "PATH", "Ctrl+Z"):
            self.assertIn(word, text)


if __name__ == "__main__":
    unittest.main()
