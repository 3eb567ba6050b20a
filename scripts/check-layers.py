#!/usr/bin/env python3
"""Checks the layers' include rule (docs/architecture.md, "Layers and folders").

Every `#include "..."` of a C++ file under <root>/app is resolved against the including file's
folder, then against app/, then against the root (engine/...). The included file's layer must not
be above the including file's layer:

    engine/            (the runtime, below everything)
    app/ground/        ground
    app/data/          data
    app/presentation/  features (with app/qml/, their views)
    app/wiring/        the application's wiring, and app/main.*

Includes that resolve to no file of the tree (Qt, the standard library, generated files) are not
checked. A C++ file under app/ in a folder that belongs to no layer is an error too, so a new
top-level folder has to take its place in the table above (and in the architecture page).

    scripts/check-layers.py [ROOT]     check ROOT (default: the repository); exit 1 on a violation
    scripts/check-layers.py --self-test
                                       run the check on small trees made for the purpose, one with
                                       each kind of upward include, and fail unless each is caught
"""

import os
import re
import sys
import tempfile

LAYERS = ["engine", "ground", "data", "features", "wiring"]
TOP_FOLDERS = {
    "ground": "ground",
    "data": "data",
    "presentation": "features",
    "qml": "features",
    "wiring": "wiring",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")


def layer_of(relpath):
    """The layer of a path relative to the root, or None when it has none."""
    parts = relpath.split("/")
    if parts[0] == "engine":
        return "engine"
    if parts[0] != "app" or len(parts) < 2:
        return None
    if len(parts) == 2:
        return "wiring" if parts[1].startswith("main.") else None
    return TOP_FOLDERS.get(parts[1])


def resolve(root, including, target):
    """The included file as a path relative to root, or None when it is not in the tree."""
    bases = [os.path.dirname(including), "app", ""]
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, target))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    """Returns (problems, files, includes): the problem lines and what was read."""
    problems = []
    files = 0
    includes = 0
    app = os.path.join(root, "app")
    if not os.path.isdir(app):
        return ["%s: no app/ folder" % root], 0, 0
    for folder, dirs, names in os.walk(app):
        dirs.sort()
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            files += 1
            own = layer_of(path)
            if own is None:
                problems.append("%s: in no layer (add its folder to the table in scripts/check-layers.py)" % path)
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(root, path, match.group(1))
                    if target is None:
                        continue
                    includes += 1
                    theirs = layer_of(target)
                    if theirs is None:
                        problems.append("%s:%d: includes %s, which is in no layer" % (path, number, target))
                    elif LAYERS.index(theirs) > LAYERS.index(own):
                        problems.append("%s:%d: includes %s (%s includes %s, a layer above it)"
                                        % (path, number, target, own, theirs))
    return problems, files, includes


def main(root):
    problems, files, includes = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("layers: %d problem(s) in %d files" % (len(problems), files))
        return 1
    print("layers: %d files, %d includes of the tree's own files, none of a higher layer" % (files, includes))
    return 0


# ---- self-test

# A small tree that keeps the rule: each layer includes the one below, the way the sources do.
CLEAN_TREE = {
    "engine/clock.h": "",
    "app/ground/records/meeting.h": '#include "engine/clock.h"\n',
    "app/ground/wire/json.h": '#include "../records/meeting.h"\n',
    "app/data/store.h": '#include "ground/records/meeting.h"\n#include <QString>\n#include "generated.h"\n',
    "app/presentation/today/today_model.h": '#include "data/store.h"\n',
    "app/presentation/today/today_model.cpp": '#include "today_model.h"\n#include "engine/clock.h"\n',
    "app/wiring/router/page_table.cpp": '#include "presentation/today/today_model.h"\n',
    "app/main.cpp": '#include "wiring/router/page_table.cpp"\n',
    "app/qml/Main.qml": 'import QtQuick\n',
}

# Each case: the file added to (or replacing one of) the clean tree, and the line the check must print.
UPWARD_CASES = [
    ("app/ground/wire/json.h", '#include "data/store.h"\n',
     "app/ground/wire/json.h:1: includes app/data/store.h (ground includes data, a layer above it)"),
    ("app/data/store.h", '\n#include "presentation/today/today_model.h"\n',
     "app/data/store.h:2: includes app/presentation/today/today_model.h (data includes features, a layer above it)"),
    ("app/presentation/today/today_model.cpp", '#include "../../wiring/router/page_table.cpp"\n',
     "app/presentation/today/today_model.cpp:1: includes app/wiring/router/page_table.cpp "
     "(features includes wiring, a layer above it)"),
    ("app/ground/records/meeting.h", '  #  include "main.cpp"\n',
     "app/ground/records/meeting.h:1: includes app/main.cpp (ground includes wiring, a layer above it)"),
    ("app/core/old.h", '#include "ground/wire/json.h"\n',
     "app/core/old.h: in no layer (add its folder to the table in scripts/check-layers.py)"),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, CLEAN_TREE)
        problems, files, includes = check(root)
        if problems or files != 7 or includes != 8:
            failures.append("clean tree: expected no problem over 7 files and 8 includes, got %r (%d, %d)"
                            % (problems, files, includes))
    for path, text, expected in UPWARD_CASES:
        with tempfile.TemporaryDirectory() as root:
            tree = dict(CLEAN_TREE)
            tree[path] = text
            write_tree(root, tree)
            problems, _, _ = check(root)
            if problems != [expected]:
                failures.append("%s: expected [%r], got %r" % (path, expected, problems))
            elif main(root) != 1:  # prints the problem as the check does
                failures.append("%s: the check did not fail" % path)
    for failure in failures:
        print("FAIL " + failure)
    print("self-test: %d upward cases, %s" % (len(UPWARD_CASES), "failed" if failures else "each one caught"))
    return 1 if failures else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(self_test())
    if len(args) > 1 or (args and args[0].startswith("-")):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
