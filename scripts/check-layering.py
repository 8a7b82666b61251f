#!/usr/bin/env python3
"""Checks that every include of one of our packages is declared and points down the layers.

Each package's CMakeLists.txt names its own packages in DEPS (vexo_package; vexo_test adds what its
tests may use). An include of a package that is not named there, or that lies above the including
package (platform <- contracts <- implementations <- UI <- programs), fails with the file and line;
so does a DEPS entry that names a package above. Inside a layer, the folders of one engine are ranked
by role too (ROLES): a package may reach the roles below its own, never one above or beside it. The
plugins are loaded into the host beside the application, so they stand on platform/ and native/ (the
engine's interface) alone: an include or a DEPS entry from plugins/ that reaches packages/ or apps/
fails too.

    python3 scripts/check-layering.py              # checks this repository
    python3 scripts/check-layering.py --self-test  # checks the checker on a small made-up tree
"""
import os
import re
import sys
import tempfile

SCAN = ["platform", "packages", "apps", "runner", "plugins", "updater", "native", "bench", "testing"]
# Every keyword of the functions in cmake/Vexo.cmake: a word left out would be read as a dependency.
KEYWORDS = {"SOURCES", "DEPS", "LINK", "QT", "QTTEST", "LABEL", "TIMEOUT", "ENV", "FILES", "REALTIME",
            "LOOPBACK_ONLY", "WIDGET", "STATIC", "LIBRARY", "PROCESSORS", "RESOURCE_LOCK", "COST", "PREFIX",
            "FIXTURE", "NATIVE"}
CALL = re.compile(r"\b(vexo_package|vexo_test|vexo_benchmark|vexo_fuzzer)\s*\((.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')  # <...> too: it reaches our files as well
# Views are found by convention, so that a new one is checked from its first file: the UI kit, every
# folder under packages/ with a `ui` or `views` folder in its path, and every package that links Qt
# Widgets. The logic beside them (a part's controllers, the notification centre, the diagnostics
# core) stays below the widgets.
KIT = "packages/vexo_ui"
VIEW_FOLDER_NAMES = {"ui", "views"}
WIDGETS = "Qt6::Widgets"
LAYERS = ["platform", "contracts", "implementation", "UI", "program"]
PLUGINS = "plugins/"
APPLICATION = ("packages/", "apps/")  # what a plugin never reaches
# Folders whose packages are ordered by role, lowest first; the roles of one entry lie side by side.
ROLES = {
    "packages/vexo_calling/sip_engine": [["message"], ["auth", "transport"], ["transaction"], ["registration"],
                                         ["calls"], ["controllers"], ["worker"]],
    "packages/vexo_ui": [["foundation"], ["controls", "dnd"], ["table", "filters"], ["history"]],
    "packages/vexo_operator_hotkeys": [["domain"], ["application"], ["infrastructure", "presentation"]],
}


def is_view(directory, widget_packages):
    parts = directory.split("/")
    return parts[0] == "packages" and bool(directory == KIT or directory.startswith(KIT + "/")
                                            or VIEW_FOLDER_NAMES.intersection(parts)
                                            or directory in widget_packages)


# Test tooling that runs beside the program as a program of its own and writes the program's settings
# files with the application's own rules.
TESTING_PROGRAMS = ("testing/local_peers",)


def rank(directory, widget_packages=frozenset()):
    if directory.startswith(TESTING_PROGRAMS):
        return 4
    if directory.startswith("platform/") or directory.startswith("testing/"):
        return 0
    parts = directory.split("/")
    if parts[0] == "packages" and any(p == "contracts" or p.endswith("_contracts") for p in parts):
        return 1
    if is_view(directory, widget_packages):
        return 3
    if directory.startswith("packages/"):
        return 2
    return 4  # apps, runner, plugins, updater, native, bench


def role(directory):
    """(engine folder, tier, role) of a package in a ranked folder, or None."""
    for base, tiers in ROLES.items():
        if directory.startswith(base + "/"):
            name = directory[len(base) + 1:].split("/")[0]
            for tier, names in enumerate(tiers):
                if name in names:
                    return base, tier, name
    return None


def plugin_reaches_application(source, target_directory):
    return source.startswith(PLUGINS) and (target_directory + "/").startswith(APPLICATION)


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


def walk(root):
    for base in SCAN:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, base)):
            dirnames[:] = sorted(d for d in dirnames if d != "node_modules")
            yield os.path.relpath(dirpath, root), sorted(filenames)


