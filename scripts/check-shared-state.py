#!/usr/bin/env python3
"""Fails when two shared objects of one process would each keep their own copy of a library's state.

    check-shared-state.py OBJECT...        the program and the shared libraries it loads
    check-shared-state.py --self-test

A header-only library (Boost.Asio and Beast, nlohmann json, protobuf's generated code, Qt's inline
code) keeps its per-process state in template and inline statics: Asio's per-thread call stack and
its services' ids, the OpenSSL init instance, Qt's meta-type caches. The dynamic linker merges such
a static into one copy only when every object defines it globally (`u`, `V`, `B` or `D` in nm). An
object that links it hidden or behind --exclude-libs keeps a local copy (`b`, `d`, `s`, `g`): code
inlined there then reads state that the other object never wrote (an Asio loop run by one object
found no thread registration in the other, and crashed).

Each name that is global in one object and a local copy in another is reported, unless ALLOWED
names it, with the reason it is harmless.
"""
import fnmatch
import os
import subprocess
import sys
import tempfile

# Mangled-name patterns that may exist once per object, each with its reason.
ALLOWED = {
    "_ZNSt19_Sp_make_shared_tag5_S_tiEvE5__tag":
        "libstdc++'s make_shared tag: compared by address only inside the object that made the pointer",
    "_ZGVZNSt19_Sp_make_shared_tag5_S_tiEvE5__tag": "the guard of the tag above",
}

GLOBAL_DATA = set("uVBD")
LOCAL_DATA = set("bdsg")
# Sections written at run time; a copy elsewhere (.rodata, .data.rel.ro: constants and tables that
# only the loader writes) holds no state.
WRITABLE_SECTIONS = (".data", ".bss", ".tdata", ".tbss", ".data.rel", ".data.rel.local", ".sdata", ".sbss")
# Type information, names and vtables are read-only; libstdc++ compares type_info by name.
READ_ONLY_PREFIXES = ("_ZTI", "_ZTS", "_ZTV", "_ZTT")


def symbols(path):
    """(type, name, section) of every defined symbol of the object's full symbol table."""
    out = subprocess.run(["nm", "--defined-only", "--format=sysv", path], check=True, capture_output=True,
                         text=True).stdout
    return parse(out)


def parse(nm_sysv_output):
    """nm's System V table: name|value|class|type|size|line|section."""
    result = []
    for line in nm_sysv_output.splitlines():
        fields = [field.strip() for field in line.split("|")]
        if len(fields) == 7 and len(fields[2]) == 1:
            result.append((fields[2], fields[0], fields[6]))
    return result


def allowed(name):
    return any(fnmatch.fnmatchcase(name, pattern) for pattern in ALLOWED)


def duplicates(tables):
    """tables: {object: [(type, name, section)]} -> sorted [(name, global_in, local_in)]."""
    global_in = {}
    for obj, syms in tables.items():
        for kind, name, _ in syms:
            # C++ names only: the linker's own (_end, __bss_start) are per object by design.
            if kind in GLOBAL_DATA and name.startswith("_Z") and not name.startswith(READ_ONLY_PREFIXES):
                global_in.setdefault(name, set()).add(obj)
    found = []
    for obj, syms in tables.items():
        for kind, name, section in syms:
            if (kind in LOCAL_DATA and section in WRITABLE_SECTIONS and name in global_in
                    and not allowed(name)):
                others = sorted(global_in[name] - {obj})
                if others:
                    found.append((name, others[0], obj))
    return sorted(set(found))


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    lines = out.splitlines()
    return lines if len(lines) == len(names) else list(names)


def report(found):
    for (name, where_global, where_local), readable in zip(found, demangle([f[0] for f in found])):
        print(f"{os.path.basename(where_local)} keeps its own copy of {readable} ({name}), "
              f"which {os.path.basename(where_global)} holds for the process", file=sys.stderr)


def sysv(*rows):
    return "\n".join(f"{name}|0000|   {kind}  |OBJECT|0008|     |{section}" for name, kind, section in rows)


