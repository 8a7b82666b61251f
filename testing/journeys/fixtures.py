"""What a journey runs beside the program: a display with its buses, the local peers, a private
PulseAudio with a microphone and a speaker per client, and the program itself. Every process is
started here and stopped here, by its pid."""

import array
import ctypes
import hashlib
import json
import math
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def stop_process(process, timeout=15.0):
    if process is None or process.poll() is not None:
        return process.returncode if process else None
    process.terminate()
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


class Display:
    """An X server, a session bus and an accessibility bus of their own (up.sh and down.sh)."""

    def __init__(self, folder, screen="1600x1000x24"):
        self.folder = Path(folder)
        subprocess.run([str(HERE / "up.sh"), str(self.folder)], check=True, env=dict(os.environ, SCREEN=screen))
        self.env = {"DISPLAY": ":" + (self.folder / "display").read_text().split()[0],
                    "DBUS_SESSION_BUS_ADDRESS": (self.folder / "bus").read_text().splitlines()[0]}
        # The driver talks to this bus: the Atspi library reads the variables when it first connects.
        os.environ.update(self.env)

    def screenshot(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", str(path)], env=dict(os.environ, **self.env), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def close(self):
        subprocess.run([str(HERE / "down.sh"), str(self.folder)], check=False)


class Peers:
    """vexo_local_peers: Kamailio and the demo call centre, with a settings file in each data folder."""

    def __init__(self, build, program, data_folders, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        arguments = [str(Path(build) / "testing/local_peers/vexo_local_peers"), "--program", str(program)]
        for data in data_folders:
            Path(data).mkdir(parents=True, exist_ok=True)
            arguments += ["--data", str(data)]
        self.out = open(self.folder / "peers.out", "w+")
        self.err = open(self.folder / "peers.log", "w")
        self.process = subprocess.Popen(arguments, stdout=self.out, stderr=self.err)
        end = time.monotonic() + 90
        while True:
            self.out.seek(0)
            line = self.out.readline()
            if line.endswith("\n"):
                break
            if self.process.poll() is not None or time.monotonic() > end:
                raise RuntimeError("the local peers did not start: " + (self.folder / "peers.log").read_text()[-2000:])
            time.sleep(0.1)
        self.ready = json.loads(line)
        self.passwords = {a["login"]: a["password"] for a in self.ready["accounts"]}

    def password(self, login):
        return self.passwords[login]

    def kamailio_log(self):
        try:
            return Path(self.ready["sipLog"]).read_text(errors="replace")
        except OSError:
            return ""

    def relayed(self, method):
        """How many requests of `method` the registrar has seen."""
        return len(re.findall(rf"REQ {method} from", self.kamailio_log()))

    def bindings(self, user):
        """The Contact of `user`'s bindings, from a query REGISTER (one without Contact) over UDP."""
        host, port = self.ready["sipUdp"].split(":")
        return query_register(host, int(port), user, self.password(user))

    def close(self):
        stop_process(self.process, 30)
        self.out.close()
        self.err.close()


def query_register(host, port, user, password, timeout=5.0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(timeout)
    local = sock.getsockname()
    call_id = f"{random.getrandbits(64):x}@journey"
    tag = f"{random.getrandbits(32):x}"

    def request(cseq, authorization=""):
        lines = [f"REGISTER sip:{host} SIP/2.0",
                 f"Via: SIP/2.0/UDP {local[0]}:{local[1]};rport;branch=z9hG4bK{random.getrandbits(48):x}",
                 "Max-Forwards: 70", f"From: <sip:{user}@{host}>;tag={tag}", f"To: <sip:{user}@{host}>",
                 f"Call-ID: {call_id}", f"CSeq: {cseq} REGISTER"]
        if authorization:
            lines.append(authorization)
        lines += ["Content-Length: 0", "", ""]
        sock.sendto("\r\n".join(lines).encode(), (host, port))
        while True:
            reply = sock.recv(65535).decode(errors="replace")
            status = int(reply.split(" ", 2)[1])
            if status >= 200:
                return status, reply

    try:
        status, reply = request(1)
        if status == 401:
            challenge = re.search(r"^WWW-Authenticate:\s*Digest\s+(.*)$", reply, re.M | re.I).group(1)
            fields = dict(re.findall(r'(\w+)="?([^",]*)"?', challenge))
            realm, nonce = fields["realm"], fields["nonce"]
            uri = f"sip:{host}"
            ha1 = hashlib.md5(f"{user}:{realm}:{password}".encode()).hexdigest()
            ha2 = hashlib.md5(f"REGISTER:{uri}".encode()).hexdigest()
            authorization = f'Authorization: Digest username="{user}", realm="{realm}", nonce="{nonce}", uri="{uri}"'
            if "auth" in fields.get("qop", ""):
                cnonce, nc = f"{random.getrandbits(32):x}", "00000001"
                response = hashlib.md5(f"{ha1}:{nonce}:{nc}:{cnonce}:auth:{ha2}".encode()).hexdigest()
                authorization += f', qop=auth, nc={nc}, cnonce="{cnonce}"'
            else:
                response = hashlib.md5(f"{ha1}:{nonce}:{ha2}".encode()).hexdigest()
            authorization += f', response="{response}", algorithm=MD5'
            status, reply = request(2, authorization)
        if status != 200:
            raise RuntimeError(f"the query REGISTER for {user} was answered {status}")
        return [m.strip() for m in re.findall(r"^(?:Contact|m):\s*(.*)$", reply, re.M | re.I)]
    finally:
        sock.close()


class Pulse:
    """A private PulseAudio per client, as each user has a machine of their own: a microphone sink
    (a tone plays into it), the source over its monitor (the client's microphone, the default
    source) and a speaker sink (the default sink), whose monitor is recorded. What the program
    plays to the default device (Qt's sound backends name the server's default sink) and what it
    plays to PULSE_SINK then end up on the same speaker."""

    RATE = 48000

    def __init__(self, folder, clients):
        self.folder = Path(folder)
        self.children = []
        self.daemons = {}
        self.envs = {}
        for client in clients:
            self._start(client)
        for client in clients:
            # A silent stream keeps each speaker running, so that its monitor records continuously.
            self.children.append(self._pacat(client, ["--playback", f"--device={client}_speaker", "/dev/zero"]))

    def _start(self, client):
        folder = self.folder / client
        for sub in ("home", "runtime", "config"):
            (folder / sub).mkdir(parents=True, exist_ok=True)
        os.chmod(folder / "runtime", 0o700)
        socket_path = folder / "native"
        script = [f"load-module module-null-sink sink_name={client}_mic rate={self.RATE} channels=1",
                  f"load-module module-remap-source master={client}_mic.monitor source_name={client}_in "
                  f"source_properties=device.description={client}_microphone",
                  f"load-module module-null-sink sink_name={client}_speaker rate={self.RATE} channels=1",
                  f"set-default-sink {client}_speaker",
                  f"set-default-source {client}_in",
                  f"load-module module-native-protocol-unix auth-anonymous=1 socket={socket_path}"]
        (folder / "server.pa").write_text("\n".join(script) + "\n")
        (folder / "client.conf").write_text("autospawn = no\n")
        self.envs[client] = {"PULSE_SERVER": f"unix:{socket_path}", "PULSE_CLIENTCONFIG": str(folder / "client.conf"),
                             "PULSE_COOKIE": str(folder / "cookie")}
        daemon_env = dict(os.environ, HOME=str(folder / "home"), XDG_RUNTIME_DIR=str(folder / "runtime"),
                          XDG_CONFIG_HOME=str(folder / "config"))
        # Off the session bus, where each daemon would claim the same name, and off the display,
        # through which one would start a bus of its own.
        for name in ("PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
            daemon_env.pop(name, None)
        self.daemons[client] = subprocess.Popen(
            ["pulseaudio", "-n", "-F", str(folder / "server.pa"), "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--log-target=stderr", "--disallow-exit"],
            env=daemon_env, stdout=subprocess.DEVNULL, stderr=open(folder / "pulseaudio.log", "w"))
        end = time.monotonic() + 15
        while subprocess.run(["pactl", "info"], env=self._env(client), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.daemons[client].poll() is not None or time.monotonic() > end:
                raise RuntimeError("PulseAudio did not start: " + (folder / "pulseaudio.log").read_text()[-2000:])
            time.sleep(0.1)

    def _env(self, client):
        env = dict(os.environ, **self.envs[client])
        env.pop("PULSE_SINK", None)
        env.pop("PULSE_SOURCE", None)
        return env

    def client_env(self, client):
        """What `client`'s program runs with: its own server, and its speaker and microphone named
        for whatever asks for no device."""
        return dict(self.envs[client], PULSE_SINK=f"{client}_speaker", PULSE_SOURCE=f"{client}_in")

    def streams(self, client):
        """`pactl list sink-inputs` of `client`'s server: what plays where, for the logs."""
        return subprocess.run(["pactl", "list", "sink-inputs"], env=self._env(client), capture_output=True,
                              text=True).stdout

    def _pacat(self, client, arguments, **kwargs):
        return subprocess.Popen(["pacat", "--raw", "--format=s16le", f"--rate={self.RATE}", "--channels=1",
                                 "--latency-msec=20"] + arguments, env=self._env(client),
                                stdout=kwargs.get("stdout", subprocess.DEVNULL), stderr=subprocess.DEVNULL,
                                stdin=kwargs.get("stdin"))

    def play_tone(self, client, frequency):
        """A steady sine into `client`'s microphone sink, until close()."""
        tone = subprocess.Popen(["sox", "-q", "-n", "-t", "raw", "-r", str(self.RATE), "-e", "signed", "-b", "16",
                                 "-c", "1", "-", "synth", "3600", "sine", str(frequency), "vol", "0.5"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        player = self._pacat(client, ["--playback", f"--device={client}_mic"], stdin=tone.stdout)
        tone.stdout.close()
        self.children += [tone, player]

    def record(self, client, seconds):
        """What `client` played in the next `seconds`, as mono samples."""
        path = self.folder / f"record-{client}-{time.monotonic_ns()}.raw"
        with open(path, "wb") as out:
            recorder = self._pacat(client, ["--record", f"--device={client}_speaker.monitor"], stdout=out)
            time.sleep(seconds)
            stop_process(recorder)
        samples = array.array("h")
        samples.frombytes(path.read_bytes()[: (path.stat().st_size // 2) * 2])
        path.unlink()
        return samples

    def close(self):
        for child in self.children:
            stop_process(child, 5)
        for daemon in self.daemons.values():
            stop_process(daemon, 10)


def rms(samples):
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768.0


def tone_share(samples, frequency, rate=Pulse.RATE):
    """The share of the samples' energy at `frequency` (Goertzel over the whole stretch)."""
    if len(samples) < 2:
        return 0.0
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    energy = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
        energy += x * x
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 0.0 if energy == 0 else min(1.0, 2 * power / (len(samples) * energy))


def seconds_of(samples, rate=Pulse.RATE):
    return [samples[i:i + rate] for i in range(0, len(samples) - rate + 1, rate)]


def silent_stretches(samples, level=0.005, block=0.05, rate=Pulse.RATE):
    """The lengths in seconds of the stretches whose 50 ms blocks all stay below `level` RMS, in
    order (a stretch at either end counts too)."""
    size = int(block * rate)
    stretches, run = [], 0
    for i in range(0, len(samples) - size + 1, size):
        if rms(samples[i:i + size]) < level:
            run += 1
        elif run:
            stretches.append(run * block)
            run = 0
    if run:
        stretches.append(run * block)
    return stretches


class Program:
    """A copy of build/runner/vexo with a data folder of its own, on the display's buses. Each copy has
    a runtime folder of its own too: the program allows one running instance per installation and
    user, marked there, and a journey's clients are two users of one installation."""

    def __init__(self, program, data, display, folder, name, extra_env=None, geometry=None):
        self.name = name
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        # Short, so that the instance's socket path fits a Unix address, and in memory where the
        # machine has /dev/shm, as a session's runtime folder is: the instance lock Qt writes there is
        # synced to its file system, which on a disk costs the start tens of milliseconds.
        self.runtime = tempfile.mkdtemp(prefix="vexo-run-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
        env = dict(os.environ, **display.env, XDG_DATA_HOME=str(data), XDG_RUNTIME_DIR=self.runtime,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_MEDIA_BACKEND", None)  # the backend the program ships with
        env.pop("QT_QPA_PLATFORM", None)
        env.update(extra_env or {})
        arguments = [str(program)] + (["-geometry", geometry] if geometry else [])
        self.output = open(self.folder / f"{name}.log", "w")
        self.started = time.monotonic()
        self.process = subprocess.Popen(arguments, env=env, stdout=self.output, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout=30.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise TimeoutError(f"{self.name} did not end within {timeout} s")

    def terminate(self, timeout=30.0):
        self.process.send_signal(signal.SIGTERM)
        return self.wait(timeout)

    def close_window(self, display, timeout=30.0):
        close_window_of(self.pid, display.env["DISPLAY"])
        return self.wait(timeout)

    def log_text(self):
        self.output.flush()
        return (self.folder / f"{self.name}.log").read_text(errors="replace")

    def close(self):
        if self.alive():
            self.process.kill()
            self.process.wait()
        self.output.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def window_size_of(pid, display_name):
    """The size of the program's top-level window, as the X server has it: (width, height)."""
    env = dict(os.environ, DISPLAY=display_name)
    windows = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^Kordel Call Center$"],
                             env=env, capture_output=True, text=True).stdout.split()
    if not windows:
        raise RuntimeError(f"no window of pid {pid}")
    shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", windows[0]], env=env, capture_output=True,
                           text=True).stdout
    values = dict(line.split("=", 1) for line in shape.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def close_window_of(pid, display_name):
    """Asks the program's top-level window to close, as a window manager's close button does: a
    WM_DELETE_WINDOW client message (there is no window manager on the test display)."""
    windows = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^Kordel Call Center$"],
                             env=dict(os.environ, DISPLAY=display_name), capture_output=True, text=True).stdout.split()
    if not windows:
        raise RuntimeError(f"no window of pid {pid}")
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = x11.XOpenDisplay(display_name.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        protocols = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        for window in windows:
            event = Event()
            event.message.type = 33  # ClientMessage
            event.message.window = int(window)
            event.message.message_type = protocols
            event.message.format = 32
            event.message.data[0] = delete
            event.message.data[1] = 0  # CurrentTime
            x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def work_folder(base, name):
    folder = Path(base) / name
    folder.mkdir(parents=True, exist_ok=True)
    return Path(tempfile.mkdtemp(prefix="run-", dir=folder))
