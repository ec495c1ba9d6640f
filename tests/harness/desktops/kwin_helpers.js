// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
// KWin-side helpers (KWin 5.27's scripting), put before each script kde_wayland.py runs: the
// windows as the compositor holds them, native Wayland ones among them (a target is {pid} for a
// Wayland client's window, {xid} for an X client's), and plasmashell's panel. A script answers
// once, with reply(): a line "ticora-reply TOKEN JSON" on KWin's output.
const ticora = {
    find(target) {
        // Only an X client's window has a windowId.
        return workspace.clientList().find(c => target.pid !== undefined
            ? c.pid === target.pid && c.windowId === undefined
            : c.windowId === target.xid) || null;
    },
    rect(c) {
        const g = c.frameGeometry;
        return [Math.round(g.x), Math.round(g.y), Math.round(g.width), Math.round(g.height)];
    },
    window(target) {
        const c = this.find(target);
        return c && {
            shown: !c.minimized && !c.hidden && !c.deleted,
            focused: workspace.activeClient === c,
            fullscreen: c.fullScreen,
            rect: this.rect(c),
        };
    },
    // clients' stackingOrder: their place in KWin's stacking, bottom first, layers and all.
    isAbove(target, other) {
        const [a, b] = [this.find(target), this.find(other)];
        return Boolean(a && b) && a.stackingOrder > b.stackingOrder;
    },
    activate(target) {
        workspace.activeClient = this.find(target);
        return true;
    },
    fullscreen(target) {
        this.find(target).fullScreen = true;
        return true;
    },
    moveTo(target, x, y) {
        const c = this.find(target);
        const g = c.frameGeometry;
        c.frameGeometry = {x: x, y: y, width: g.width, height: g.height};
        return true;
    },
    panel() {
        const c = workspace.clientList().find(c => c.dock && c.resourceName === 'plasmashell'
            && !c.hidden);
        return c ? this.rect(c) : null;
    },
    reply(token, answer) {
        let value;
        try {
            value = {value: answer()};
        } catch (error) {
            value = {error: String(error)};
        }
        print('ticora-reply ' + token + ' ' + JSON.stringify(value));
    },
};
