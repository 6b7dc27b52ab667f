#pragma once
// The keyboard's road through a window: from its first control, Tab (and
// Shift+Tab) is pressed as a user would, and every shown, enabled control
// a user can change must be reached, every grid and list left again. The
// controls are found in the window itself, so a control added later is
// checked without a new test.
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class QWidget;

namespace orvtest {

// The controls of `window` that a user can change and that are shown,
// enabled and not covered by another widget now: line edits and text editors that take typing, spin boxes,
// combo boxes, buttons of every kind, sliders and scroll bars of their own
// (not a list's or an editor's), grids, lists and trees, tab bars, and the
// colour swatches. The parts of a composite control (a combo box's text
// box, a list's scroll bars) count as the control itself.
QList<QWidget*> keyboardControls(QWidget* window);

// A control's name for messages: its object name, else its class and text,
// with the nearest named ancestor.
QString controlName(const QWidget* w);

struct TabWalk {
    QStringList forward;   // controls in the order Tab reached them
    QStringList backward;  // controls in the order Shift+Tab reached them
    QStringList missed;    // controls Tab never reached
    QStringList missedBack; // controls Shift+Tab never reached
    QStringList keeps;     // controls that Tab or Shift+Tab did not leave
};

// Shows and activates `window` and, from the control that has the focus
// then (else the first control of its chain), presses Tab until the focus
// comes back to it, then Shift+Tab the same
// way. A control that keeps the focus is noted and passed over by hand so
// that the walk goes on. Radio buttons of one exclusive group count as one
// control (Tab enters a group at its checked button; the arrows move in it).
TabWalk walkTabChain(QWidget* window);

// From the focus where it is (or the window's first control), presses Tab
// until `target` (or a widget inside it) has the focus, as a user would to
// reach it. False when Tab does not get there.
bool tabTo(QWidget* window, QWidget* target);

// Passes when the walk reached every control both ways and no control kept
// the focus (a window without controls passes); otherwise names what went
// wrong. `where` names the window or
// page in the message.
::testing::AssertionResult keyboardReachesEveryControl(QWidget* window, const QString& where);

} // namespace orvtest
