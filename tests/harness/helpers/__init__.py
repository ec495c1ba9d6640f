# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The harness's helper programs, each a script run by the system's Python in a process of its
own, and the client (client.py) that the harness talks to them through."""
