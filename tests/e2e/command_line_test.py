"""The command line: -h / --help and -V / --version answer on standard output; anything else is a
usage error. None of them needs a terminal."""
import subprocess
import unittest

from tmux_driver import BINARY

USAGE = "Usage: quillard [--slurm [--strips=N]] | -h | --help | -V | --version"


def run(*arguments):
    return subprocess.run([BINARY, *arguments], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=10)


class CommandLine(unittest.TestCase):
    def test_help_and_version(self):
        for version_flag in ("--version", "-V"):
            version = run(version_flag)
            self.assertEqual((version.returncode, version.stdout, version.stderr), (0, "Quillard 1.1\n", ""))
        shown = run("--help")
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        self.assertTrue(shown.stdout.startswith(USAGE + "\n"), shown.stdout)
        for mentioned in ("POV-Ray", "80 x 24", "QUILLARD.CFG", "POVRAY.DEF", "-V, --version", "man quillard",
                          "man -l man/quillard.1", "--slurm", "--strips=N"):
            self.assertIn(mentioned, shown.stdout)
        self.assertEqual(run("-h").stdout, shown.stdout)

    def test_any_other_argument_is_a_usage_error(self):
        for arguments in (["-H"], ["-v"], ["-hV"], ["--helpx"], ["scene.pov"], [""], ["--help", "--version"], ["--version", "x"],
                          ["--strips=4"], ["--slurm", "--strips=0"], ["--slurm", "--strips=65"], ["--slurm", "--strips="],
                          ["--slurm", "--strips=2x"], ["--slurm", "--help"]):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 2, result.stderr)
                self.assertTrue(lines[0].startswith("quillard: "), result.stderr)
                self.assertEqual(lines[1], USAGE)


if __name__ == "__main__":
    unittest.main()
