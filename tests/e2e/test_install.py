#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package on this machine, as a user gets it: installed with apt, it holds exactly
the program and its files, valid for the desktops that read them; the installed program starts,
docks in the tray, plays its music and closes; and purging the package leaves nothing behind.

The package is built by the debian_package test before this one (TICORA_PACKAGE_DIR). It is
installed system-wide, so this test needs root, or sudo without a password."""
import configparser
import glob
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import psutil

from harness.media import make_tone_mp3
from harness.processes import Processes, wait_for
from harness.program import DISARMED
from harness.testcase import DesktopTestCase

PACKAGE = "ticora"
PROGRAM = "/usr/bin/ticora"
PLAYER = "/usr/libexec/ticora/ticora-player"
DECODER = "/usr/libexec/ticora/ticora-decoder"
DESKTOP_ENTRY = "/usr/share/applications/ticora.desktop"
METAINFO = "/usr/share/metainfo/io.github.orvelle.ticora.metainfo.xml"
MANUAL = "/usr/share/man/man1/ticora.1.gz"
ICON_SIZES = (32, 64, 128)
ICONS = tuple(f"/usr/share/icons/hicolor/{s}x{s}/apps/ticora.png" for s in ICON_SIZES)
DOCS = tuple(f"/usr/share/doc/ticora/{name}" for name in ("README.md.gz", "changelog.gz",
                                                          "copyright"))
# Every file the package installs, and nothing else.
EXPECTED = {PROGRAM, PLAYER, DECODER, DESKTOP_ENTRY, METAINFO, MANUAL, *ICONS, *DOCS}
# The manual page's list of what the package installs.
NAMED_IN_MANUAL = (PROGRAM, PLAYER, DECODER, DESKTOP_ENTRY, METAINFO, "/usr/share/icons/hicolor/")

# apt runs the package's triggers (icon cache, menus, manual index), which take a while.
APT_TIMEOUT = 300.0
_processes = Processes()


def as_root(*argv, timeout=60.0, check=True):
    sudo = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return _processes.run(sudo + list(argv), env, timeout=timeout, check=check)


def query(*argv):
    result = _processes.run(list(argv), dict(os.environ, LC_ALL="C.UTF-8"), check=False)
    return result.returncode, result.stdout, result.stderr


def appstream_version():
    _, out, _ = query("appstreamcli", "--version")
    found = re.search(r"(\d+)\.(\d+)", out)
    return (int(found.group(1)), int(found.group(2))) if found else (0, 0)


def without_newer_tags(validation):
    """A validator's findings, less its hint that it does not know <developer>, the tag AppStream
    1.0 brought in for <developer_name> (Debian 12's 0.16 does not know it yet; 1.0 and later
    call the old one deprecated)."""
    if appstream_version() >= (1, 0):
        return validation
    return re.sub(r"(?m)^I: \S+ unknown-tag developer\n", "", validation)


def installed_version():
    """The package's version if it is installed, else None."""
    code, out, _ = query("dpkg-query", "-W", "-f", "${db:Status-Status} ${Version}", PACKAGE)
    status, _, version = out.partition(" ")
    return version if code == 0 and status == "installed" else None


def built_package():
    folder = os.environ["TICORA_PACKAGE_DIR"]
    found = glob.glob(os.path.join(folder, f"{PACKAGE}_*.deb"))
    if len(found) != 1:
        raise AssertionError(f"expected one {PACKAGE} package in {folder}, found {found}: "
                             "the debian_package test builds it")
    return os.path.abspath(found[0])


_installed_here = False


def ensure_installed():
    """Installs the built package as a user would, the first time over whatever an earlier
    run left, later only when a test has removed it."""
    global _installed_here
    if not _installed_here or installed_version() is None:
        as_root("apt-get", "install", "-y", "-q", "--no-install-recommends", "--reinstall",
                built_package(), timeout=APT_TIMEOUT)
        _installed_here = True


def purge():
    return as_root("dpkg", "--purge", PACKAGE, timeout=APT_TIMEOUT)


def tearDownModule():
    # Leaves the machine as the test found it, whichever test failed.
    if installed_version() is not None:
        purge()


