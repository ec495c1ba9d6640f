#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Ticora needs that this machine lacks, and says which. The same
# lists serve Debian 12 and 13 (and unstable); where one of them lacks a package, a choice
# "a|b" takes the first that is installed, else the first that this Debian has.
#   install-deps.sh run        what building and running the program takes
#   install-deps.sh deb        that, plus what building the Debian package takes
#   install-deps.sh openbox    that of deb, plus the unit tests' bus, the checks of the package,
#                              and the openbox desktop the end-to-end tests start on
#   install-deps.sh test       everything make test takes: that of openbox, plus the other
#                              desktops, Orca, the second sound server, the code checkers and
#                              debootstrap
#   install-deps.sh --simulate LIST
#                              asks apt whether the list would install, without installing
set -euo pipefail

build_and_run=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev libgl-dev libxcb1-dev libxcb-dpms0-dev libxcb-screensaver0-dev qt6-qpa-plugins
    libpulse-dev libsndfile1-dev libseccomp-dev libwayland-dev libwayland-bin wayland-protocols
    fonts-wqy-microhei python3-fonttools qt6-translations-l10n scdoc
)
debian_package=(build-essential dpkg-dev debhelper fakeroot git)
package_checkers=(reuse lintian desktop-file-utils appstream)
# Debian 12 has trayer, unstable only stalonetray.
openbox_desktop=(
    xvfb xauth openbox "stalonetray|trayer" xdotool x11-utils xclip dbus dbus-x11
    pulseaudio pulseaudio-utils sox libsox-fmt-mp3 lame imagemagick python3
    at-spi2-core python3-pyatspi libfaketime
    python3-xlib python3-numpy python3-psutil python3-dbus python3-gi gir1.2-gtk-3.0
)
other_desktops=(
    orca
    xfwm4 xfce4-panel xfconf lxqt-panel
    gnome-shell gnome-shell-extension-appindicator gnome-shell-extension-prefs xwayland
    kwin-x11 kded5 plasma-workspace plasma-desktop
    # KDE Plasma on Wayland: plasmashell on Qt 5's Wayland plugin, and the tests' fake-input
    # client of KWin, built from plasma-wayland-protocols' description
    kwin-wayland qtwayland5 plasma-wayland-protocols libwayland-dev libwayland-bin
    pipewire pipewire-pulse wireplumber
)
code_checkers=(clang-tidy clang-format python3-pyflakes)
# The trees of other Debian releases that make test tries Ticora on.
other_debian=(debootstrap)

simulate=false
if [[ ${1:-} == --simulate ]]; then
    simulate=true
    shift
fi
case "${1:-run}" in
    run) wanted=("${build_and_run[@]}") ;;
    deb) wanted=("${build_and_run[@]}" "${debian_package[@]}") ;;
    openbox) wanted=("${build_and_run[@]}" "${debian_package[@]}" "${package_checkers[@]}"
                     "${openbox_desktop[@]}") ;;
    test) wanted=("${build_and_run[@]}" "${debian_package[@]}" "${package_checkers[@]}"
                  "${openbox_desktop[@]}" "${other_desktops[@]}" "${code_checkers[@]}"
                  "${other_debian[@]}") ;;
    *) echo "usage: $0 [--simulate] run|deb|openbox|test" >&2; exit 2 ;;
esac

installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
}

# This Debian's candidate for the package, empty if it has none.
candidate() {
    local version
    version=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [[ $version != "(none)" ]] && printf '%s' "$version"
}

missing=()
for choice in "${wanted[@]}"; do
    IFS='|' read -r -a options <<<"$choice"
    found=false
    for package in "${options[@]}"; do
        installed "$package" && found=true && break
    done
    $found || missing+=("$choice")
done
if [[ ${#missing[@]} -eq 0 ]]; then
    $simulate && echo "Every package of the list is installed."
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "error: not root and no sudo; install them by hand: apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q

# Only now does apt know what this Debian has.
chosen=()
for choice in "${missing[@]}"; do
    IFS='|' read -r -a options <<<"$choice"
    pick=
    for package in "${options[@]}"; do
        [[ -n $(candidate "$package") ]] && pick=$package && break
    done
    if [[ -z $pick ]]; then
        echo "error: this Debian has no package ${choice//|/ or }" >&2
        exit 1
    fi
    chosen+=("$pick")
done

if $simulate; then
    echo "Checking that these would install: ${chosen[*]}"
    apt-get install --simulate -q --no-install-recommends "${chosen[@]}" >/dev/null
    echo "They would."
    exit 0
fi
echo "Installing missing Debian packages: ${chosen[*]}"
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${chosen[@]}"
