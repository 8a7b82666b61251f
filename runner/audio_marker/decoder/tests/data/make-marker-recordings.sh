#!/usr/bin/env bash
# Makes the marker recordings the decoder's recording tests read, in the folder given:
#   tests/data/make-marker-recordings.sh build/runner/audio_marker/decoder/marker_recordings
# python3 works out the frame's bits with a CRC-8 of its own (polynomial 0x07, MSB first); sox makes
# every sample: the tone bursts, the gaps, the resampling, G.711 round trips, noise, gain, clipping.
# -R keeps sox's noise the same from run to run; -D leaves out dither.
set -euo pipefail
out=${1:?usage: make-marker-recordings.sh FOLDER}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox=(sox -R -D -q)

# The bits of marker_b (code '2') with payload tag 0x2A: A5 5A 32 2A crc, most significant bit first.
bits=$(/usr/bin/python3 - <<'PY'
def crc8(data):
    crc = 0
    for byte in data:
        for i in range(7, -1, -1):
            top = ((crc >> 7) ^ (byte >> i)) & 1
            crc = (crc << 1) & 0xFF
            if top:
                crc ^= 0x07
    return crc
frame = [0xA5, 0x5A, 0x32, 0x2A]
frame.append(crc8(frame[2:]))
print("".join(format(byte, "08b") for byte in frame))
PY
)

# One frame at 48 kHz: 40 bursts of 12 ms, 1000 Hz for a 0 and 2000 Hz for a 1, at half scale.
mono48=(-r 48000 -b 16 -c 1)
"${sox[@]}" -n "${mono48[@]}" "$work/bit0.wav" synth 0.012 sine 1000 vol 0.5
"${sox[@]}" -n "${mono48[@]}" "$work/bit1.wav" synth 0.012 sine 2000 vol 0.5
symbols=()
for ((i = 0; i < ${#bits}; i++)); do symbols+=("$work/bit${bits:i:1}.wav"); done
"${sox[@]}" "${symbols[@]}" "$work/frame.wav"
for gap in 0.3 0.4; do "${sox[@]}" -n "${mono48[@]}" "$work/gap$gap.wav" trim 0 "$gap"; done
# marker_b twice: 0.3 s, frame, 0.4 s, frame, 0.3 s (1.96 s).
"${sox[@]}" "$work/gap0.3.wav" "$work/frame.wav" "$work/gap0.4.wav" "$work/frame.wav" "$work/gap0.3.wav" \
  "$out/marker_b_48k.wav"

"${sox[@]}" "$out/marker_b_48k.wav" -r 44100 "$out/marker_b_44k.wav"
for law in a-law u-law; do
  "${sox[@]}" "$out/marker_b_48k.wav" -r 8000 -e "$law" -b 8 "$work/$law.wav"
  "${sox[@]}" "$work/$law.wav" -r 44100 -e signed-integer -b 16 "$out/marker_b_${law%-law}law_44k.wav"
done
# White noise at 20 dB below the bursts' RMS (0.5/sqrt 2): sox's white noise is uniform in -1..1,
# RMS 1/sqrt 3.
noise_volume=$(/usr/bin/python3 -c 'import math; print(round(0.5 / math.sqrt(2) / 10 * math.sqrt(3), 6))')
"${sox[@]}" -n "${mono48[@]}" "$work/noise.wav" synth "$(soxi -D "$out/marker_b_48k.wav")" whitenoise vol "$noise_volume"
"${sox[@]}" -m -v 1 "$out/marker_b_48k.wav" -v 1 "$work/noise.wav" "$out/marker_b_noise_20db.wav"
"${sox[@]}" "$out/marker_b_48k.wav" "$out/marker_b_quiet_20db.wav" gain -20
"${sox[@]}" "$out/marker_b_48k.wav" "$out/marker_b_clipped_10db.wav" gain 10 2>/dev/null

# tone_b (1950 Hz) in its rhythm twice at 44.1 kHz: on 120 ms, off 80, on 240, off 120, on 120,
# off 1120; 0.5 s between the two.
mono44=(-r 44100 -b 16 -c 1)
"${sox[@]}" -n "${mono44[@]}" "$work/on120.wav" synth 0.12 sine 1950 vol 0.3
"${sox[@]}" -n "${mono44[@]}" "$work/on240.wav" synth 0.24 sine 1950 vol 0.3
for gap in 0.08 0.12 0.2 0.5 1.12; do "${sox[@]}" -n "${mono44[@]}" "$work/off$gap.wav" trim 0 "$gap"; done
cadence=("$work/on120.wav" "$work/off0.08.wav" "$work/on240.wav" "$work/off0.12.wav" "$work/on120.wav"
         "$work/off1.12.wav")
"${sox[@]}" "$work/off0.2.wav" "${cadence[@]}" "$work/off0.5.wav" "${cadence[@]}" "$work/off0.2.wav" \
  "$out/tone_b_two_cadences_44k.wav"

"${sox[@]}" -n "${mono44[@]}" "$out/silence_44k.wav" trim 0 3
# Speech-like noise: pink noise in the voice band, its loudness swinging at a syllable rate.
"${sox[@]}" -n "${mono44[@]}" "$out/speech_like_44k.wav" synth 4 pinknoise sinc 300-3400 tremolo 4 90 gain -n -6