def package_files():
    """What dpkg -L lists for the package: its files and its directories."""
    code, out, err = query("dpkg", "-L", PACKAGE)
    if code != 0:
        raise AssertionError(f"dpkg -L {PACKAGE}: {err}")
    paths = [line for line in out.splitlines() if line.startswith("/") and line != "/."]
    files = {p for p in paths if not os.path.isdir(p) or os.path.islink(p)}
    return files, set(paths) - files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class InstalledFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_installed()

    def run_tool(self, *argv):
        code, out, err = query(*argv)
        return code, (out + err).strip()

    def test_lists_exactly_the_program_player_desktop_files_manual_and_docs(self):
        files, folders = package_files()
        self.assertEqual(files, EXPECTED)
        self.assertTrue(os.access(PROGRAM, os.X_OK))
        # No folder of its own but on the way to its files.
        stray = {d for d in folders if not any(f.startswith(d + "/") for f in files)}
        self.assertEqual(stray, set())

    def test_desktop_entry_is_valid_and_names_the_installed_program_and_icon(self):
        self.assertEqual(self.run_tool("desktop-file-validate", DESKTOP_ENTRY), (0, ""))
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(DESKTOP_ENTRY, encoding="utf-8")
        entry = parser["Desktop Entry"]
        self.assertEqual(entry["Name"], "Ticora")
        self.assertEqual(entry["Exec"], "ticora")
        self.assertEqual(entry["Icon"], "ticora")
        self.assertEqual(entry["Categories"], "Utility;Clock;")

    def test_icon_is_a_png_of_its_theme_size_at_every_size(self):
        for size, path in zip(ICON_SIZES, ICONS):
            with self.subTest(size=size):
                self.assertEqual(png_size(path), (size, size))

    def test_metainfo_is_valid_pedantically_and_describes_this_release(self):
        # The URLs cannot be reached offline; everything else must pass, hints included.
        with tempfile.TemporaryDirectory(prefix="ticora-tree-") as root:
            subprocess.run(["dpkg-deb", "-x", built_package(), root], check=True)
            for argv in (["appstreamcli", "validate", "--pedantic", "--no-net", METAINFO],
                         ["appstreamcli", "validate-tree", "--pedantic", "--no-net", root]):
                with self.subTest(command=argv[1]):
                    code, output = self.run_tool(*argv)
                    self.assertEqual(code, 0, output)
                    self.assertNotRegex(without_newer_tags(output), r"(?m)^[EWIP]:", output)
        component = ElementTree.parse(METAINFO).getroot()
        self.assertEqual(component.findtext("launchable[@type='desktop-id']"), "ticora.desktop")
        self.assertEqual(component.findtext("provides/binary"), "ticora")
        self.assertEqual(component.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        self.assertEqual(component.find("releases/release").get("version"), installed_version())
        screenshot = component.findtext("screenshots/screenshot/image")
        self.assertTrue(screenshot.startswith("https://"), screenshot)
        self.assertTrue(screenshot.endswith("/docs/screenshot.png"), screenshot)
        source = os.path.join(os.path.dirname(__file__), "..", "..")
        self.assertTrue(os.path.isfile(os.path.join(source, "docs", "screenshot.png")))

    def test_manual_page_is_found_formats_cleanly_and_names_the_installed_files(self):
        self.assertEqual(self.run_tool("man", "-w", "ticora"), (0, MANUAL))
        code, out, err = query("env", "MANWIDTH=250", "man", "--warnings", "-E", "UTF-8",
                               "-l", MANUAL)
        self.assertEqual((code, err), (0, ""))
        for path in NAMED_IN_MANUAL:
            with self.subTest(path=path):
                self.assertIn(path, out)


class InstalledProgramTest(DesktopTestCase):
    desktop_options = {"audio": "pulseaudio"}

    @classmethod
    def setUpClass(cls):
        ensure_installed()
        super().setUpClass()

    def home_files(self):
        """The files in the session's home, but for the desktop's logs and sockets and the
        sound server's own."""
        found = set()
        for folder, _, files in os.walk(self.session.home):
            found |= {os.path.relpath(os.path.join(folder, f), self.session.home) for f in files}
        return {f for f in found if not f.startswith(("logs/", "runtime/", ".config/pulse/"))}

    def test_starts_docks_in_the_tray_and_closes_on_escape_writing_no_file(self):
        before = self.home_files()
        app = self.start(binary=PROGRAM)
        wait_for(lambda: self.session.tray_icon(app.pid), what="the tray icon")
        self.session.activate(app.window)
        self.session.key("Escape")
        self.assertEqual(app.exit_status(), 0, app.log())
        self.assertEqual(self.home_files() - before, set())

    def test_plays_the_music_through_its_installed_player_and_decoder(self):
        music = make_tone_mp3(os.path.join(self.session.home, "tone.mp3"))
        app = self.start(binary=PROGRAM)
        recording = self.session.sound.record()
        self.addCleanup(recording.stop)
        due = app.arm("installed", music, lead=4)
        players = wait_for(app.players, what="arming with music to start the player")
        self.assertEqual(os.readlink(f"/proc/{players[0]}/exe"), PLAYER)
        alert = app.await_alert(due, "installed")
        wait_for(lambda: recording.first_sound(after_s=recording.offset(alert.seen)),
                 timeout=5, what="the music with the alert")
        decoders = [child.exe() for player in app.players()
                    for child in psutil.Process(player).children()]
        self.assertEqual(decoders, [DECODER])
        app.press_ok(alert.window)
        app.assert_buttons(DISARMED)


class PurgeTest(unittest.TestCase):
    def setUp(self):
        ensure_installed()

    def test_purge_leaves_no_file_folder_or_record_of_the_package(self):
        files, folders = package_files()
        purge()
        self.assertIsNone(installed_version())
        self.assertEqual(query("dpkg-query", "-W", PACKAGE)[0], 1, "dpkg still knows it")
        self.assertEqual({f for f in files if os.path.lexists(f)}, set())
        own = {d for d in folders if os.path.basename(d) == PACKAGE}
        self.assertEqual(own, {os.path.dirname(PLAYER), os.path.dirname(DOCS[0])})
        self.assertEqual({d for d in own if os.path.lexists(d)}, set())
        self.assertEqual(glob.glob(f"/var/lib/dpkg/info/{PACKAGE}.*"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
