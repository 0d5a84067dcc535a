#!/bin/bash
# Makes the fuzz targets' seed folders from the picture corpus: every picture file up to
# 256 KiB for load_image, the files that open like PCX for the PCX decoder, and for the
# canvases each picture up to 64 KiB followed by 64 bytes that choose the steps.
# Usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER (the output is made afresh).
set -euo pipefail
corpus=${1:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
out=${2:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
rm -rf "$out"
mkdir -p "$out/load_image" "$out/pcx" "$out/canvas"
if [ ! -d "$corpus" ]; then
    echo "make_seeds.sh: no corpus at $corpus; the targets start from nothing"
    exit 0
fi

# Seeds are named by their content, as libFuzzer names its own, so copies collapse.
add_seed()
{
    local folder=$1 file=$2
    cp "$file" "$folder/$(sha1sum "$file" | cut -c1-40)"
}

step_bytes=$(mktemp)
trap 'rm -f "$step_bytes"' EXIT
while IFS= read -r -d '' file; do
    size=$(stat -c %s "$file")
    add_seed "$out/load_image" "$file"
    if [ "$(head -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 0a ]; then
        add_seed "$out/pcx" "$file"
    fi
    if [ "$size" -le 65536 ]; then
        # The steps differ from seed to seed but not from run to run.
        printf "$(sha512sum "$file" | cut -c1-128 | sed 's/../\\x&/g')" >"$step_bytes"
        cat "$file" "$step_bytes" >"$out/canvas/seed"
        add_seed "$out/canvas" "$out/canvas/seed"
        rm "$out/canvas/seed"
    fi
done < <(find "$corpus" -type f -size -257k ! -name '*.txt' ! -name '*.md' ! -name '*.md5' \
    ! -name '*.tsv' -print0)

for target in load_image pcx canvas; do
    echo "seeds for $target: $(find "$out/$target" -type f | wc -l)"
done
