#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a screen reader's user meets it, read from the accessibility bus and driven
from the keyboard alone: what each control is called, where the focus starts and where Tab
takes it, and the alert and error boxes announced with their text."""
from harness.a11y import Announcements, find, find_all
from harness.processes import wait_for
from harness.program import (ALERT_TITLE, ARM, BROWSE, CLOCK_PREFIX, DISARM, HOUR,
                             MAIN_TITLE, MINUTE, MUSIC, SECOND, TEXT)
from harness.testcase import DesktopTestCase, main

ADDRESS = "https://orvelle.dev"
ERROR_TITLE, ERROR_TEXT = "错误", "请输入完整信息！"

# Every control a user reaches: (role, name, description).
CONTROLS = [
    ("text", HOUR, "提醒的时刻：小时，0 到 23"),
    ("text", MINUTE, "提醒的时刻：分钟，0 到 59"),
    ("text", SECOND, "提醒的时刻：秒，0 到 59"),
    ("text", TEXT, "到时在提醒框里显示的文字"),
    ("text", MUSIC, "到时播放的 MP3 文件的路径，可不填"),
    ("push button", BROWSE, ""),
    ("push button", ARM, ""),
    ("push button", DISARM, ""),
]
TAB_ORDER = [name for _, name, _ in CONTROLS]


class AccessibilityTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.app = self.start()
        self.heard = Announcements(self.session, self.app.pid)
        self.addCleanup(self.heard.close)
        self.session.activate(self.app.window)

    def focused(self):
        return find(self.app.tree(), state="focused")

    def test_every_control_has_a_name_and_says_what_it_holds(self):
        tree = self.app.tree()
        for role, name, description in CONTROLS:
            with self.subTest(name):
                control = find(tree, role, name)
                self.assertIsNotNone(control, f"no {role} named {name!r}")
                self.assertEqual(control["description"], description)
        link = next((n for n in find_all(tree) if n["name"] == ADDRESS), None)
        self.assertIsNotNone(link, "the link is not read as its address")
        self.assertEqual((link["role"], link["description"]),
                         ("link", "链接：按下即在浏览器中打开这个网址"))
        clock = [n for n in find_all(tree, "label") if n["name"].startswith(CLOCK_PREFIX)]
        self.assertEqual(len(clock), 1, "the clock line is not read as the time")
        self.assertEqual(clock[0]["description"], "当前的日期和时间")
        # Nothing a user can reach is nameless.
        nameless = [n["role"] for n in find_all(tree)
                    if n["role"] in ("text", "push button") and not n["name"]]
        self.assertEqual(nameless, [])

    def test_focus_starts_in_the_hour_box_ready_to_be_typed_over(self):
        focused = wait_for(self.focused, what="a control with the focus")
        self.assertEqual((focused["role"], focused["name"]), ("text", HOUR))
        self.assertEqual(focused["selected"], [[0, len(focused["text"])]],
                         "the hour is not selected")
        self.session.key("1", "7")
        wait_for(lambda: self.app.read(HOUR) == "17", what="typing to replace the hour")

    def test_tab_walks_the_window_in_reading_order_and_shift_tab_back(self):
        wait_for(lambda: (self.focused() or {}).get("name") == HOUR, what="the focus at start")
        path = [(TAB_ORDER[i], "Tab") for i in range(1, len(TAB_ORDER))] + [(HOUR, "Tab")]
        path += [(TAB_ORDER[i], "shift+Tab") for i in range(len(TAB_ORDER) - 1, -1, -1)]
        for expected, key in path:
            since = self.heard.mark()
            self.session.key(key)
            event = self.heard.wait_for(
                lambda e, expected=expected: e["type"].endswith(":focused")
                and e["name"] == expected, since=since,
                what=f"{key} to move the focus to {expected}")
            self.assertEqual(event["window"], MAIN_TITLE)
            self.assertEqual(self.focused()["name"], expected)

    def assert_announced(self, title, text):
        """The box becomes the active window as an alert with its text, and its OK button gets
        the focus: what a screen reader reads out."""
        window = self.heard.wait_for(lambda e: e["type"] == "window:activate"
                                     and e["name"] == title, what=f"the box {title!r} announced")
        self.assertEqual(window["role"], "alert")
        self.assertIn(text, window["texts"])
        self.heard.wait_for(lambda e: e["type"].endswith(":focused") and e["window"] == title
                            and (e["role"], e["name"]) == ("push button", "OK"),
                            what=f"the focus on the box {title!r}'s OK")

    def test_alert_and_error_box_are_announced_with_their_text_and_the_focus_on_ok(self):
        s = self.session
        self.app.set_text(TEXT, "")
        self.app.arm("", lead=4)
        self.assert_announced(ERROR_TITLE, ERROR_TEXT)
        s.key("Return")  # OK has the focus
        wait_for(lambda: not self.app.windows(ERROR_TITLE), what="Enter to close the error box")

        due = self.app.arm("开会了，带上笔记本", lead=4)
        self.app.await_alert(due, "开会了，带上笔记本")
        self.assert_announced(ALERT_TITLE, "开会了，带上笔记本")
        s.key("space")
        wait_for(lambda: not self.app.windows(ALERT_TITLE), what="Space to close the alert")


if __name__ == "__main__":
    main()
