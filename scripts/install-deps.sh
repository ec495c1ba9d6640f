#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Ticora needs that this machine lacks, and says which.
#   install-deps.sh run    what building and running the program takes
#   install-deps.sh test   that, plus the headless desktop the tests run on, the checkers and
#                          what building and checking the Debian package takes
#   install-deps.sh deb    that of run, plus what building the Debian package takes
set -euo pipefail

build_and_run=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev libgl-dev libxcb1-dev libxcb-dpms0-dev libxcb-screensaver0-dev qt6-qpa-plugins
    libpulse-dev libsndfile1-dev libseccomp-dev
    fonts-wqy-microhei python3-fonttools qt6-translations-l10n scdoc
)
headless_desktop=(
    xvfb xauth openbox trayer xdotool x11-utils xclip dbus dbus-x11
    pulseaudio pulseaudio-utils sox libsox-fmt-mp3 lame imagemagick python3
    at-spi2-core python3-pyatspi libfaketime orca
    desktop-file-utils appstream clang-tidy clang-format python3-pyflakes
    python3-xlib python3-numpy python3-psutil python3-dbus python3-gi gir1.2-gtk-3.0
    xfwm4 xfce4-panel xfconf lxqt-panel
    gnome-shell gnome-shell-extension-appindicator gnome-shell-extension-prefs xwayland
    kwin-x11 kded5 plasma-workspace plasma-desktop
    pipewire pipewire-pulse wireplumber
)
debian_package=(dpkg-dev debhelper git)
package_checkers=(reuse lintian)

case "${1:-run}" in
    run) wanted=("${build_and_run[@]}") ;;
    test) wanted=("${build_and_run[@]}" "${headless_desktop[@]}" "${debian_package[@]}"
                  "${package_checkers[@]}") ;;
    deb) wanted=("${build_and_run[@]}" "${debian_package[@]}") ;;
    *) echo "usage: $0 run|test|deb" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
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
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
