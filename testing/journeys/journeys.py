#!/usr/bin/python3
"""Journeys: the shipped program (build/runner/vexo with its shared libraries and the audio plugin)
driven from outside over the accessibility bus, against the local peers, on X11 under Xvfb, with a
private PulseAudio and Qt's default sound backend.

    journeys.py BUILD signin   [--runs 20] [--groups 4] [--idle 30]   # sign in, idle, sign out, in, close
    journeys.py BUILD sigterm  [--runs 20] [--groups 4]               # sign in, SIGTERM
    journeys.py BUILD call                                            # alice and bob call each other
    journeys.py BUILD close                                           # alice's window closed in a call
    journeys.py BUILD hotkey                                          # keypad plus answers from bob's window

Each group runs its share of the runs one after another on a display, buses and peers of its own;
the groups run side by side. JOURNEY_IDLE_SECONDS, JOURNEY_RUNS and JOURNEY_GROUPS override the
defaults. Screenshots and logs go to BUILD/journeys/<journey>/.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import traceback
from pathlib import Path

import atspi_lib as ui
from fixtures import (Display, Peers, Program, Pulse, close_window_of, log, rms, seconds_of, silent_stretches,
                      tone_share, window_size_of)


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


# ---- sign-in and SIGTERM runs

def registered_at_kamailio(peers, user):
    contacts = peers.bindings(user)
    return any("transport=ws" in c.lower() for c in contacts), contacts


def wait_registered(app, peers, login, timeout=20.0):
    ui.wait_until(lambda: ui.sip_registered(app), f"{login}'s SIP segment to say registered", timeout)
    registered, contacts = ui.wait_until(
        lambda: (lambda r: r if r[0] else None)(registered_at_kamailio(peers, login)),
        f"a WebSocket binding of {login} at Kamailio", timeout, 0.5)
    return contacts


def one_run(kind, index, build, display, peers, data, folder, idle, shots):
    program = Program(build / "runner/vexo", data, display, folder, f"vexo-{index:02d}")
    shot = (lambda step: display.screenshot(folder / f"{index:02d}-{step}.png")) if shots else (lambda step: None)
    try:
        app = ui.app_named(pid=program.pid, timeout=60)
        ui.wait_for(app, role="push button", name="Войти", timeout=60)
        shot("1-sign-in-view")
        ui.sign_in(app, "alice", peers.password("alice"))
        contacts = wait_registered(app, peers, "alice")
        log(f"{kind} {index}: alice signed in and registered ({contacts[0][:60]}...)")
        shot("2-signed-in")
        if kind == "sigterm":
            time.sleep(1)
            code = program.terminate()
            check(code == 0, f"SIGTERM of a signed-in program ended it with {code}")
            return
        end = time.monotonic() + idle
        while time.monotonic() < end:
            check(program.alive(), f"the program ended with {program.process.returncode} while idle")
            time.sleep(0.5)
        shot("3-after-idle")
        ui.sign_out(app)
        shot("4-signed-out")
        ui.sign_in(app, "alice", peers.password("alice"))
        wait_registered(app, peers, "alice")
        shot("5-signed-in-again")
        code = program.close_window(display)
        check(code == 0, f"closing the window ended the program with {code}")
    except Exception as error:
        if program.alive():
            display.screenshot(folder / f"{index:02d}-failed.png")
            raise
        # What the program did is the news, not what the driver then waited for in vain.
        raise Failed(f"the program ended with {program.process.returncode} ({error})") from error
    finally:
        program.close()


def run_group(args):
    build, kind, group = Path(args.build), args.journey, args.group
    base = build / "journeys" / kind / f"group-{group}"
    shutil.rmtree(base, ignore_errors=True)
    base.mkdir(parents=True)
    runs = list(range(group, args.runs, args.groups))
    display = Display(base / "x")
    peers = None
    failures = []
    try:
        peers = Peers(build, build / "runner/vexo", [base / f"data-{i:02d}" for i in runs], base / "peers")
        for n, index in enumerate(runs):
            started = time.monotonic()
            try:
                one_run(kind, index, build, display, peers, base / f"data-{index:02d}", base, args.idle, n == 0)
                log(f"{kind} {index}: exit 0 ({time.monotonic() - started:.1f} s)")
            except Exception as error:
                failures.append(f"{kind} {index}: {error}")
                log(f"{kind} {index}: FAILED: {error}")
                traceback.print_exc()
    finally:
        if peers:
            peers.close()
        display.close()
    for failure in failures:
        print("FAILED", failure)
    return 1 if failures else 0


def run_groups(args):
    children = []
    for group in range(args.groups):
        command = [sys.executable, __file__, args.build, args.journey, "--runs", str(args.runs),
                   "--groups", str(args.groups), "--idle", str(args.idle), "--group", str(group)]
        children.append(subprocess.Popen(command))
    codes = [child.wait() for child in children]
    log(f"{args.journey}: {args.runs} runs in {args.groups} groups, group exit codes {codes}")
    return 0 if all(c == 0 for c in codes) else 1


# ---- the call journey

ALICE_TONE, BOB_TONE = 700, 1100
# Each window's size; the screen is a little taller, so that a window that grows shows it.
WINDOW_SIZE = (1280, 720)
# The ring's own pause (1.0 s) and a margin for the restart of the loop.
RING_SILENCE_AT_MOST = 1.5


class Side:
    def __init__(self, name, program, app):
        self.name, self.program, self.app = name, program, app


def hears(pulse, client, frequency, seconds=1.5):
    samples = pulse.record(client, seconds)
    return tone_share(samples[len(samples) // 4:], frequency), rms(samples)


def wait_hears(pulse, client, frequency, what, timeout=15.0):
    end = time.monotonic() + timeout
    share, level = 0.0, 0.0
    while time.monotonic() < end:
        share, level = hears(pulse, client, frequency)
        if share > 0.5:
            return share
    raise Failed(f"{what}: {client} does not hear {frequency} Hz (share {share:.2f}, RMS {level:.3f})")


def wait_silent(pulse, client, what, timeout=10.0):
    end = time.monotonic() + timeout
    level = 1.0
    while time.monotonic() < end:
        level = rms(pulse.record(client, 1.0)[4800:])
        if level < 0.003:
            return level
    raise Failed(f"{what}: {client}'s speaker is not silent (RMS {level:.3f})")


def media_backends(pid):
    """The Qt multimedia backends the process has mapped."""
    maps = Path(f"/proc/{pid}/maps").read_text()
    return sorted({word.rsplit("/", 1)[-1] for word in maps.split() if word.endswith("mediaplugin.so")})


def call_card(side):
    return ui.wait_for(side.app, role="push button",
                       name=lambda n: n.startswith("Исходящий") or n.startswith("Входящий"), timeout=15)


def in_call(side):
    return ui.wait_for(side.app, role="push button", name="Завершить активный вызов", pred=ui.enabled, timeout=20)


def dial(side, number):
    ui.set_text(ui.wait_for(side.app, role="text", name="Введите номер"), number)
    ui.press(side.app, "Позвонить")


def call_from_contacts(side, full_name):
    """Finds `full_name` among the contacts and calls him from his row, as a double click does."""
    ui.press(side.app, "Контакты")
    # The departments start folded: the search opens the one that holds the name.
    ui.set_text(ui.wait_for(side.app, role="text", name="Имя, номер или подразделение"), full_name)
    # A row reads "name, number".
    row = ui.wait_for(side.app, role="list item", name=lambda n: n.startswith(full_name + ", "), timeout=10)
    log(f"{side.name}'s contacts show {row.get_name()!r} ({ui.description(row)})")
    ui.do_action(row, "Press")
    return row


def send_dtmf(side, tones):
    ui.press(side.app, "Тональный набор (DTMF)")
    sequence = ui.wait_for(side.app, name="Набранная DTMF-последовательность", timeout=10)
    keypad = sequence
    for _ in range(6):  # up from the display to the keypad that holds the keys too
        keypad = keypad.get_parent()
        if ui.find_all(keypad, role="push button", name="#"):
            break
    for tone in tones:
        ui.do_action(ui.wait_for(keypad, role="push button", name=tone), "Press")
        time.sleep(0.3)
    return keypad


class TwoClients:
    """alice and bob side by side on one display, each with a PulseAudio of their own whose
    microphone carries a tone, signed in and registered. `shot` keeps a numbered screenshot;
    `soft` records a failure and lets the journey go on."""

    def __init__(self, build, name, hotkeys_off=()):
        self.build = Path(build)
        self.hotkeys_off = hotkeys_off
        self.base = self.build / "journeys" / name
        shutil.rmtree(self.base, ignore_errors=True)
        self.base.mkdir(parents=True)
        self.step = 0
        self.soft_failures = []
        self.pulse = self.peers = None
        self.sides = {}
        self.display = Display(self.base / "x", screen="2640x760x24")

    def start(self):
        self.pulse = Pulse(self.base / "pulse", ["alice", "bob"])
        self.pulse.play_tone("alice", ALICE_TONE)
        self.pulse.play_tone("bob", BOB_TONE)
        self.peers = Peers(self.build, self.build / "runner/vexo",
                           [self.base / "data-alice", self.base / "data-bob"], self.base / "peers")
        for name in self.hotkeys_off:
            switch_hotkeys_off(self.base / f"data-{name}")
        for name, geometry in (("alice", "%dx%d+10+10" % WINDOW_SIZE), ("bob", "%dx%d+1350+10" % WINDOW_SIZE)):
            program = Program(self.build / "runner/vexo", self.base / f"data-{name}", self.display, self.base, name,
                              extra_env=self.pulse.client_env(name), geometry=geometry)
            self.sides[name] = Side(name, program, ui.app_named(pid=program.pid, timeout=60))
        for side in self.sides.values():
            ui.sign_in(side.app, side.name, self.peers.password(side.name), timeout=60)
        for side in self.sides.values():
            wait_registered(side.app, self.peers, side.name)
        log("both signed in and registered")
        self.shot("signed-in")
        for side in self.sides.values():
            self.keeps_its_size(side, "signed in")
        return self.sides["alice"], self.sides["bob"]

    def keeps_its_size(self, side, when):
        """A soft check: the window is as large as it was started, neither grown nor shrunk."""
        size = window_size_of(side.program.pid, self.display.env["DISPLAY"])
        self.soft(size == WINDOW_SIZE,
                  f"{side.name}'s window is {size[0]} x {size[1]} {when}, not %d x %d" % WINDOW_SIZE)

    def shot(self, name):
        self.step += 1
        self.display.screenshot(self.base / f"{self.step:02d}-{name}.png")

    def soft(self, condition, message):
        if not condition:
            self.soft_failures.append(message)
            log(f"FAILED (the journey goes on): {message}")

    def close(self):
        for side in self.sides.values():
            side.program.close()
        if self.peers:
            self.peers.close()
        if self.pulse:
            self.pulse.close()
        self.display.close()


def switch_hotkeys_off(data):
    """Both programs of a journey share one X server, where only one client can grab a key: a
    hotkey file with the hotkeys off, beside the settings file the peers wrote, leaves the grab to
    the other program."""
    settings = sorted(Path(data).rglob("client_settings.json"))
    check(settings, f"no settings file under {data}")
    hotkeys = json.loads(HOTKEYS_OFF)
    (settings[0].parent / "client_hotkeys.json").write_text(json.dumps(hotkeys, indent=2) + "\n")


def run_two(args, name, journey, hotkeys_off=()):
    stage = TwoClients(args.build, name, hotkeys_off)
    try:
        alice, bob = stage.start()
        journey(stage, alice, bob)
        for side in stage.sides.values():
            if side.program.alive():
                code = side.program.terminate()
                check(code == 0, f"{side.name}'s program ended with {code}")
    except Exception:
        traceback.print_exc()
        try:
            stage.shot("failed")
        except Exception:
            pass
        return 1
    finally:
        stage.close()
    for failure in stage.soft_failures:
        print("FAILED", failure)
    return 1 if stage.soft_failures else 0


def call_journey(stage, alice, bob):
    pulse, peers, shot, soft = stage.pulse, stage.peers, stage.shot, stage.soft
    # alice calls bob from her contacts
    row = call_from_contacts(alice, "Борис Петров")
    check(row.get_name() == "Борис Петров, bob", f"bob's row reads {row.get_name()!r}")
    ringing = time.monotonic()
    shot("alice-contacts")
    ui.wait_for(bob.app, role="push button", name="Ответить", timeout=20)
    log(f"bob's incoming overlay shows ({time.monotonic() - ringing:.1f} s after the double click)")
    shot("bob-rings")
    log("bob's streams while ringing: " + "; ".join(
        line.strip() for line in pulse.streams("bob").splitlines()
        if line.strip().startswith(("Sink:", "media.name", "application.name"))))
    # The ringtone loops for as long as it rings. The ring itself is two bursts and a pause of
    # 1.0 s, so a second of the recording may fall into its pause; what must not happen is a
    # silence longer than that pause and the restart between two rounds.
    ring = pulse.record("bob", 10.0)
    levels = [rms(second) for second in seconds_of(ring)]
    silences = silent_stretches(ring)
    log("bob's speaker while ringing, RMS per second: " + " ".join(f"{level:.3f}" for level in levels)
        + "; silent stretches (s): " + " ".join(f"{length:.2f}" for length in silences))
    soft(len(levels) >= 9 and max(silences, default=0.0) <= RING_SILENCE_AT_MOST,
         f"the ringtone falls silent for more than {RING_SILENCE_AT_MOST} s in the first ten of ringing: "
         + " ".join(f"{length:.2f}" for length in silences))
    shot("bob-still-ringing")
    # The ring was the first sound bob's program played: it loaded the backend the program plays
    # through when the user names none, Qt's FFmpeg one, and no other.
    backends = media_backends(bob.program.pid)
    check(backends == ["libffmpegmediaplugin.so"], f"bob's program plays through {backends}, not FFmpeg alone")
    ui.press(bob.app, "Ответить")
    for side in (alice, bob):
        in_call(side)
    shot("connected")
    for side in (alice, bob):
        stage.keeps_its_size(side, "in a call")
    log("bob hears alice: share %.2f" % wait_hears(pulse, "bob", ALICE_TONE, "after the answer"))
    log("alice hears bob: share %.2f" % wait_hears(pulse, "alice", BOB_TONE, "after the answer"))

    # hold and resume
    ui.do_action(call_card(alice), "Press")
    wait_silent(pulse, "bob", "while held")
    wait_silent(pulse, "alice", "while held")
    shot("held")
    log("silence both ways while held")
    ui.do_action(call_card(alice), "Press")
    wait_hears(pulse, "bob", ALICE_TONE, "after the resume")
    wait_hears(pulse, "alice", BOB_TONE, "after the resume")
    shot("resumed")
    log("sound both ways after the resume")

    # DTMF as INFO requests through the registrar
    before = peers.relayed("INFO")
    keypad = send_dtmf(alice, ["1", "2", "#"])
    shot("dtmf")
    ui.wait_until(lambda: peers.relayed("INFO") >= before + 3, "three INFO requests at Kamailio", 10)
    log(f"Kamailio relayed {peers.relayed('INFO') - before} INFO requests")
    ui.do_action(ui.wait_for(keypad, role="push button", name="Закрыть"), "Press")

    # bob hangs up; alice's post-processing shows and ends
    ui.press(bob.app, "Завершить активный вызов")
    ui.wait_for(alice.app, name=lambda n: n.startswith("Обработка"), timeout=15)
    shot("alice-post-processing")
    ui.wait_for(alice.app, role="label", name="Нет активных вызовов", timeout=40)
    ui.wait_for(bob.app, role="label", name="Нет активных вызовов", timeout=40)
    shot("after-the-first-call")
    log("alice's post-processing ended")

    # then bob calls alice
    dial(bob, "alice")
    ui.press(alice.app, "Ответить", timeout=20)
    for side in (alice, bob):
        in_call(side)
    wait_hears(pulse, "alice", BOB_TONE, "the second call")
    wait_hears(pulse, "bob", ALICE_TONE, "the second call")
    shot("second-call")
    ui.press(alice.app, "Завершить активный вызов")
    for side in (alice, bob):
        ui.wait_for(side.app, role="label", name="Нет активных вызовов", timeout=40)
    shot("after-the-second-call")
    log("bob called alice; the call ended")


# The question that closing the window during a live call asks, and its two answers.
CLOSE_KEEP, CLOSE_END = "Остаться", "Закрыть"


def answer_close(side, display, answer):
    """Asks `side`'s window to close, as a window manager's close button does, waits for the
    question about the live call and answers it with the button named `answer`."""
    close_window_of(side.program.pid, display.env["DISPLAY"])
    question = ui.wait_for(side.app, role="push button", name=answer, pred=ui.enabled, timeout=15)
    return question


def close_journey(stage, alice, bob):
    """A window closed during a live call: the program asks first; "no" keeps the call, "yes" ends
    the call and the program."""
    pulse = stage.pulse
    dial(alice, "bob")
    ui.press(bob.app, "Ответить", timeout=20)
    for side in (alice, bob):
        in_call(side)
    wait_hears(pulse, "bob", ALICE_TONE, "after the answer")
    wait_hears(pulse, "alice", BOB_TONE, "after the answer")
    stage.shot("in-call")

    keep = answer_close(alice, stage.display, CLOSE_KEEP)
    stage.shot("asked-to-close")
    ui.do_action(keep, "Press")
    ui.wait_gone(alice.app, role="push button", name=CLOSE_KEEP, timeout=10)
    check(alice.program.alive(), f"alice's program ended with {alice.program.process.returncode} after 'no'")
    for side in (alice, bob):
        in_call(side)
    wait_hears(pulse, "bob", ALICE_TONE, "after keeping the call")
    wait_hears(pulse, "alice", BOB_TONE, "after keeping the call")
    stage.shot("call-kept")
    log("alice said no: the call goes on, both hear each other")

    end = answer_close(alice, stage.display, CLOSE_END)
    stage.shot("asked-again")
    ui.do_action(end, "Press")
    code = alice.program.wait(30)
    check(code == 0, f"alice's program ended with {code} after 'yes'")
    ui.wait_gone(bob.app, role="push button", name="Завершить активный вызов", timeout=15)
    stage.shot("bob-after-alice-left")
    ui.wait_for(bob.app, role="label", name="Нет активных вызовов", timeout=40)
    log("alice said yes: her program ended with 0, bob's side ended the call")


# ---- the global hotkey: keypad plus answers a call while another program has the focus

HOTKEYS_OFF = """{
  "schema_version": 1, "enabled": false, "cooldown_ms": 400,
  "platforms": {
    "windows": {
      "enabled": true, "capture": {"global": true, "focused": true}, "activation_gate": "scroll_lock",
      "bindings": [
        {"action": "primary_call_control", "key": "numpad_add", "modifiers": [], "enabled": true},
        {"action": "toggle_selected_hold", "key": "numpad_subtract", "modifiers": [], "enabled": true}]},
    "macos_debug": {
      "enabled": true, "debug_only": true, "capture": {"global": true, "focused": true}, "activation_gate": "none",
      "bindings": [
        {"action": "primary_call_control", "key": "equal", "modifiers": ["command", "shift"], "enabled": true},
        {"action": "toggle_selected_hold", "key": "minus", "modifiers": ["command"], "enabled": true}]}}}"""


def x_tool(display, *arguments):
    env = dict(os.environ, DISPLAY=display.env["DISPLAY"])
    return subprocess.run(list(arguments), env=env, capture_output=True, text=True, check=True).stdout


def focus_window_of(display, pid):
    windows = x_tool(display, "xdotool", "search", "--all", "--pid", str(pid), "--name", "^Kordel Call Center$").split()
    check(windows, f"no window of pid {pid}")
    x_tool(display, "xdotool", "windowfocus", "--sync", windows[0])


def hotkey_journey(stage, alice, bob):
    # The hotkey file's defaults: keypad plus controls the call while the Scroll Lock light is on.
    x_tool(stage.display, "xset", "led", "named", "Scroll Lock")
    dial(bob, "alice")
    ui.wait_for(alice.app, role="push button", name="Ответить", timeout=20)
    stage.shot("alice-rings")
    # bob's window has the focus, so only a system-wide key reaches alice.
    focus_window_of(stage.display, bob.program.pid)
    x_tool(stage.display, "xdotool", "key", "KP_Add")
    for side in (alice, bob):
        in_call(side)
    stage.shot("answered-by-the-key")
    log("keypad plus answered alice's call from bob's window")
    # Once more: it ends the call.
    x_tool(stage.display, "xdotool", "key", "KP_Add")
    for side in (alice, bob):
        ui.wait_for(side.app, role="label", name="Нет активных вызовов", timeout=40)
    stage.shot("ended-by-the-key")
    log("keypad plus ended the call")
    x_tool(stage.display, "xset", "-led", "named", "Scroll Lock")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("journey", choices=["signin", "sigterm", "call", "close", "hotkey"])
    parser.add_argument("--runs", type=int, default=int(os.environ.get("JOURNEY_RUNS", "20")))
    parser.add_argument("--groups", type=int, default=int(os.environ.get("JOURNEY_GROUPS", "4")))
    parser.add_argument("--idle", type=float, default=float(os.environ.get("JOURNEY_IDLE_SECONDS", "30")))
    parser.add_argument("--group", type=int, default=None)
    args = parser.parse_args()
    args.build = str(Path(args.build).resolve())
    if args.journey == "call":
        return run_two(args, "call", call_journey)
    if args.journey == "close":
        return run_two(args, "close", close_journey)
    if args.journey == "hotkey":
        return run_two(args, "hotkey", hotkey_journey, hotkeys_off=("bob",))
    if args.group is not None:
        return run_group(args)
    return run_groups(args)


if __name__ == "__main__":
    sys.exit(main())
