#!/usr/bin/env python3
"""Reads ctest's JUnit report of one build and prints, for ./test.sh, each reason tests gave
for skipping (with how many and which tests gave it), then the build's summary line.

usage: test_report.py PRESET REPORT.xml CTEST-STATUS
"""
import collections
import re
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(output):
    """The reason a skipped test gave: the line after GoogleTest's "Skipped" marker (what
    GTEST_SKIP() said), or for a Python journey whose cases all skipped, its first case's."""
    python = re.search(r"\.\.\. skipped '(.*)'$", output, re.MULTILINE)
    if python:
        return python.group(1)
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = lines[i + 1].strip() if i + 1 < len(lines) else ""
            return reason if reason and not reason.startswith("[  SKIPPED ]") else "(no reason given)"
    return "(no reason given)"


def main():
    preset, path, status = sys.argv[1], sys.argv[2], int(sys.argv[3])
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print("%s: ctest ended with status %d and left no report (%s)" % (preset, status, error))
        return
    counts = collections.Counter()
    reasons = collections.defaultdict(list)
    for case in cases:
        name = case.get("name").split("  # GetParam()")[0]
        output = case.findtext("system-out") or ""
        if case.find("skipped") is not None:
            counts["skipped"] += 1
            reasons[skip_reason(output)].append(name)
        elif case.get("status") == "fail" or case.find("failure") is not None:
            counts["failed"] += 1
        else:
            counts["passed"] += 1
            # A Python journey that passed may have skipped some of its cases.
            for reason in re.findall(r"\.\.\. skipped '(.*)'$", output, re.MULTILINE):
                reasons[reason].append(name + " (a case of it)")
    for reason, names in sorted(reasons.items(), key=lambda item: -len(item[1])):
        more = " and %d more" % (len(names) - 1) if len(names) > 1 else ""
        print("%s: skipped %d: %s [%s%s]" % (preset, len(names), reason, names[0], more))
    total = sum(counts.values())
    verdict = "FAILED" if status != 0 else "passed"
    print("%s: %s: %d tests, %d passed, %d skipped, %d failed" %
          (preset, verdict, total, counts["passed"], counts["skipped"], counts["failed"]))


if __name__ == "__main__":
    main()