def check(root):
    """The layering errors of the tree at root, as "file:line: text", and the number of packages."""
    packages = {}   # target -> directory
    deps = {}       # target -> [(declared package, CMakeLists line)]
    test_deps = {}  # directory -> packages its tests and tools may use
    widget_packages = set()  # directories of the packages that link Qt Widgets
    for rel, filenames in walk(root):
        if "CMakeLists.txt" not in filenames:
            continue
        text = open(os.path.join(root, rel, "CMakeLists.txt"), encoding="utf-8").read()
        for call in CALL.finditer(text):
            kind, args = call.groups()
            tokens = words(args)
            if not tokens:
                continue
            if kind != "vexo_package":
                test_deps.setdefault(rel, set()).update(section(tokens[1:], "DEPS"))
                continue
            packages[tokens[0]] = rel
            if WIDGETS in section(tokens[1:], "LINK"):
                widget_packages.add(rel)
            declared = []
            for dep in section(tokens[1:], "DEPS"):
                at = re.search(r"(?<![\w-])" + re.escape(dep) + r"(?![\w-])", args)
                offset = call.start(2) + (at.start() if at else 0)
                declared.append((dep, text.count("\n", 0, offset) + 1))
            # A package declared once per system (if(WIN32) ... else()) may use what either names.
            deps.setdefault(tokens[0], []).extend(declared)

    by_dir = sorted(((d, t) for t, d in packages.items()), key=lambda p: -len(p[0]))

    def owner(path):
        for directory, target in by_dir:
            if path == directory or path.startswith(directory + "/"):
                return target
        return None

    def level(target):
        return rank(packages[target], widget_packages)

    def roles(target, own):
        """The roles of both when they lie in the same ranked folder under different roles."""
        upper, lower = role(packages[target]), role(packages[own])
        if upper and lower and upper[0] == lower[0] and upper[2] != lower[2]:
            return upper, lower
        return None

    def above(target, own):
        if level(target) != level(own):
            return level(target) > level(own)
        pair = roles(target, own)
        return pair is not None and pair[0][1] >= pair[1][1]

    def relation(upper, lower, whom):
        pair = roles(upper, lower)
        if level(upper) == level(lower) and pair:
            if pair[0][1] == pair[1][1]:
                return f"lies beside {whom} ({pair[0][2]} beside {pair[1][2]})"
            return f"lies above {whom} ({pair[0][2]} over {pair[1][2]})"
        return f"lies above {whom} ({LAYERS[level(upper)]} over {LAYERS[level(lower)]})"

    errors = []
    for target, declared in deps.items():
        for dep, line in declared:
            if dep in packages and above(dep, target):
                errors.append(f"{packages[target]}/CMakeLists.txt:{line}: {target} depends on {dep}, "
                              f"which {relation(dep, target, 'it')}")
            elif dep in packages and plugin_reaches_application(packages[target], packages[dep]):
                errors.append(f"{packages[target]}/CMakeLists.txt:{line}: {target} depends on {dep}, "
                              f"but a plugin uses only platform/ and native/")

    for rel, filenames in walk(root):
        for name in filenames:
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(rel, name)
            own = owner(path)
            in_tests = "/tests/" in path or path.startswith(("bench/", "testing/"))
            allowed = {dep for dep, _ in deps.get(own, [])} | {own}
            if in_tests or own is None:
                allowed.add("vexo_test_main")  # vexo_test links it into every test
                d = os.path.dirname(path)
                while d:
                    allowed |= test_deps.get(d, set())
                    d = os.path.dirname(d)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    target = None
                    for prefix in ("", "packages/"):
                        if os.path.isfile(os.path.join(root, prefix + inc)):
                            target = owner(prefix + inc)
                            break
                    if target is None or target == own:
                        continue
                    # Tests may reach test fixtures anywhere; code of a package may only reach down.
                    if own is not None and above(target, own) and not (
                            in_tests and packages[target].startswith("testing/")):
                        errors.append(f"{path}:{number}: includes {inc} of {target}, "
                                      f"which {relation(target, own, own)}")
                    elif plugin_reaches_application(path, packages[target]):
                        errors.append(f"{path}:{number}: includes {inc} of {target}, "
                                      f"but a plugin uses only platform/ and native/")
                    elif target not in allowed:
                        errors.append(f"{path}:{number}: includes {inc} of {target}, "
                                      f"which {own or 'this folder'} does not declare in DEPS")
    return errors, len(packages)


