// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/window/window_state.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ticora {

// The top-level window: fixed size, minimise and close buttons only, closed by Esc.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();

    // The caption, the size inside the frame, the program's icon (message boxes and dialogs
    // carry it too) and the size of the font the controls share.
    void setUp(const QString &caption, QSize clientSize, const QIcon &icon, int fontPixelSize);
    // Enter presses this button, as in a dialog, unless the focus is on another button or
    // in a box that takes Enter itself.
    void setDefaultButton(QPushButton *button);

    // Centred on the screen the first time it is shown.
    void showCentred();
    // Shows or hides the window. Hidden so, it is put away in the tray: only the tray icon
    // brings it back, and showing it brings it back in the normal state.
    void setShown(bool shown);
    bool isHiddenInTray() const { return m_hiddenInTray; }
    // 0 normal, 1 maximised, 2 minimised.
    WindowState state() const;
    void setState(WindowState state);

Q_SIGNALS:
    // The size or the window state (normal, minimised) changed.
    void sizeChanged();
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Shows the hidden window again, in the normal state.
    void showRestored();

    QPointer<QPushButton> m_defaultButton;
    bool m_hiddenInTray = false;
};

} // namespace ticora
