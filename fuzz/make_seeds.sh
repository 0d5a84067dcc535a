#!/bin/bash
# Makes the fuzz targets' seed folders from the picture corpus: every picture file up to
# 256 KiB for load_image, the files that open like PCX, HEIF or AVIF, WebP and JPEG XL for
# their decoders, the Exif blocks that JPEG, PNG and WebP files carry for the Exif reader,
# and for the canvases each picture up to 64 KiB followed by 64 bytes that choose the steps.
# Usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER (the output is made afresh).
set -euo pipefail
corpus=${1:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
out=${2:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
rm -rf "$out"
targets=(load_image pcx canvas heif webp jxl exif)
for target in "${targets[@]}"; do
    mkdir -p "$out/$target"
done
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
    start=$(head -c 12 "$file" | od -An -tx1 | tr -d ' \n')
    case $start in
    0a*) add_seed "$out/pcx" "$file" ;;
    ????????66747970*) add_seed "$out/heif" "$file" ;;               # "ftyp"
    52494646????????57454250) add_seed "$out/webp" "$file" ;;        # "RIFF" .... "WEBP"
    ff0a* | 0000000c4a584c200d0a870a) add_seed "$out/jxl" "$file" ;; # codestream, container
    esac
    if [ "$size" -le 65536 ]; then
        # The steps differ from seed to seed but not from run to run.
        printf "$(sha512sum "$file" | cut -c1-128 | sed 's/../\\x&/g')" >"$step_bytes"
        cat "$file" "$step_bytes" >"$out/canvas/seed"
        add_seed "$out/canvas" "$out/canvas/seed"
        rm "$out/canvas/seed"
    fi
done < <(find "$corpus" -type f -size -257k ! -name '*.txt' ! -name '*.md' ! -name '*.md5' \
    ! -name '*.tsv' -print0)

# The Exif blocks: a JPEG's first APP1 "Exif" segment, a PNG's eXIf chunk, a WebP's EXIF
# chunk, each as the toolkit hands it to the reader.
python3 - "$corpus" "$out/exif" <<'PYTHON'
import hashlib, pathlib, struct, sys

def blocks(data):
    if data[:3] == b"\xff\xd8\xff":
        pos = 2
        while pos + 4 <= len(data) and data[pos] == 0xFF and data[pos + 1] not in (0xD9, 0xDA):
            length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
            segment = data[pos + 4:pos + 2 + length]
            if data[pos + 1] == 0xE1 and segment.startswith(b"Exif\0\0"):
                yield segment
            pos += 2 + length
    elif data[:8] == b"\x89PNG\r\n\x1a\n" or data[:4] == b"RIFF":
        png = data[:4] != b"RIFF"
        pos = 8 if png else 12
        while pos + 8 <= len(data):
            if png:
                length, kind = struct.unpack(">I4s", data[pos:pos + 8])
                body, step = data[pos + 8:pos + 8 + length], 12 + length
            else:
                kind, length = struct.unpack("<4sI", data[pos:pos + 8])
                body, step = data[pos + 8:pos + 8 + length], 8 + length + (length & 1)
            if kind in (b"eXIf", b"EXIF"):
                yield body
            pos += step

for path in pathlib.Path(sys.argv[1]).rglob("*"):
    if path.is_file() and path.stat().st_size <= 4 << 20:
        for block in blocks(path.read_bytes()):
            if block:
                name = hashlib.sha1(block).hexdigest()
                (pathlib.Path(sys.argv[2]) / name).write_bytes(block)
PYTHON

for target in "${targets[@]}"; do
    echo "seeds for $target: $(find "$out/$target" -type f | wc -l)"
done
