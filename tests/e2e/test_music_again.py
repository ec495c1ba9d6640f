#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""One run of the program, several alerts: each one's music sounds, also after the alert
before it was closed while its file was still playing."""
import os

from harness.media import make_tone_mp3
from harness.processes import wait_for
from harness.program import DISARMED
from harness.testcase import DesktopTestCase, main

CLIP_SECONDS = 3


class MusicAgainTest(DesktopTestCase):
    desktop_options = {"audio": "pulseaudio"}

    def test_every_alert_has_its_music_after_one_closed_mid_file(self):
        s = self.session
        music = make_tone_mp3(os.path.join(s.home, "tone.mp3"), seconds=CLIP_SECONDS)
        app = self.start()
        recording = s.sound.record()
        for alert_number in range(1, 6):
            alert = app.await_alert(app.arm("again", music, lead=4), "again")
            shown = recording.offset(alert.seen)
            wait_for(lambda: recording.first_sound(after_s=shown) is not None, timeout=3,
                     what=f"the music of alert {alert_number}")
            # Closed long before the clip has played through.
            app.wait_ready()
            s.activate(alert.window)
            s.key("Return")
            wait_for(lambda: not s.x.is_viewable(alert.window), timeout=5,
                     what="the box to close")
            app.assert_buttons(DISARMED)


if __name__ == "__main__":
    main()