def self_test():
    # The logic on nm's own text.
    tables = {
        "libplatform.so": parse(sysv(("_ZN5boost4asio6detail10call_stackE4top_", "u", ".tbss"),
                                     ("_ZN5boost6system6detail10cat_holderE8instanceE", "u", ".data"),
                                     ("_ZNSt19_Sp_make_shared_tag5_S_tiEvE5__tag", "u", ".bss"),
                                     ("_ZN4vexo14UniqueFunction13operationsForE", "u", ".data.rel.ro"),
                                     ("_ZTIN5boost6systemE", "V", ".data.rel.ro"),
                                     ("_Z4funcv", "T", ".text"))),
        "libapp.so": parse(sysv(("_ZN5boost4asio6detail10call_stackE4top_", "b", ".tbss"),
                                ("_ZN5boost6system6detail10cat_holderE8instanceE", "d", ".data"),
                                ("_ZNSt19_Sp_make_shared_tag5_S_tiEvE5__tag", "b", ".bss"),
                                ("_ZN4vexo14UniqueFunction13operationsForE", "d", ".data.rel.ro"),
                                ("_ZTIN5boost6systemE", "d", ".data.rel.ro"),
                                ("_Z4funcv", "t", ".text"),
                                ("_ZL7private", "b", ".bss"))),
    }
    found = duplicates(tables)
    assert found == [("_ZN5boost4asio6detail10call_stackE4top_", "libplatform.so", "libapp.so"),
                     ("_ZN5boost6system6detail10cat_holderE8instanceE", "libplatform.so", "libapp.so")], found

    # And on two objects built the way the program's libraries are: one with default visibility, one
    # hidden behind --exclude-libs (the fault), one hidden but with the statics exported (the mend).
    with tempfile.TemporaryDirectory() as work:
        header = os.path.join(work, "state.h")
        with open(header, "w") as f:
            f.write("template <class T> struct Registry { static inline int count = 0; };\n"
                    "inline int &bump() { return ++Registry<int>::count; }\n")
        source = os.path.join(work, "use.cpp")
        with open(source, "w") as f:
            f.write('#include "state.h"\nint use() { return bump(); }\n')
        archive_object = os.path.join(work, "use.o")
        archive = os.path.join(work, "libuse.a")

        def run(*args):
            subprocess.run(args, check=True, capture_output=True)

        run("c++", "-std=c++17", "-fPIC", "-c", source, "-o", archive_object)
        run("ar", "rcs", archive, archive_object)
        shared = os.path.join(work, "libshared.so")
        run("c++", "-shared", "-o", shared, archive_object)
        entry = os.path.join(work, "entry.cpp")
        with open(entry, "w") as f:
            f.write('int use();\n__attribute__((visibility("default"))) int entry() { return use(); }\n')
        hidden = os.path.join(work, "libhidden.so")
        run("c++", "-shared", "-fPIC", "-fvisibility=hidden", "-o", hidden, entry, archive,
            "-Wl,--exclude-libs,ALL")
        assert [f[0] for f in duplicates({shared: symbols(shared), hidden: symbols(hidden)})] == \
            ["_ZN8RegistryIiE5countE"], "a hidden copy was not found"
        script = os.path.join(work, "exports.map")
        with open(script, "w") as f:
            f.write('{ global: _Z5entryv; extern "C++" { Registry*; }; local: *; };\n')
        mended = os.path.join(work, "libmended.so")
        run("c++", "-shared", "-fPIC", "-fvisibility=hidden", "-o", mended, entry, archive,
            f"-Wl,--version-script={script}")
        assert duplicates({shared: symbols(shared), mended: symbols(mended)}) == [], "the mended copy is reported"
    print("check-shared-state: self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    objects = argv[1:]
    if not objects:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    found = duplicates({obj: symbols(obj) for obj in objects})
    report(found)
    if found:
        print(f"check-shared-state: {len(found)} per-process statics have more than one copy", file=sys.stderr)
        return 1
    print(f"check-shared-state: {len(objects)} objects share one copy of every library's state")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
