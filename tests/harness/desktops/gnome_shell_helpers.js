// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
// Shell-side helpers, defined once per shell as global._ticora by the first script gnome.py
// runs through the shell's Eval: the panel's status icons of the AppIndicator extension, their
// menus, and a virtual pointer and keyboard that click and type as a user's devices do,
// through the compositor.
if (!global._ticora) {
    const { Clutter, GLib } = imports.gi;
    const Main = imports.ui.main;
    const seat = Clutter.get_default_backend().get_default_seat();
    const pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    const keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    const now = () => GLib.get_monotonic_time();
    const box = actor => {
        const [x, y] = actor.get_transformed_position();
        const [w, h] = actor.get_transformed_size();
        return [Math.round(x), Math.round(y), Math.round(w), Math.round(h)];
    };
    const labels = (actor, found) => {
        if (actor instanceof imports.gi.St.Label && actor.visible)
            found.push([actor.get_text(), box(actor)]);
        for (const child of actor.get_children())
            labels(child, found);
        return found;
    };
    global._ticora = {
        icons() {
            return Object.entries(Main.panel.statusArea)
                .filter(([key, icon]) => key.startsWith('appindicator') && icon._indicator)
                .map(([key, icon]) => ({
                    key, busName: icon._indicator.busName, box: box(icon),
                    shown: icon.visible && icon.get_stage() !== null && icon.mapped,
                    menuOpen: Boolean(icon.menu && icon.menu.isOpen),
                    entries: icon.menu && icon.menu.isOpen ? labels(icon.menu.actor, []) : [],
                }));
        },
        click(x, y, button) {
            pointer.notify_absolute_motion(now(), x, y);
            pointer.notify_button(now(), button, Clutter.ButtonState.PRESSED);
            pointer.notify_button(now(), button, Clutter.ButtonState.RELEASED);
        },
        key(keyvals) {
            for (const keyval of keyvals)
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.PRESSED);
            for (const keyval of keyvals.reverse())
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.RELEASED);
        },
        // One key every gapMs, on the compositor's clock, so that a busy test cannot bunch
        // them up.
        type(keyvals, gapMs) {
            this.keysLeft = keyvals.length;
            GLib.timeout_add(GLib.PRIORITY_HIGH, gapMs, () => {
                const keyval = keyvals[keyvals.length - this.keysLeft];
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.PRESSED);
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.RELEASED);
                this.keysLeft -= 1;
                return this.keysLeft > 0 ? GLib.SOURCE_CONTINUE : GLib.SOURCE_REMOVE;
            });
        },
        keysLeft: 0,
        ready() {
            return !Main.layoutManager._startingUp;
        },
    };
}
