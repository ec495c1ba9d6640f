#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# The code checks of make test; each prints only what is wrong, then one line of result.
#   lint.sh tidy BUILD_DIR   clang-tidy (.clang-tidy) on the program's sources, using the
#                            compile commands of BUILD_DIR
#   lint.sh format           clang-format (.clang-format) dry run over every C++ file
#   lint.sh python           pyflakes over the Python of the tests, the benchmark and the
#                            scripts
#   lint.sh debian CHANGES   lintian on the packages, every finding down to the pedantic ones
#                            failing it but those this Debian release's lintian is waived
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
tidy)
    build=${2:?usage: lint.sh tidy BUILD_DIR}
    [[ -f $build/compile_commands.json ]] || { echo "lint.sh: no $build/compile_commands.json" >&2; exit 2; }
    mapfile -t files < <(find src packaging -name '*.cpp' | sort)
    # One clang-tidy per file, two at a time; a file's findings are printed together, and the
    # "N warnings generated" chatter about Qt's headers only when something failed.
    if printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${JOBS:-2}" sh -c \
        'out=$(clang-tidy -p "$0" --quiet "$1" 2>&1) || { printf "%s\n" "$out"; exit 1; }' "$build"
    then
        echo "clang-tidy: ${#files[@]} files clean"
    else
        echo "clang-tidy: findings above (checks in .clang-tidy)" >&2
        exit 1
    fi
    ;;
format)
    mapfile -t files < <(find src tests packaging -name '*.cpp' -o -name '*.h' | sort)
    if clang-format --dry-run -Werror "${files[@]}"; then
        echo "clang-format: ${#files[@]} files formatted"
    else
        echo "clang-format: run clang-format -i on the files above" >&2
        exit 1
    fi
    ;;
python)
    mapfile -t files < <(find tests bench scripts -name '*.py' | sort)
    # The system's Python, whose modules the tests import.
    if /usr/bin/python3 -m pyflakes "${files[@]}"; then
        echo "pyflakes: ${#files[@]} files clean"
    else
        echo "pyflakes: findings above" >&2
        exit 1
    fi
    ;;
debian)
    changes=${2:?usage: lint.sh debian CHANGES}
    # The package is made for unstable, whose lintian judges the archive. The lintian of an older
    # release asks the opposite of some of what unstable's asks, and an override cannot serve
    # both: it counts as unused (or, for a tag it does not know, alien) where its tag is not
    # raised. What such a release raises is waived here, on that release alone:
    # "releases|tag|why".
    waivers=(
        "12 13|newer-standards-version|The package follows unstable's Standards-Version, newer than this release's lintian knows."
        "12 13|recommended-field|Priority: optional is the default, which unstable's lintian calls redundant; this release's still asks for it."
        "12|silent-on-rules-requiring-root|Rules-Requires-Root: no is dpkg's default since 1.22.13, which unstable's lintian calls redundant; Debian 12's dpkg builds the binary targets under fakeroot instead, to the same package."
        "12 13|package-uses-old-debhelper-compat-version|Its override is unstable's, whose lintian asks for compat 14 (which Debian 12's and 13's debhelper do not offer as stable); this release's lintian does not ask, and would count the override unused."
    )
    release=$(. /etc/os-release && echo "${VERSION_ID:-unstable}")
    waived=()
    for waiver in "${waivers[@]}"; do
        IFS='|' read -r releases tag why <<<"$waiver"
        if [[ " $releases " == *" $release "* ]]; then
            waived+=("$tag")
            echo "lintian on Debian $release: $tag waived. $why"
        fi
    done
    suppress=()
    [[ ${#waived[@]} -gt 0 ]] && suppress=(--suppress-tags "$(IFS=,; echo "${waived[*]}")")
    lintian --display-info --pedantic --fail-on error,warning,info,pedantic "${suppress[@]}" \
        "$changes"
    echo "lintian: clean on Debian $release, pedantic included"
    ;;
*)
    echo "usage: $0 tidy BUILD_DIR | format | python | debian CHANGES" >&2
    exit 2
    ;;
esac
