#!/usr/bin/env python3
"""Draws the README pictures afresh into a scratch folder and compares them with the ones in
docs/screens: a screen that changed without its picture fails here."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    tool, source = sys.argv[1], sys.argv[2]
    checked_in = os.path.join(source, "docs", "screens")
    scratch = tempfile.mkdtemp(prefix="tallimo-pictures-")
    try:
        subprocess.run([tool, source, scratch], check=True, timeout=120)
        fresh = sorted(os.listdir(scratch))
        kept = sorted(name for name in os.listdir(checked_in) if name.endswith(".svg"))
        stale = [name for name in fresh
                 if name not in kept
                 or not filecmp.cmp(os.path.join(scratch, name), os.path.join(checked_in, name),
                                    shallow=False)]
        stale += [name for name in kept if name not in fresh]
        if stale:
            print("README pictures out of date: " + ", ".join(stale))
            print("Draw them again with: cmake --build build --target readme-pictures")
            return 1
        print(f"{len(fresh)} pictures current")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
