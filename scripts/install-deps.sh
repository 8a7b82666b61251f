#!/usr/bin/env bash
# Installs every system and npm package that building, running and testing need.
# Idempotent and quick when everything is present: apt is touched only when a package is missing.
set -euo pipefail

packages=(
  # build and tests
  cmake ninja-build g++ ccache python3
  mold  # links the large test programs of every Linux tree about ten times faster than ld.bfd
  lld  # the Debug tree's linker where mold is missing
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  clang-format  # scripts/format.sh; CI fails on a file that it would change
  tzdata  # the zone database: local-time tests read Europe/Berlin and Europe/Moscow
  # libraries
  qt6-base-dev
  fonts-dejavu-core  # the UI font that widget tests and the kit's goldens pin
  qt6-multimedia-dev  # call sounds: QMediaPlayer; its FFmpeg backend decodes MP3 and WAV with no more packages
  qt6-svg-dev  # the UI kit draws its icon glyphs from bundled SVGs through QtSvg
  libboost-dev libssl-dev openssl zlib1g-dev libbz2-dev
  nlohmann-json3-dev libnghttp2-dev
  libprotobuf-dev protobuf-compiler  # the server interface's messages, generated at build time
  # real SIP peers for the integration tests
  kamailio kamailio-websocket-modules kamailio-tls-modules sip-tester
  # a private PulseAudio with a null sink that the playback tests play into and record from (parec)
  pulseaudio pulseaudio-utils
  libpulse-dev  # the audio marker probe records the default output's monitor (Qt lists no monitors)
  # desktop toasts: a private D-Bus session bus, and dunst under Xvfb as a real notification server
  dbus-daemon dunst xvfb xauth
  # in-window hotkeys under Xvfb: xset sets the Scroll Lock indicator, xdotool types the keypad keys
  x11-xserver-utils xdotool libx11-dev
  # the operator hotkeys' grab thread: its own XCB connection, XKB for the Scroll Lock indicator
  libxcb1-dev libxcb-xkb-dev
  imagemagick  # the program's smoke test under Xvfb: import saves the screen it showed
  # the journeys drive the shipped program over the accessibility bus: the bus and its registry,
  # and the gir bindings that Debian's python3 reads them through
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  # the WebRTC engine core: webrtcbin with libnice ICE, DTLS-SRTP and Opus, over GLib/GStreamer
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice libnice-dev
  chromium  # a browser as the far end of the engine's interoperability tests
  sox libsox-fmt-mp3  # scripts/make-sounds.sh: the default call sounds; sox makes the tests' tones too
  nghttp2-client  # benchmark-only: h2load, measured beside our HTTP/2 client
  # benchmark-only: the reference SIP parser the codec is measured against, found through pkg-config
  libsofia-sip-ua-dev pkgconf
  ca-certificates  # benchmark-only: the system trust store that the wss registration figure parses
  # the Windows tree (build-windows/): the Qt-free parts cross-built with MinGW-w64 (the posix thread
  # model, for std::thread), their tests run under wine inside Xvfb
  g++-mingw-w64-x86-64-posix wine wine64
  # spreadsheet fixtures and the workbook readers' integration tests and benchmark: LibreOffice and
  # openpyxl (for /usr/bin/python3 only) write real workbooks, Info-ZIP makes the hostile packages
  libreoffice-calc-nogui python3-openpyxl libxml2-utils zip unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # Through env: sudo drops the caller's environment, and a package that asks (tzdata) would wait.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node for the Connect test server and the HTTP/2 test peers: connect-node and protoc-gen-es need
# Node 20 or later, which Debian 12 does not ship (its nodejs is 18), so Node is never installed
# from apt here; the machine brings its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: node and npm (Node 20 or later) are needed for the test peers under testing/; install them first" >&2
  exit 1
fi
node_major=$(node --version | sed -E 's/^v([0-9]+).*/\1/')
if [ "${node_major:-0}" -lt 20 ]; then
  echo "install-deps: Node $(node --version) is too old; the test peers under testing/ need Node 20 or later" >&2
  exit 1
fi

# npm test peers: each folder under testing/ with a package-lock.json is installed from its lock file.
root=$(cd "$(dirname "$0")/.." && pwd)
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules" ]; then
    echo "install-deps: npm ci in ${dir#"$root"/}"
    (cd "$dir" && npm ci --no-audit --no-fund --silent && touch node_modules)
  fi
done < <(find "$root/testing" -name package-lock.json -not -path '*/node_modules/*' 2>/dev/null)
