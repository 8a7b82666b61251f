#!/usr/bin/env bash
# Makes the five default call sounds (MP3, mono, 48 kHz) that the application ships as assets:
#   incoming_call   the ring: two warbling bursts, then a pause; it is played in a loop
#   call_answered   two rising notes
#   call_end        the same notes falling
#   call_failed     three short low beeps
#   message         a high two-note chime
# Needs sox with its MP3 format (scripts/install-deps.sh). The outputs are committed; run it again only
# to change a sound. The same sox gives the same bytes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/packages/vexo_calling_integration/assets/sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

rate=(-r 48000 -c 1 -b 16)

# A note: frequency, length in seconds, silence after it.
note() { echo "synth $2 sine $1 vol 0.5 fade h 0.01 $2 0.03 pad 0 $3"; }
burst() { echo "synth 0.4 sine 460 sine amod 20 vol 0.9 fade h 0.02 0.4 0.05 pad 0 $1"; }

sox -n "${rate[@]}" "$work/incoming_call.wav" $(burst 0.2) : $(burst 1.0)
sox -n "${rate[@]}" "$work/call_answered.wav" $(note 660 0.12 0) : $(note 880 0.18 0.1)
sox -n "${rate[@]}" "$work/call_end.wav" $(note 880 0.12 0) : $(note 660 0.18 0.1)
sox -n "${rate[@]}" "$work/call_failed.wav" $(note 480 0.15 0.1) : $(note 480 0.15 0.1) : $(note 480 0.15 0.1)
sox -n "${rate[@]}" "$work/message.wav" $(note 1320 0.08 0.05) : $(note 1760 0.15 0.1)

for sound in incoming_call call_answered call_end call_failed message; do
  # No comment tag, so that the file holds only the audio frames.
  sox "$work/$sound.wav" --comment "" -C 64 "$out/$sound.mp3"
done
ls -l "$out"
