#!/bin/sh
# The demo's golden run (64 fixed frames) on the interpreter and on the compiled tier at
# one and at eight threads: the three captures must be the same file, byte for byte.
set -eu
program=$1
media=$2
out=$3
mkdir -p "$out"
cd "$media"
for run in interpreter:1 compiled:1 compiled:8; do
  tier=${run%%:*}
  threads=${run##*:}
  "$program" --backend=headless --fixed-step=0.016666666666666666 --immediate-vblank --frames=64 \
    --raster="$tier" --threads="$threads" --capture="$out/$tier-$threads.png" > /dev/null
done
cmp "$out/interpreter-1.png" "$out/compiled-1.png"
cmp "$out/interpreter-1.png" "$out/compiled-8.png"
