"""Runs one end-to-end module with unittest, as `python3 run_journey.py MODULE`. Exits 0 when
it passed, 1 when a case failed, and 77 (the skip status ctest is told of) when it ran cases
and every one of them skipped, so that ctest shows such a module as skipped, not passed."""
import sys
import unittest

SKIPPED = 77


def main():
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful() or result.testsRun == 0:
        return 1
    return SKIPPED if len(result.skipped) == result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main())
