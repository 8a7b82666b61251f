#!/usr/bin/env bash
# Writes the call recordings the test server serves: the same 2 s tone of 440 Hz as WAV, MP3 and
# OGG Vorbis, mono at 8 kHz and a low rate so that each stays a few kilobytes.
#   testing/connect-server/make-recordings.sh        (needs sox with its MP3 and Vorbis formats)
set -euo pipefail
cd "$(dirname "$0")/recordings"
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer tone.wav synth 2 sine 440 vol 0.5
sox -n -r 8000 -c 1 -C 8 tone.mp3 synth 2 sine 440 vol 0.5
sox -n -r 8000 -c 1 -C -1 tone.ogg synth 2 sine 440 vol 0.5
ls -l tone.wav tone.mp3 tone.ogg
