#!/usr/bin/env python3
"""Checks that every include of one of our packages is declared and points down the layers.

Each package's CMakeLists.txt names its own packages in DEPS (vexo_package; vexo_test adds what its
tests may use). An include of a package that is not named there, or that lies above the including
package (platform <- contracts <- implementations <- UI <- programs), fails with the file and line.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCAN = ["platform", "packages", "apps", "runner", "plugins", "updater", "native", "bench", "testing"]
KEYWORDS = {"SOURCES", "DEPS", "LINK", "QT", "QTTEST", "LABEL", "TIMEOUT", "ENV"}
CALL = re.compile(r"\b(vexo_package|vexo_test|vexo_benchmark|vexo_fuzzer)\s*\((.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
UI = ("packages/vexo_ui", "packages/vexo_calling_widget", "packages/vexo_calling_overlay",
      "packages/vexo_calling_diagnostics", "packages/client_operator", "packages/client_supervisor",
      "packages/vexo_notifications")


def rank(directory):
    if directory.startswith("platform/") or directory.startswith("testing/"):
        return 0
    if directory.startswith("packages/") and ("contracts" in directory.split("/")):
        return 1
    if directory.startswith(UI):
        return 3
    if directory.startswith("packages/"):
        return 2
    return 4  # apps, runner, plugins, updater, native, bench


def words(args):
    return re.sub(r"#[^\n]*", "", args).split()


def section(tokens, key):
    out, on = [], False
    for t in tokens:
        if t in KEYWORDS:
            on = t == key
        elif on:
            out.append(t)
    return out


packages = {}      # target -> directory
deps = {}          # target -> declared packages
test_deps = {}     # directory -> packages its tests and tools may use
for base in SCAN:
    for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, base)):
        dirnames[:] = [d for d in dirnames if d != "node_modules"]
        if "CMakeLists.txt" not in filenames:
            continue
        rel = os.path.relpath(dirpath, ROOT)
        text = open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8").read()
        for kind, args in CALL.findall(text):
            tokens = words(args)
            if kind == "vexo_package":
                packages[tokens[0]] = rel
                deps[tokens[0]] = section(tokens[1:], "DEPS")
            else:
                test_deps.setdefault(rel, set()).update(section(tokens[1:], "DEPS"))

by_dir = sorted(((d, t) for t, d in packages.items()), key=lambda p: -len(p[0]))


def owner(path):
    for directory, target in by_dir:
        if path == directory or path.startswith(directory + "/"):
            return target
    return None


errors = []
for target, declared in deps.items():
    for dep in declared:
        if dep not in packages:
            continue
        if rank(packages[dep]) > rank(packages[target]):
            errors.append(f"{packages[target]}/CMakeLists.txt: {target} depends on {dep}, which lies above it")

for base in SCAN:
    for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, base)):
        dirnames[:] = [d for d in dirnames if d != "node_modules"]
        for name in filenames:
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), ROOT)
            own = owner(path)
            in_tests = "/tests/" in path or path.startswith(("bench/", "testing/"))
            allowed = set(deps.get(own, [])) | {own}
            if in_tests or own is None:
                d = os.path.dirname(path)
                while d:
                    allowed |= test_deps.get(d, set())
                    d = os.path.dirname(d)
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    target = None
                    for prefix in ("", "packages/"):
                        if os.path.isfile(os.path.join(ROOT, prefix + inc)):
                            target = owner(prefix + inc)
                            break
                    if target is None or target in allowed:
                        continue
                    errors.append(f"{path}:{number}: includes {inc} of {target}, "
                                  f"which {own or 'this folder'} does not declare in DEPS")

for e in errors:
    print(e, file=sys.stderr)
if errors:
    sys.exit(1)
print(f"layering: {len(packages)} packages checked")
