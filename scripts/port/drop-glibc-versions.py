#!/usr/bin/env python3
"""Drops the needs of glibc versions that no symbol of a shared library refers to any more.

patchelf --clear-symbol-version leaves a symbol unversioned, but the library still lists the
version it came from among those it needs, and the dynamic loader refuses a C library without
it. Usage: drop-glibc-versions.py LIBRARY (changed in place; prints each version dropped)."""
import struct
import sys

SHT_GNU_VERNEED = 0x6FFFFFFE
SHT_GNU_VERSYM = 0x6FFFFFFF


def main(path):
    data = bytearray(open(path, "rb").read())
    if data[:4] != b"\x7fELF" or data[5] != 1:
        sys.exit(f"{path}: not a little-endian ELF file")
    wide = data[4] == 2
    if wide:
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    else:
        shoff, = struct.unpack_from("<I", data, 0x20)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    sections = []
    for i in range(shnum):
        at = shoff + i * shentsize
        if wide:
            _, kind, _, _, offset, size, link, _, _, _ = struct.unpack_from("<IIQQQQIIQQ", data, at)
        else:
            _, kind, _, _, offset, size, link, _, _, _ = struct.unpack_from("<IIIIIIIIII", data, at)
        sections.append((kind, offset, size, link))
    verneed = next((s for s in sections if s[0] == SHT_GNU_VERNEED), None)
    versym = next((s for s in sections if s[0] == SHT_GNU_VERSYM), None)
    if not verneed or not versym:
        return
    used = {struct.unpack_from("<H", data, versym[1] + 2 * i)[0] & 0x7FFF for i in range(versym[2] // 2)}
    strtab = sections[verneed[3]][1]

    def name(offset):
        end = data.index(0, strtab + offset)
        return data[strtab + offset:end].decode()

    need = verneed[1]
    while True:
        _, count, _, aux, next_need = struct.unpack_from("<HHIII", data, need)
        previous = None  # where the link to the current entry is kept
        at = need + aux
        kept = count
        for _ in range(count):
            _, _, other, vname, next_aux = struct.unpack_from("<IHHII", data, at)
            if other not in used and name(vname).startswith("GLIBC_"):
                print(f"dropped {name(vname)}")
                follow = at + next_aux if next_aux else None
                if previous is None:
                    struct.pack_into("<I", data, need + 8, (follow - need) if follow else 0)
                else:
                    link_at, base = previous
                    struct.pack_into("<I", data, link_at, (follow - base) if follow else 0)
                kept -= 1
            else:
                previous = (at + 12, at)
            if not next_aux:
                break
            at += next_aux
        struct.pack_into("<H", data, need + 2, kept)
        if not next_need:
            break
        need += next_need
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
