#!/usr/bin/python3
"""Journeys: the shipped program (build/runner/vexo with its shared libraries and the audio plugin)
driven from outside over the accessibility bus, against the local peers, on X11 under Xvfb, with a
private PulseAudio and Qt's default sound backend.

    journeys.py BUILD signin   [--runs 20] [--groups 4] [--idle 30]   # sign in, idle, sign out, in, close
    journeys.py BUILD sigterm  [--runs 20] [--groups 4]               # sign in, SIGTERM
    journeys.py BUILD call                                            # alice and bob call each other

Each group runs its share of the runs one after another on a display, buses and peers of its own;
the groups run side by side. JOURNEY_IDLE_SECONDS, JOURNEY_RUNS and JOURNEY_GROUPS override the
defaults. Screenshots and logs go to BUILD/journeys/<journey>/.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import traceback
from pathlib import Path

import atspi_lib as ui
from fixtures import Display, Peers, Program, Pulse, log, rms, seconds_of, tone_share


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


def call_card(side):
    return ui.wait_for(side.app, role="push button",
                       name=lambda n: n.startswith("Исходящий") or n.startswith("Входящий"), timeout=15)


def in_call(side):
    return ui.wait_for(side.app, role="push button", name="Завершить активный вызов", pred=ui.enabled, timeout=20)


def dial(side, number):
    ui.set_text(ui.wait_for(side.app, role="text", name="Введите номер"), number)
    ui.press(side.app, "Позвонить")


def call_from_contacts(side, full_name):
    ui.press(side.app, "Контакты")
    # The departments start folded: the search opens the one that holds the name.
    ui.set_text(ui.wait_for(side.app, role="text", name="Имя, номер или подразделение"), full_name)
    row = ui.wait_for(side.app, name=lambda n: full_name in n and n != full_name or n == full_name,
                      pred=lambda n: n.get_role_name() != "text", timeout=10)
    r = row.get_extents(ui.Atspi.CoordType.SCREEN)
    ui.Atspi.generate_mouse_event(r.x + r.width // 2, r.y + r.height // 2, "b1d")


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


def run_call(args):
    build = Path(args.build)
    base = build / "journeys" / "call"
    shutil.rmtree(base, ignore_errors=True)
    base.mkdir(parents=True)
    step = [0]
    soft_failures = []

    def shot(name):
        step[0] += 1
        display.screenshot(base / f"{step[0]:02d}-{name}.png")

    def soft(condition, message):
        if not condition:
            soft_failures.append(message)
            log(f"FAILED (the journey goes on): {message}")

    display = Display(base / "x", screen="2640x760x24")
    pulse = peers = None
    sides = {}
    try:
        pulse = Pulse(base / "pulse", ["alice", "bob"])
        pulse.play_tone("alice", ALICE_TONE)
        pulse.play_tone("bob", BOB_TONE)
        peers = Peers(build, build / "runner/vexo", [base / "data-alice", base / "data-bob"], base / "peers")
        for name, geometry in (("alice", "1280x720+10+10"), ("bob", "1280x720+1350+10")):
            program = Program(build / "runner/vexo", base / f"data-{name}", display, base, name,
                              extra_env=pulse.client_env(name), geometry=geometry)
            sides[name] = Side(name, program, ui.app_named(pid=program.pid, timeout=60))
        alice, bob = sides["alice"], sides["bob"]
        for side in (alice, bob):
            ui.sign_in(side.app, side.name, peers.password(side.name), timeout=60)
        for side in (alice, bob):
            wait_registered(side.app, peers, side.name)
        log("both signed in and registered")
        shot("signed-in")

        # alice calls bob from her contacts
        try:
            call_from_contacts(alice, "Борис Петров")
        except TimeoutError as error:
            soft(False, f"alice cannot call bob from her contacts ({error}); she dials him")
            dial(alice, "bob")
        ringing = time.monotonic()
        shot("alice-contacts")
        ui.wait_for(bob.app, role="push button", name="Ответить", timeout=20)
        log(f"bob's incoming overlay shows ({time.monotonic() - ringing:.1f} s after the double click)")
        shot("bob-rings")
        # The ringtone loops: something sounds in every second of the first ten of ringing.
        levels = [rms(second) for second in seconds_of(pulse.record("bob", 10.0))]
        log("bob's speaker while ringing, RMS per second: " + " ".join(f"{level:.3f}" for level in levels))
        soft(len(levels) >= 9 and all(level > 0.005 for level in levels),
             "the ringtone is not heard in every second of the first ten of ringing: "
             + " ".join(f"{level:.3f}" for level in levels))
        shot("bob-still-ringing")
        ui.press(bob.app, "Ответить")
        for side in (alice, bob):
            in_call(side)
        shot("connected")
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
        for side in (alice, bob):
            code = side.program.terminate()
            check(code == 0, f"{side.name}'s program ended with {code}")
    except Exception:
        traceback.print_exc()
        try:
            shot("failed")
        except Exception:
            pass
        return 1
    finally:
        for side in sides.values():
            side.program.close()
        if peers:
            peers.close()
        if pulse:
            pulse.close()
        display.close()
    for failure in soft_failures:
        print("FAILED", failure)
    return 1 if soft_failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("journey", choices=["signin", "sigterm", "call"])
    parser.add_argument("--runs", type=int, default=int(os.environ.get("JOURNEY_RUNS", "20")))
    parser.add_argument("--groups", type=int, default=int(os.environ.get("JOURNEY_GROUPS", "4")))
    parser.add_argument("--idle", type=float, default=float(os.environ.get("JOURNEY_IDLE_SECONDS", "30")))
    parser.add_argument("--group", type=int, default=None)
    args = parser.parse_args()
    args.build = str(Path(args.build).resolve())
    if args.journey == "call":
        return run_call(args)
    if args.group is not None:
        return run_group(args)
    return run_groups(args)


if __name__ == "__main__":
    sys.exit(main())
