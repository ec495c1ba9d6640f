#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cuts the font for the window's Chinese captions out of a system CJK font: only the
characters the program's own sources hold, under a family name of its own so that it never
stands in for the system's font.

    caption-font.py FONT FACE FAMILY OUTPUT SOURCE...
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Names that carry the family; the copyright and licence names stay as they are.
FAMILY_NAMES = {1, 3, 4, 6, 16, 17, 18, 21, 22}

# FreeType's auto-hinter, which draws the glyphs at the desktop's usual slight hinting, sets its
# blue zones and stem widths for ideographs from these characters (the CJK blue strings and
# standard characters of its autofit module). Without them the captions would be hinted
# otherwise than the same glyphs in the whole font, a pixel off here and there.
AUTOHINTER_REFERENCES = (
    "他们你來們到和地对對就席我时時會来為能舰說说这這齊军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
    "个为人他以们你來個們到和大对對就我时時有来為要說说主些因它想意理生當看着置者自著裡过还进進過道還里面"
    "田囗"
)


def characters(sources):
    found = set()
    for path in sources:
        with open(path, encoding="utf-8") as source:
            found.update(c for c in source.read() if ord(c) > 0x7F)
    return found


def rename(font, family):
    names = font["name"]
    names.names = [n for n in names.names if n.nameID not in FAMILY_NAMES]
    postscript = family.replace(" ", "")
    for name_id, text in ((1, family), (3, postscript), (4, family), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    font_path, face, family, output = sys.argv[1:5]
    wanted = characters(sys.argv[5:])
    references = set(AUTOHINTER_REFERENCES) - wanted
    options = subset.Options()
    # Shaping, hinting and metrics as in the whole font, so the glyphs come out the same.
    options.layout_features = ["*"]
    options.hinting = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.name_languages = [0x409, 0]
    options.notdef_outline = True
    # FontForge's timestamp, which the subsetter cannot cut and would warn of.
    options.drop_tables += ["FFTM"]
    font = TTFont(font_path, fontNumber=int(face), recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in wanted | references))
    subsetter.subset(font)
    missing = sorted(c for c in wanted if ord(c) not in font.getBestCmap())
    rename(font, family)
    font.save(output)
    print(f"{output}: {len(wanted) - len(missing)} characters and {len(references)} for the "
          f"hinter from {font_path}"
          + (f", {len(missing)} it lacks: {''.join(missing)}" if missing else ""))


if __name__ == "__main__":
    main()
