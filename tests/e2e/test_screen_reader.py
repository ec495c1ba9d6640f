#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca, Debian's screen reader, says as its user goes through the program with the
keyboard alone: the window and the box that has the focus, each box as Tab reaches it, and the
error and alert boxes with their text and their OK button."""
from harness.a11y import ScreenReader
from harness.processes import wait_for
from harness.program import ALERT_TITLE, MAIN_TITLE
from harness.testcase import DesktopTestCase, main
from harness.work import Editor

# What is said as the focus reaches each box: its label on the screen and its description.
BOXES = [
    ("时", "提醒的时刻：小时，0 到 23."),
    ("分", "提醒的时刻：分钟，0 到 59."),
    ("秒", "提醒的时刻：秒，0 到 59."),
]


PUSH_BUTTON = ScreenReader.role("push button")


def says(*utterances):
    """Whether the utterances come in this order, each within one of what was said."""
    def check(said):
        position = 0
        for utterance in utterances:
            position = next((i + 1 for i in range(position, len(said))
                             if utterance in said[i]), None)
            if position is None:
                return False
        return True
    return check


class ScreenReaderTest(DesktopTestCase):
    # After a test in which the user typed into another program, an Orca started afresh in the
    # same session read nothing of the next program: each test has a desktop of its own.
    desktop_per_test = True

    def setUp(self):
        super().setUp()
        self.orca = ScreenReader(self.session)
        self.addCleanup(self.orca.close)

    def test_what_orca_says_from_start_up_to_the_alert(self):
        s = self.session
        since = self.orca.mark()
        app = self.start()
        s.activate(app.window)
        label, description = BOXES[0]
        self.orca.wait_for(says(f"{MAIN_TITLE}.", f"{label} text.", description), since,
                           what="the window and the hour box read out")
        for label, description in BOXES[1:]:
            since = self.orca.mark()
            s.key("Tab")
            self.orca.wait_for(says(f"{label} text.", description), since,
                               what=f"the {label} box read out under Tab")

        # On to 确定 past the text box, left empty, and pressed from the keyboard.
        since = self.orca.mark()
        s.key("Tab", "Tab", "Tab", "Tab")
        self.orca.wait_for(says(f"确定 {PUSH_BUTTON}."), since, what="Tab to reach 确定")
        since = self.orca.mark()
        s.key("space")
        self.orca.wait_for(says("alert 错误.", "请输入完整信息！", f"OK {PUSH_BUTTON}."), since,
                           what="the error box read out")
        s.key("Return")
        wait_for(lambda: not app.windows("错误"), what="Enter to close the error box")

        since = self.orca.mark()
        app.await_alert(app.arm("开会了，带上笔记本", lead=4), "开会了，带上笔记本")
        self.orca.wait_for(says(f"alert {ALERT_TITLE}.", "开会了，带上笔记本",
                                f"OK {PUSH_BUTTON}."), since, what="the alert read out")
        s.key("Return")
        wait_for(lambda: not app.windows(ALERT_TITLE), what="Enter to close the alert")

    def test_the_alert_heard_while_the_user_types_elsewhere(self):
        """The box comes without the keyboard while its user types in another program: it is
        heard as it appears all the same, and again, OK and all, once it takes the keyboard."""
        s = self.session
        app = self.start()
        editor = Editor(s)
        self.addCleanup(editor.end)
        s.activate(app.window)
        due = app.arm("喝水时间到", lead=4)
        s.activate(editor.window)
        since = self.orca.mark()
        typed = s.type_text("a" * round(4.0 / 0.09), 0.09)  # from well before the due second
        alert = app.await_alert(due, "喝水时间到")
        self.orca.wait_for(says(f"alert {ALERT_TITLE}.", "喝水时间到"), since,
                           what="the alert heard as it appears")
        typed(timeout=10)
        since = self.orca.mark()
        wait_for(lambda: s.x.input_focus() == alert.window, timeout=3, interval=0.02,
                 what="the box to take the keyboard once the typing stopped")
        # Told of OK's focus while the keys still went to the editor, its user would send Enter
        # there.
        self.assertNotIn(f"OK {PUSH_BUTTON}.", self.orca.said()[since:],
                         "OK was said to have the focus before the box had the keyboard")
        self.orca.wait_for(says(f"OK {PUSH_BUTTON}."), since, timeout=5,
                           what="the focus on OK heard once the box takes the keyboard")
        s.key("Return")
        wait_for(lambda: not app.windows(ALERT_TITLE), what="Enter to close the alert")


if __name__ == "__main__":
    main()
