#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages with dpkg-buildpackage in OUT_DIR, from a copy of the files git
# tracks or would track, so that the source package holds no build directories and nothing
# is written beside the work tree. OUT_DIR is emptied first.
#   debian-package.sh binary OUT_DIR   the binary packages (dpkg-buildpackage -b)
#   debian-package.sh full OUT_DIR     the source package as well
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    binary) kind=(-b) ;;
    full) kind=() ;;
    *) echo "usage: $0 binary|full OUT_DIR" >&2; exit 2 ;;
esac
out=${2:?usage: $0 binary|full OUT_DIR}

tree="$out/ticora-$(dpkg-parsechangelog -S Version)"
rm -rf -- "$out"
mkdir -p -- "$tree"
# Files deleted in the work tree but not yet in git's index are left out.
git ls-files -z --cached --others --exclude-standard --deduplicate |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --create --null --files-from=- | tar --extract --directory="$tree"

cd "$tree"
dpkg-buildpackage -us -uc -Jauto "${kind[@]}"
