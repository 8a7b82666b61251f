#!/usr/bin/python3
"""The program's figures beside a bare Qt 6 Widgets window, in one run on one display:

- start to the first painted view: from the spawn until the middle of the window shows drawn
  content (text or controls), sampled from the X server every 5 ms;
- RSS and PSS (from /proc/PID/smaps_rollup): the program after sign-in and 10 s idle, the bare
  window 10 s after its first paint.

    figures.py PROGRAM_BUILD [PEERS_BUILD] [--repeat 3] [--paint-only] [--probe]

PROGRAM_BUILD holds runner/vexo and testing/journeys/vexo_bare_window (an optimised tree);
PEERS_BUILD the local peers (by default the same tree). --paint-only measures the first paint alone
(no sign-in, no memory), for the many rounds a noisy machine needs; --probe preloads
testing/journeys/libvexo_first_paint_probe.so into both and adds its phases and CPU time up to the
first painted label (the preload itself shifts the timings a little, the same for both). With
--paint-only the program is also started a second time on each round's data folder ("again"): its
first start writes the settings, hotkeys and notification files, which every later start reads.
--before-libs DIR (with --paint-only) also starts the program with LD_LIBRARY_PATH=DIR in each round,
so that a library of an earlier build (libapp.so) is measured beside this one in the same run;
--before-program FILE (with --before-libs) starts that program for those rounds instead of runner/vexo
(an earlier build's copy, whose libraries lie in DIR).
"""

import argparse
import re
import ctypes
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import atspi_lib as ui
from fixtures import Display, Peers, Program, log, stop_process


class Screen:
    """Grabs a rectangle of the root window through Xlib."""

    def __init__(self, display_name):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.connection = self.x11.XOpenDisplay(display_name.encode())
        self.root = self.x11.XDefaultRootWindow(self.connection)

    def colours(self, x, y, width, height):
        """The distinct pixel values in the rectangle (ZPixmap, 32 bits a pixel)."""
        image = self.x11.XGetImage(self.connection, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            return set()

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint32))]

        header = XImage.from_address(image)
        pixels = ctypes.cast(header.data, ctypes.POINTER(ctypes.c_uint32 * (width * height))).contents
        found = set(pixels[::7])
        # XDestroyImage is a macro over the image's own destroy function: free the data and the header.
        libc = ctypes.CDLL(None)
        libc.free(ctypes.cast(header.data, ctypes.c_void_p))
        libc.free(ctypes.c_void_p(image))
        return found


def memory(pid):
    figures = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        name, _, rest = line.partition(":")
        if name in ("Rss", "Pss"):
            figures[name] = int(rest.split()[0]) / 1024.0
    return figures


def first_paint(screen, started, process, timeout=60.0):
    # The window lies at 10,10 and is 1280 x 720: its middle holds the sign-in form, and the bare
    # window's column.
    end = started + timeout
    while time.monotonic() < end:
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        if len(screen.colours(10 + 440, 10 + 160, 400, 400)) >= 3:
            return time.monotonic() - started
        time.sleep(0.005)
    raise TimeoutError("nothing was painted")


PROBE_FIELDS = ("loaded", "application", "painted", "cpu", "ui-cpu")


def probe_env(build, enabled):
    if not enabled:
        return {}
    return {"LD_PRELOAD": str(build / "testing/journeys/libvexo_first_paint_probe.so"),
            "VEXO_PROBE_SPAWNED_NS": str(time.monotonic_ns())}


def probe_figures(log_path, enabled, timeout=5.0):
    """The probe's line in a log: {field: ms}, or {} without the probe."""
    if not enabled:
        return {}
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        match = re.search(r"first-paint-probe: (.*)", Path(log_path).read_text(errors="replace"))
        if match:
            words = match.group(1).split()
            return {words[k]: float(words[k + 1]) for k in range(0, len(words) - 1, 2)}
        time.sleep(0.02)
    raise TimeoutError(f"no probe line in {log_path}")


