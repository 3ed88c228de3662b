#!/usr/bin/env python3
"""Plants one offence at a time in a copy of src/ and checks that check_includes.py refuses
each, so the layer test cannot pass by checking nothing.

    check_includes_selftest.py SRC_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PLANTS = [
    ("a window including another window", "console/frmCtl.cpp", '#include "panel/Form1.h"\n'),
    ("a dialog including a window", "console/KeyDialog.cpp", '#include "console/frmCtl.h"\n'),
    ("a lower folder including a higher one", "route/DataIo.cpp", '#include "ride/Journey.h"\n'),
]


def refused(src):
    r = subprocess.run([sys.executable, os.path.join(HERE, "check_includes.py"), src],
                       capture_output=True, text=True)
    return r.returncode != 0


def main(src):
    if refused(src):
        print("the tree itself does not pass check_includes.py")
        return 1
    failures = 0
    for what, name, line in PLANTS:
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "src")
            shutil.copytree(src, copy)
            with open(os.path.join(copy, name), "a", encoding="utf-8") as f:
                f.write(line)
            if not refused(copy):
                print(f"not refused: {what} ({name} + {line.strip()})")
                failures += 1
    print(f"check_includes_selftest: {len(PLANTS)} plants, {failures} missed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