def self_test():
    """Runs check() on a made-up tree with one fault of each kind and a clean include of each kind."""
    files = {
        "platform/low/CMakeLists.txt": "vexo_package(platform_low SOURCES low.cpp)\n",
        "platform/low/low.h": "#pragma once\n",
        "platform/low/low.cpp": '#include "platform/low/low.h"\n'
                                '#include "vexo_area/contracts/api.h"\n',  # up the layers
        "platform/mid/CMakeLists.txt": "vexo_package(platform_mid SOURCES mid.cpp\n"
                                       "  DEPS platform_low)\n"
                                       "vexo_test(platform_mid_test SOURCES tests/mid_test.cpp\n"
                                       "  DEPS platform_mid testing_peer)\n",
        "platform/mid/mid.h": "#pragma once\n",
        "platform/mid/mid.cpp": '#include "platform/mid/mid.h"\n\n'
                                '#include "platform/low/low.h"\n'
                                '#include <platform/other/other.h>\n'  # not in DEPS
                                '#include <vector>\n',
        "platform/mid/tests/mid_test.cpp": '#include "platform/mid/mid.h"\n'
                                           '#include "testing/peer/peer.h"\n'
                                           '#include "platform/low/low.h"\n'  # the package's DEPS
                                           '#include "platform/other/other.h"\n',  # nobody's
        "platform/other/CMakeLists.txt": "vexo_package(platform_other)\n",
        "platform/other/other.h": "#pragma once\n",
        "testing/peer/CMakeLists.txt": "vexo_package(testing_peer SOURCES peer.cpp DEPS platform_low)\n",
        "testing/peer/peer.h": "#pragma once\n",
        "testing/peer/peer.cpp": '#include "testing/peer/peer.h"\n#include "platform/low/low.h"\n',
        "packages/vexo_area/contracts/CMakeLists.txt":
            "vexo_package(vexo_area_contracts SOURCES api.cpp\n"
            "  DEPS platform_low vexo_client_contracts  # the base\n"
            "       vexo_area_engine)\n",  # a contracts package naming an implementation
        "packages/vexo_area/contracts/api.h": "#pragma once\n",
        "packages/vexo_area/contracts/api.cpp": '#include "vexo_area/contracts/api.h"\n'
                                                '#include "platform/low/low.h"\n'
                                                '#include "vexo_client_contracts/client.h"\n',
        "packages/vexo_area/engine/CMakeLists.txt":
            "vexo_package(vexo_area_engine SOURCES engine.cpp DEPS vexo_area_contracts)\n",
        "packages/vexo_area/engine/engine.cpp": '#include "vexo_area/contracts/api.h"\n',
        "packages/vexo_client_contracts/CMakeLists.txt":
            "vexo_package(vexo_client_contracts DEPS platform_low)\n",
        "packages/vexo_client_contracts/client.h": '#include "platform/low/low.h"\n',
        "plugins/sound/CMakeLists.txt": "vexo_package(sound_plugin SOURCES sound.cpp\n"
                                        "  DEPS platform_low engine_abi\n"
                                        "       vexo_area_engine)\n",  # a plugin naming an application package
        "plugins/sound/sound.cpp": '#include "platform/low/low.h"\n'
                                   '#include "native/engine/abi/abi.h"\n'
                                   '#include "vexo_area/contracts/api.h"\n',  # the application's
        "native/engine/abi/CMakeLists.txt": "vexo_package(engine_abi)\n",
        "native/engine/abi/abi.h": "#pragma once\n",
        # An engine ranked by role: message <- {auth, transport} <- transaction.
        "packages/vexo_calling/sip_engine/message/CMakeLists.txt":
            "vexo_package(engine_message SOURCES m.cpp)\n",
        "packages/vexo_calling/sip_engine/message/m.h": "#pragma once\n",
        "packages/vexo_calling/sip_engine/message/m.cpp":
            '#include "vexo_calling/sip_engine/transaction/t.h"\n',  # up the roles
        "packages/vexo_calling/sip_engine/auth/CMakeLists.txt":
            "vexo_package(engine_auth SOURCES a.cpp\n  DEPS engine_message engine_transport)\n",  # beside
        "packages/vexo_calling/sip_engine/auth/a.cpp": '#include "vexo_calling/sip_engine/message/m.h"\n'
                                                       '#include "vexo_calling/sip_engine/transport/x.h"\n',
        "packages/vexo_calling/sip_engine/transport/CMakeLists.txt":
            "vexo_package(engine_transport SOURCES x.cpp DEPS engine_message)\n",
        "packages/vexo_calling/sip_engine/transport/x.h": "#pragma once\n",
        "packages/vexo_calling/sip_engine/transport/x.cpp": '#include "vexo_calling/sip_engine/message/m.h"\n',
        "packages/vexo_calling/sip_engine/transport/beast/CMakeLists.txt":
            "vexo_package(engine_transport_beast SOURCES b.cpp DEPS engine_transport)\n",
        "packages/vexo_calling/sip_engine/transport/beast/b.cpp":
            '#include "vexo_calling/sip_engine/transport/x.h"\n',  # the same role
        "packages/vexo_calling/sip_engine/transaction/CMakeLists.txt":
            "vexo_package(engine_transaction SOURCES t.cpp\n  DEPS engine_message engine_auth engine_transport)\n",
        "packages/vexo_calling/sip_engine/transaction/t.h": "#pragma once\n",
        "packages/vexo_calling/sip_engine/transaction/t.cpp":
            '#include "vexo_calling/sip_engine/message/m.h"\n'
            '#include "vexo_calling/sip_engine/transport/x.h"\n',
    }
    expected = [
        "plugins/sound/CMakeLists.txt:3: sound_plugin depends on vexo_area_engine, "
        "but a plugin uses only platform/ and native/",
        "plugins/sound/sound.cpp:3: includes vexo_area/contracts/api.h of vexo_area_contracts, "
        "but a plugin uses only platform/ and native/",
        "packages/vexo_area/contracts/CMakeLists.txt:3: vexo_area_contracts depends on vexo_area_engine, "
        "which lies above it (implementation over contracts)",
        "platform/low/low.cpp:2: includes vexo_area/contracts/api.h of vexo_area_contracts, "
        "which lies above platform_low (contracts over platform)",
        "platform/mid/mid.cpp:4: includes platform/other/other.h of platform_other, "
        "which platform_mid does not declare in DEPS",
        "platform/mid/tests/mid_test.cpp:4: includes platform/other/other.h of platform_other, "
        "which platform_mid does not declare in DEPS",
        "packages/vexo_calling/sip_engine/message/m.cpp:1: includes vexo_calling/sip_engine/transaction/t.h "
        "of engine_transaction, which lies above engine_message (transaction over message)",
        "packages/vexo_calling/sip_engine/auth/CMakeLists.txt:2: engine_auth depends on engine_transport, "
        "which lies beside it (transport beside auth)",
        "packages/vexo_calling/sip_engine/auth/a.cpp:2: includes vexo_calling/sip_engine/transport/x.h "
        "of engine_transport, which lies beside engine_auth (transport beside auth)",
    ]
    # Only the notification views are UI: the centre beneath them may not reach up into them, and
    # an implementation such as the application core may raise notifications through the centre.
    files.update({
        "packages/vexo_core/CMakeLists.txt": "vexo_package(core SOURCES core.cpp DEPS notes_center)\n",
        "packages/vexo_core/core.cpp": '#include "vexo_notifications/center/c.h"\n',
        "packages/vexo_notifications/center/c.h": "#pragma once\n",
        "packages/vexo_notifications/center/CMakeLists.txt":
            "vexo_package(notes_center SOURCES c.cpp DEPS notes_views)\n",
        "packages/vexo_notifications/center/c.cpp": '#include "vexo_notifications/views/v.h"\n',
        "packages/vexo_notifications/views/CMakeLists.txt": "vexo_package(notes_views)\n",
        "packages/vexo_notifications/views/v.h": "#pragma once\n",
    })
    expected += [
        "packages/vexo_notifications/center/CMakeLists.txt:1: notes_center depends on notes_views, "
        "which lies above it (UI over implementation)",
        "packages/vexo_notifications/center/c.cpp:1: includes vexo_notifications/views/v.h of notes_views, "
        "which lies above notes_center (UI over implementation)",
    ]
    # Likewise only the calling diagnostics views are UI: the session host keeps the diagnostics
    # core, and the core may not reach up into the views.
    files.update({
        "packages/vexo_host/CMakeLists.txt": "vexo_package(host SOURCES host.cpp DEPS diagnostics_core)\n",
        "packages/vexo_host/host.cpp": '#include "vexo_calling_diagnostics/core/d.h"\n',
        "packages/vexo_calling_diagnostics/core/d.h": "#pragma once\n",
        "packages/vexo_calling_diagnostics/core/CMakeLists.txt":
            "vexo_package(diagnostics_core SOURCES d.cpp)\n",
        "packages/vexo_calling_diagnostics/core/d.cpp": '#include "vexo_calling_diagnostics/views/w.h"\n',
        "packages/vexo_calling_diagnostics/views/CMakeLists.txt": "vexo_package(diagnostics_views)\n",
        "packages/vexo_calling_diagnostics/views/w.h": "#pragma once\n",
    })
    expected += [
        "packages/vexo_calling_diagnostics/core/d.cpp:1: includes vexo_calling_diagnostics/views/w.h of "
        "diagnostics_views, which lies above diagnostics_core (UI over implementation)",
    ]
    # In the operator workspace only the shell (it links Qt Widgets) and each part's ui folder are UI:
    # the status logic may not reach its own views, while the views and the shell may use the logic.
    files.update({
        "packages/client_operator/status/CMakeLists.txt":
            "vexo_package(op_status SOURCES s.cpp DEPS op_status_ui)\n",
        "packages/client_operator/status/s.h": "#pragma once\n",
        "packages/client_operator/status/s.cpp": '#include "client_operator/status/ui/u.h"\n',
        "packages/client_operator/status/ui/CMakeLists.txt":
            "vexo_package(op_status_ui SOURCES u.cpp DEPS op_status)\n",
        "packages/client_operator/status/ui/u.h": "#pragma once\n",
        "packages/client_operator/status/ui/u.cpp": '#include "client_operator/status/s.h"\n',
        "packages/client_operator/shell/CMakeLists.txt":
            "vexo_package(op_shell SOURCES h.cpp DEPS op_status op_status_ui LINK Qt6::Widgets)\n",
        "packages/client_operator/shell/h.cpp": '#include "client_operator/status/s.h"\n'
                                                '#include "client_operator/status/ui/u.h"\n',
    })
    expected += [
        "packages/client_operator/status/CMakeLists.txt:1: op_status depends on op_status_ui, "
        "which lies above it (UI over implementation)",
        "packages/client_operator/status/s.cpp:1: includes client_operator/status/ui/u.h of op_status_ui, "
        "which lies above op_status (UI over implementation)",
    ]
    # The supervisor workspace is ranked as the operator's: its shell and the ui folders (the shared
    # views and each part's own) are UI, while the routes and each part's logic stay below them.
    files.update({
        "packages/client_supervisor/navigation/CMakeLists.txt":
            "vexo_package(sup_navigation SOURCES n.cpp DEPS sup_views)\n",
        "packages/client_supervisor/navigation/n.h": "#pragma once\n",
        "packages/client_supervisor/navigation/n.cpp": '#include "client_supervisor/ui/b.h"\n',
        "packages/client_supervisor/ui/CMakeLists.txt":
            "vexo_package(sup_views SOURCES b.cpp DEPS sup_navigation)\n",
        "packages/client_supervisor/ui/b.h": "#pragma once\n",
        "packages/client_supervisor/ui/b.cpp": '#include "client_supervisor/navigation/n.h"\n',
        "packages/client_supervisor/tasks/CMakeLists.txt":
            "vexo_package(sup_tasks SOURCES t.cpp\n  DEPS sup_navigation sup_tasks_ui)\n",
        "packages/client_supervisor/tasks/t.h": "#pragma once\n",
        "packages/client_supervisor/tasks/t.cpp": '#include "client_supervisor/navigation/n.h"\n'
                                                  '#include "client_supervisor/tasks/ui/u.h"\n',
        "packages/client_supervisor/tasks/ui/CMakeLists.txt":
            "vexo_package(sup_tasks_ui SOURCES u.cpp DEPS sup_tasks sup_views)\n",
        "packages/client_supervisor/tasks/ui/u.h": "#pragma once\n",
        "packages/client_supervisor/tasks/ui/u.cpp": '#include "client_supervisor/tasks/t.h"\n'
                                                     '#include "client_supervisor/ui/b.h"\n',
        "packages/client_supervisor/shell/CMakeLists.txt":
            "vexo_package(sup_shell SOURCES h.cpp DEPS sup_tasks sup_tasks_ui LINK Qt6::Widgets)\n",
        "packages/client_supervisor/shell/h.cpp": '#include "client_supervisor/tasks/t.h"\n'
                                                  '#include "client_supervisor/tasks/ui/u.h"\n',
    })
    expected += [
        "packages/client_supervisor/navigation/CMakeLists.txt:1: sup_navigation depends on sup_views, "
        "which lies above it (UI over implementation)",
        "packages/client_supervisor/navigation/n.cpp:1: includes client_supervisor/ui/b.h of sup_views, "
        "which lies above sup_navigation (UI over implementation)",
        "packages/client_supervisor/tasks/CMakeLists.txt:2: sup_tasks depends on sup_tasks_ui, "
        "which lies above it (UI over implementation)",
        "packages/client_supervisor/tasks/t.cpp:2: includes client_supervisor/tasks/ui/u.h of sup_tasks_ui, "
        "which lies above sup_tasks (UI over implementation)",
    ]
    # In the application core only the views are UI: sign-in may not reach up into its gate.
    files.update({
        "packages/client_application/auth/CMakeLists.txt": "vexo_package(app_auth SOURCES a.cpp)\n",
        "packages/client_application/auth/a.h": "#pragma once\n",
        "packages/client_application/auth/a.cpp": '#include "client_application/views/g.h"\n',
        "packages/client_application/views/CMakeLists.txt":
            "vexo_package(app_views SOURCES g.cpp DEPS app_auth)\n",
        "packages/client_application/views/g.h": "#pragma once\n",
        "packages/client_application/views/g.cpp": '#include "client_application/auth/a.h"\n',
    })
    expected += [
        "packages/client_application/auth/a.cpp:1: includes client_application/views/g.h of app_views, "
        "which lies above app_auth (UI over implementation)",
    ]
    # A view is found by convention: a ui folder of a part nobody has listed, and a package that links
    # Qt Widgets, both lie above the logic that would reach them.
    files.update({
        "packages/client_new/logic/CMakeLists.txt": "vexo_package(new_logic SOURCES l.cpp)\n",
        "packages/client_new/logic/l.cpp": '#include "client_new/logic/ui/p.h"\n'
                                           '#include "vexo_panel/w.h"\n',
        "packages/client_new/logic/ui/CMakeLists.txt": "vexo_package(new_logic_ui)\n",
        "packages/client_new/logic/ui/p.h": "#pragma once\n",
        "packages/vexo_panel/CMakeLists.txt": "vexo_package(panel SOURCES w.cpp LINK Qt6::Widgets)\n",
        "packages/vexo_panel/w.h": "#pragma once\n",
        "packages/vexo_panel/w.cpp": '#include "vexo_panel/w.h"\n',
    })
    expected += [
        "packages/client_new/logic/l.cpp:1: includes client_new/logic/ui/p.h of new_logic_ui, "
        "which lies above new_logic (UI over implementation)",
        "packages/client_new/logic/l.cpp:2: includes vexo_panel/w.h of panel, "
        "which lies above new_logic (UI over implementation)",
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        errors, count = check(root)
    if sorted(errors) != sorted(expected) or count != 33:
        print("layering self-test failed; the checker reported:", *errors, sep="\n  ", file=sys.stderr)
        return 1
    print("layering self-test: passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    errors, count = check(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        return 1
    print(f"layering: {count} packages checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
