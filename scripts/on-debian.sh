#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries Ticora on a Debian release other than this machine's, as a new user there would meet
# it: in a tree of that release made with debootstrap from Debian's own packages, from a clean
# copy of the files git tracks or would track, it installs what is missing with
# install-deps.sh, builds everything with warnings as errors, runs every unit test, builds the
# Debian packages and checks them with that release's lintian, installs the package and starts
# it, and runs the window's end-to-end test on openbox. Each step says which Debian it ran on.
#   on-debian.sh SUITE OUT_DIR       e.g. on-debian.sh trixie build-debian13
# OUT_DIR is emptied first; it holds the copy, its build and each step's log. The tree is kept
# between runs in $TICORA_DEBIAN_TREES (default ~/.cache/ticora/debian), and made afresh when it
# is missing or when install-deps.sh's lists change. Every process a run starts lives in a PID
# namespace of its own and ends with the run, also when the run is killed. Needs root, or sudo
# without a password.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --steps ]]; then
    # In the tree, as its root: the steps themselves, on the copy in /ticora/src.
    cd /ticora/src
    debian=$(. /etc/os-release && echo "$PRETTY_NAME")
    failed=0
    declare -A outcome

    # step NAME NEEDS COMMAND...: runs COMMAND unless a step it needs did not pass.
    step() {
        local name=$1 needs=$2 started=$SECONDS log=/ticora/logs/$1.log
        shift 2
        for need in $needs; do
            if [[ ${outcome[$need]:-} != PASS ]]; then
                outcome[$name]=SKIP
                printf '  SKIP  %-8s on %s: not run, as %s did not pass\n' "$name" "$debian" \
                    "$need"
                failed=1
                return
            fi
        done
        if "$@" >"$log" 2>&1; then
            outcome[$name]=PASS
        else
            outcome[$name]=FAIL
            failed=1
            echo "---- the end of $name's log (all of it in OUT_DIR/logs/$name.log):"
            tail -n 60 "$log"
            echo "----"
        fi
        printf '  %s  %-8s on %s (%d s)\n' "${outcome[$name]}" "$name" "$debian" \
            $((SECONDS - started))
    }
    build() {
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
        cmake --build build -- -k 0  # every error, not the first alone
    }
    e2e() {
        local name=$1
        shift
        env PYTHONPATH=tests TICORA_ARTIFACTS=/ticora/src/build/e2e-artifacts "$@" \
            /usr/bin/python3 "tests/e2e/test_$name.py"
    }

    mkdir -p /ticora/logs
    step deps "" scripts/install-deps.sh openbox
    step lists "deps" scripts/install-deps.sh --simulate test
    step build "deps" build
    step unit "build" ctest --test-dir build -L unit --no-tests=error --output-on-failure
    step package "deps" make --no-print-directory package
    step install "package" e2e install TICORA_PACKAGE_DIR=build-deb
    step window "build" e2e window TICORA_BINARY=build/ticora
    if [[ ${outcome[deps]} == PASS ]]; then
        echo "  with GCC $(g++ -dumpfullversion), Qt $(dpkg-query -W -f '${Version}' qt6-base-dev)," \
             "$(lintian --version)"
    fi
    exit "$failed"
fi

suite=${1:?usage: on-debian.sh SUITE OUT_DIR}
out=${2:?usage: on-debian.sh SUITE OUT_DIR}
if [[ $(id -u) -ne 0 ]]; then
    exec sudo -n --preserve-env=TICORA_DEBIAN_TREES,XDG_CACHE_HOME,HOME -- "$0" "$@"
fi
mirror=${TICORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
trees=${TICORA_DEBIAN_TREES:-${XDG_CACHE_HOME:-$HOME/.cache}/ticora/debian}
tree=$trees/$suite
key="$suite minbase $mirror $(sha256sum scripts/install-deps.sh | cut -d ' ' -f 1)"

if [[ ! -f $tree/.ticora-tree || $(<"$tree/.ticora-tree") != "$key" ]]; then
    if ! command -v debootstrap >/dev/null; then
        echo "debootstrap is missing (Debian: debootstrap; make test installs it)" >&2
        exit 1
    fi
    echo "Making a Debian $suite tree afresh in $tree (debootstrap, from $mirror)"
    started=$SECONDS
    mkdir -p "$trees"
    rm -rf --one-file-system -- "$tree" "$tree.new"
    if ! debootstrap --variant=minbase "$suite" "$tree.new" "$mirror" >"$trees/$suite.log" 2>&1
    then
        tail -n 30 "$trees/$suite.log"
        echo "debootstrap of $suite failed; its log: $trees/$suite.log" >&2
        exit 1
    fi
    # Unstable's lists on a mirror may be older than the clock says they may be.
    if [[ $suite == sid || $suite == unstable ]]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$tree.new/etc/apt/apt.conf.d/90ticora"
    fi
    mv -- "$tree.new" "$tree"
    echo "$key" >"$tree/.ticora-tree"
    echo "  made in $((SECONDS - started)) s"
fi

rm -rf -- "$out"
mkdir -p -- "$out/src"
git ls-files -z --cached --others --exclude-standard --deduplicate |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --create --null --files-from=- | tar --extract --directory="$out/src"
# The package is built from what git tracks there.
git -C "$out/src" init -q
git -C "$out/src" add -A
cp /etc/resolv.conf "$tree/etc/resolv.conf"
mkdir -p "$tree/ticora" "$tree/.host"

echo "In a Debian $suite tree ($tree):"
# A mount namespace whose root is the tree (not a chroot, in which the kernel refuses user
# namespaces to the unit tests that try them), and a PID namespace whose end ends everything in it.
exec unshare --mount --propagation private --pid --fork --kill-child -- bash -euc '
    tree=$1 out=$2
    mount --bind "$tree" "$tree"
    mount --bind "$out" "$tree/ticora"
    mount -t proc proc "$tree/proc"
    mount --rbind /sys "$tree/sys"
    mount --rbind /dev "$tree/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$tree/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$tree/run"
    cd "$tree"
    pivot_root . .host
    umount -l /.host
    cd /
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
        bash /ticora/src/scripts/on-debian.sh --steps
' on-debian "$tree" "$(realpath "$out")"