def measure(args):
    build = Path(args.build).resolve()
    peers_build = Path(args.peers or args.build).resolve()
    base = build / "journeys" / "figures"
    base.mkdir(parents=True, exist_ok=True)
    display = Display(base / "x")
    screen = Screen(display.env["DISPLAY"])
    peers = None
    rows = {"bare": [], "vexo": [], "again": [], "before": []}
    probes = {"bare": [], "vexo": [], "again": [], "before": []}

    # Starts a copy of the program on `data` and waits for its first paint; its probe figures go
    # under `kind`.
    def start(program_path, data, name, kind, **extra_env):
        started = time.monotonic()
        program = Program(program_path, data, display, base, name,
                          extra_env=dict(probe_env(build, args.probe), **extra_env))
        paint = first_paint(screen, started, program.process)
        probes[kind].append(probe_figures(base / f"{name}.log", args.probe))
        return program, paint

    try:
        datas = [base / f"data-{i}" for i in range(args.repeat)]
        before_datas = [base / f"data-before-{i}" for i in range(args.repeat)] if args.before_libs else []
        peers = Peers(peers_build, build / "runner/vexo", datas + before_datas, base / "peers")
        for i in range(args.repeat):
            # the bare window
            started = time.monotonic()
            # On the accessibility bus like the program, which the driver signs in through: Qt's
            # bridge costs both of them the same at start-up.
            bare_log = base / f"bare-{i}.log"
            with open(bare_log, "w") as output:
                bare = subprocess.Popen([str(build / "testing/journeys/vexo_bare_window")],
                                        env=dict(os.environ, **display.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                                 **probe_env(build, args.probe)),
                                        stdout=subprocess.DEVNULL, stderr=output)
            paint = first_paint(screen, started, bare)
            probes["bare"].append(probe_figures(bare_log, args.probe))
            if not args.paint_only:
                time.sleep(10)
            rows["bare"].append((paint, {} if args.paint_only else memory(bare.pid)))
            display.screenshot(base / f"bare-{i}.png")
            stop_process(bare)
            time.sleep(0.5)
            if args.before_libs:
                before_program = Path(args.before_program) if args.before_program else build / "runner/vexo"
                program, paint = start(before_program, before_datas[i], f"before-{i}", "before",
                                       LD_LIBRARY_PATH=str(Path(args.before_libs).resolve()))
                rows["before"].append((paint, {}))
                display.screenshot(base / f"before-{i}-first-paint.png")
                program.terminate()
                program.close()
                time.sleep(0.5)
            # the program
            program, paint = start(build / "runner/vexo", datas[i], f"vexo-{i}", "vexo")
            display.screenshot(base / f"vexo-{i}-first-paint.png")
            if args.paint_only:
                rows["vexo"].append((paint, {}))
                time.sleep(2)  # the first start's own files written
                program.terminate()
                program.close()
                time.sleep(0.5)
                program, again = start(build / "runner/vexo", datas[i], f"again-{i}", "again")
                rows["again"].append((again, {}))
                program.terminate()
                program.close()
                before = f"before {rows['before'][-1][0] * 1000:.0f} ms, " if args.before_libs else ""
                log(f"round {i}: bare {rows['bare'][-1][0] * 1000:.0f} ms {probes['bare'][-1]}, {before}"
                    f"vexo {paint * 1000:.0f} ms {probes['vexo'][-1]}, again {rows['again'][-1][0] * 1000:.0f} ms")
                time.sleep(0.5)
                continue
            app = ui.app_named(pid=program.pid, timeout=60)
            ui.sign_in(app, "alice", peers.password("alice"), timeout=60)
            ui.wait_until(lambda: ui.sip_registered(app), "registered", 30)
            time.sleep(10)
            rows["vexo"].append((paint, memory(program.pid)))
            display.screenshot(base / f"vexo-{i}-signed-in.png")
            program.terminate()
            program.close()
            log(f"round {i}: bare {rows['bare'][-1]}, vexo {rows['vexo'][-1]}")
    finally:
        if peers:
            peers.close()
        display.close()

    def summary(name):
        paints = [r[0] for r in rows[name]]
        rss = [r[1]["Rss"] for r in rows[name]]
        pss = [r[1]["Pss"] for r in rows[name]]
        return statistics.median(paints), statistics.median(rss), statistics.median(pss)

    def spread(name):
        paints = sorted(r[0] * 1000 for r in rows[name])
        return f"{paints[0]:.0f}-{paints[-1]:.0f} ms"

    names = ("bare", "before", "vexo") if args.before_libs else ("bare", "vexo")
    if args.paint_only:
        names += ("again",)
    if args.probe:
        print(f"{'probe, median ms':28} " + " ".join(f"{field:>11}" for field in PROBE_FIELDS))
        for name in names:
            print(f"{name:28} " + " ".join(f"{statistics.median(p[field] for p in probes[name]):11.1f}"
                                         for field in PROBE_FIELDS))
    print("first paint spread: " + ", ".join(f"{name} {spread(name)}" for name in names))
    if args.paint_only:
        bare = statistics.median(r[0] for r in rows["bare"])
        print(f"{'':28} {'first paint':>12} {'ratio':>8}")
        for name in names:
            paint = statistics.median(r[0] for r in rows[name])
            print(f"{name:28} {paint * 1000:10.0f} ms {paint / bare:7.2f}x")
        print(f"(median of {args.repeat}; goal: at most 2x the first paint)")
        return 0
    bare, vexo = summary("bare"), summary("vexo")
    print(f"{'':28} {'first paint':>12} {'RSS':>10} {'PSS':>10}")
    print(f"{'bare Qt 6 Widgets window':28} {bare[0] * 1000:10.0f} ms {bare[1]:7.1f} MiB {bare[2]:7.1f} MiB")
    print(f"{'vexo (signed in, 10 s idle)':28} {vexo[0] * 1000:10.0f} ms {vexo[1]:7.1f} MiB {vexo[2]:7.1f} MiB")
    print(f"{'ratio':28} {vexo[0] / bare[0]:11.2f}x {vexo[1] / bare[1]:9.2f}x {vexo[2] / bare[2]:9.2f}x")
    print(f"(median of {args.repeat}; goal: at most 2x the first paint and 2.5x the RSS)")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("peers", nargs="?")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--paint-only", action="store_true")
    parser.add_argument("--probe", action="store_true")
    parser.add_argument("--before-libs")
    parser.add_argument("--before-program")
    return measure(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
