# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The old home of X and MapWatcher, kept only for the two files that still import them from
here; the rest imports x11 and watchers."""
from .watchers import MapWatcher
from .x11 import X

__all__ = ["MapWatcher", "X"]
