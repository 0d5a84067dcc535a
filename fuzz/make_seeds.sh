#!/bin/bash
# Makes the fuzz targets' seed folders from the picture corpus: every picture file up to
# 256 KiB for load_image, the files that open like PCX, HEIF or AVIF, WebP and JPEG XL for
# their decoders, the Exif blocks that JPEG, PNG and WebP files carry for the Exif reader,
# for the canvases each picture up to 64 KiB followed by 64 bytes that choose the steps, and
# for the colour step the ICC profiles that JPEG, PNG, WebP, HEIF, AVIF and BMP files carry
# and the .icc and .icm files, each with a few pixels in that target's layout.
# Usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER (the output is made afresh).
set -euo pipefail
corpus=${1:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
out=${2:?usage: make_seeds.sh CORPUS_FOLDER OUTPUT_FOLDER}
rm -rf "$out"
targets=(load_image pcx canvas heif webp jxl exif colour)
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

# The ICC profiles: a JPEG's APP2 "ICC_PROFILE" parts joined in their order, a PNG's iCCP
# chunk inflated, a WebP's ICCP chunk, a HEIF or AVIF colour box, a BMP's embedded profile,
# an .icc or .icm file. Each seed, laid out as fuzz/fuzz_colour.cpp reads it, takes the path
# that the profile's colour space calls for, BT.709's primaries with a gamma of 2.2 and H.273's
# code points for BT.709 (used when the fuzzer turns to them), and 4 x 4 pixels: black, white,
# red, green, blue, then levels that differ from profile to profile. Three seeds go without a
# profile, to the primaries and to the code points.
python3 - "$corpus" "$out/colour" <<'PYTHON'
import hashlib, pathlib, struct, sys, zlib

def profiles(path, data):
    if path.suffix.lower() in (".icc", ".icm"):
        yield data
    elif data[:2] == b"BM" and data[14:18] == struct.pack("<I", 124) and data[70:74] == b"DEBM" \
            and len(data) >= 134:
        start, size = struct.unpack("<II", data[126:134])
        yield data[14 + start:14 + start + size]
    elif data[4:8] == b"ftyp":
        # A HEIF or AVIF file's colour box that holds a profile.
        for kind in (b"colrprof", b"colrrICC"):
            pos = data.find(kind)
            while pos >= 4:
                size = struct.unpack(">I", data[pos - 4:pos])[0]
                yield data[pos + 8:pos - 4 + size]
                pos = data.find(kind, pos + 1)
    elif data[:3] == b"\xff\xd8\xff":
        parts, pos = {}, 2
        while pos + 4 <= len(data) and data[pos] == 0xFF and data[pos + 1] not in (0xD9, 0xDA):
            length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
            segment = data[pos + 4:pos + 2 + length]
            if data[pos + 1] == 0xE2 and segment.startswith(b"ICC_PROFILE\0"):
                parts.setdefault(segment[12:13], segment[14:])
            pos += 2 + length
        yield b"".join(parts[number] for number in sorted(parts))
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
            if kind == b"iCCP" and b"\0" in body:
                try:
                    yield zlib.decompressobj().decompress(body[body.index(b"\0") + 2:], 4 << 20)
                except zlib.error:
                    pass
            elif kind == b"ICCP":
                yield body
            pos += step

# Colours, grey levels or CMYK rows, by the colour space in the profile's header.
paths = {b"GRAY": 0x02, b"CMYK": 0x10}
numbers = struct.pack(">9f", 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.2)
numbers += bytes([0, 1, 1, 3])
fixed = bytes.fromhex("000000ff ffffffff 0000ffff 00ff00ff ff0000ff".replace(" ", ""))
for path in pathlib.Path(sys.argv[1]).rglob("*"):
    if path.is_file() and path.stat().st_size <= 4 << 20:
        for profile in profiles(path, path.read_bytes()):
            if profile and len(profile) <= 200 << 10:
                levels = hashlib.sha512(profile).digest()[:44]
                seed = bytes([paths.get(profile[16:20], 0)]) + len(profile).to_bytes(3, "big")
                seed += profile + numbers + fixed + levels
                name = hashlib.sha1(seed).hexdigest()
                (pathlib.Path(sys.argv[2]) / name).write_bytes(seed)
# Without a profile: the primaries and gamma, opaque and with alpha, and H.273's code points.
for path in (0x04, 0x05, 0x08):
    seed = bytes([path]) + bytes(3) + numbers + fixed + bytes(range(0, 256, 6))
    (pathlib.Path(sys.argv[2]) / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
# Deep samples of 10 bits: BT.2020's primaries in PQ (peak 1000 cd/m²) and HLG, opaque and with
# alpha, and through the primaries as a description.
deep = struct.pack(">9f", 0.3127, 0.3290, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 1000)
deep += bytes([0, 9, 1, 3])
for path in (0x44, 0x45, 0x64, 0xC4):
    seed = bytes([path]) + bytes(3) + deep + bytes(range(0, 256, 3))
    (pathlib.Path(sys.argv[2]) / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
PYTHON

for target in "${targets[@]}"; do
    echo "seeds for $target: $(find "$out/$target" -type f | wc -l)"
done
