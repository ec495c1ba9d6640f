# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""An accessible object's role by what it means, for the helpers that read the accessibility bus:
the role's number in AT-SPI, named as pyatspi's own table names it ("push button"). The name
the installed AT-SPI gives a role to show may change (2.56 renamed that one "button")."""
from pyatspi.role import ROLE_NAMES


def role_of(acc):
    role = int(acc.getRole())
    return ROLE_NAMES.get(role, f"role {role}")
