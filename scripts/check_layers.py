#!/usr/bin/env python3
"""Holds the layers of src/ to their arrows: every quoted #include of a file must name a header
of its own layer or of a layer below it. Prints each include that runs upward or sideways and
fails when there is one.

usage: check_layers.py SRC_DIR
"""
import pathlib
import re
import sys

# Each layer by its folder (longest prefix wins) and the layers its files may include.
MAY_USE = {
    "platform/text": {"platform/text"},
    "platform/os": {"platform/os", "platform/text"},
    "platform/terminal": {"platform/terminal", "platform/text"},
    "platform/terminal/tty": {"platform/terminal/tty", "platform/terminal", "platform/os", "platform/text"},
    "platform/tui": {"platform/tui", "platform/terminal", "platform/os", "platform/text"},
    "quillard/settings": {"quillard/settings", "platform/text"},
    "quillard/trace": {"quillard/trace", "quillard/settings", "platform/os", "platform/terminal", "platform/text"},
    "quillard/ray": {"quillard/ray", "quillard/trace", "quillard/settings",
                     "platform/tui", "platform/terminal", "platform/os", "platform/text"},
    "quillard/forms": {"quillard/forms", "quillard/ray", "quillard/trace", "quillard/settings",
                       "platform/tui", "platform/terminal", "platform/os", "platform/text"},
    "quillard/main": {"quillard/forms", "quillard/ray", "quillard/trace", "quillard/settings",
                      "platform/tui", "platform/terminal/tty", "platform/terminal", "platform/os",
                      "platform/text"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The layer a path below src/ belongs to: ray.* and main.cpp are layers of their own."""
    text = str(path)
    stem = text.rsplit(".", 1)[0]
    if stem in ("quillard/ray", "quillard/main"):
        return stem
    folders = [layer for layer in MAY_USE if text.startswith(layer + "/")]
    return max(folders, key=len) if folders else None


def main(src):
    src = pathlib.Path(src)
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".hpp"):
            continue
        name = file.relative_to(src)
        layer = layer_of(name)
        if layer is None:
            faults.append(f"{name}: in no layer")
            continue
        for header in INCLUDE.findall(file.read_text(errors="replace")):
            target = layer_of(pathlib.Path(header))
            if target is not None and target not in MAY_USE[layer]:
                faults.append(f"{name}: includes {header} ({target}), above or beside {layer}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
