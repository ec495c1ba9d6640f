#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# make bench: builds Ticora for release in a directory of its own, installs GNOME Clocks and
# Alarm Clock to compare with, and runs the benchmark on a headless desktop.
#   run.sh           the full run; writes bench/RESULTS.md
#   run.sh --quick   short runs for development; writes $BENCH_BUILD/RESULTS-quick.md
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
quick=()
out=bench/RESULTS.md
if [[ ${1:-} == --quick ]]; then
    quick=(--quick)
    out=$build/RESULTS-quick.md
fi

# The headless desktop and the harness's modules (python-xlib, NumPy, psutil).
scripts/install-deps.sh test
# The peers. One that cannot be installed is reported as such in the results rather than
# stopping the run.
missing=()
for package in gnome-clocks alarm-clock-applet; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing missing Debian packages: ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}" || echo "warning: could not install all of ${missing[*]}" >&2
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" -j 2
# The keyboard of the KDE Plasma on Wayland desktop is a program of the tests'.
tests_build=${BUILD:-build}
cmake -S . -B "$tests_build" -G Ninja
cmake --build "$tests_build" --target kwin_fake_input

# The system's Python: the harness's modules are Debian's packages. The harness is the package
# harness in tests/.
PYTHONPATH=$PWD/tests TICORA_ARTIFACTS=$build/bench-artifacts \
    TICORA_KWIN_FAKE_INPUT=$PWD/$tests_build/tests/kwin_fake_input /usr/bin/python3 bench/bench.py \
    --binary "$build/ticora" --out "$out" "${quick[@]}"
