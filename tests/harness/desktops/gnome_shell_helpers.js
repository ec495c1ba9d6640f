// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
// Shell-side helpers, defined once per shell as global._ticora by the first script gnome.py
// runs through the shell's Eval: the panel's status icons of the AppIndicator extension, their
// menus, a virtual pointer and keyboard that click and type as a user's devices do, through
// the compositor, and the windows as the compositor holds them, native Wayland ones among them
// (a target is {pid} for a Wayland client's window, {xid} for an X client's).
if (!global._ticora) {
    const { Clutter, GLib, Meta } = imports.gi;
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
    const xidOf = window => {
        const found = /^0x([0-9a-f]+)/.exec(window.get_description() || '');
        return found ? parseInt(found[1], 16) : null;
    };
    const metaWindow = target => global.display.list_all_windows().find(window =>
        target.pid !== undefined
            ? window.get_pid() === target.pid
              && window.get_client_type() === Meta.WindowClientType.WAYLAND
            : xidOf(window) === target.xid);
    const stacked = () => global.display.sort_windows_by_stacking(
        global.display.list_all_windows());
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
        window(target) {
            const window = metaWindow(target);
            if (!window)
                return null;
            const rect = window.get_frame_rect();
            return {
                shown: window.showing_on_its_workspace() && !window.minimized,
                focused: global.display.focus_window === window,
                fullscreen: window.is_fullscreen(),
                rect: [rect.x, rect.y, rect.width, rect.height],
            };
        },
        isAbove(target, other) {
            const order = stacked();
            return order.indexOf(metaWindow(target)) > order.indexOf(metaWindow(other));
        },
        activate(target) {
            metaWindow(target).activate(global.get_current_time());
        },
        fullscreen(target) {
            metaWindow(target).make_fullscreen();
        },
        moveTo(target, x, y) {
            metaWindow(target).move_frame(true, x, y);
        },
        // Keeps the shell busy for ms, as a slow desktop is, once a window of the program pid
        // has come up.
        stallOnce(pid, ms) {
            const id = global.display.connect('window-created', (_display, window) => {
                if (window.get_pid() !== pid)
                    return;
                global.display.disconnect(id);
                GLib.idle_add(GLib.PRIORITY_HIGH, () => {
                    const end = GLib.get_monotonic_time() + ms * 1000;
                    while (GLib.get_monotonic_time() < end)
                        ;
                    this.stalled += 1;
                    return GLib.SOURCE_REMOVE;
                });
            });
        },
        stalled: 0,
        ready() {
            return !Main.layoutManager._startingUp;
        },
    };
}
