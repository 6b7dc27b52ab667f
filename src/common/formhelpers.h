#pragma once
// Small pieces that several windows share: the key rule of the number
// boxes, the place of a dialog that opens at the top of the screen, and
// the title's note of a close put off until a run ends.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <string>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace orv {

// Added to a window's title when it was closed while a run goes on: it
// closes when the run ends.
inline constexpr const char* kClosesAfterRun = " - closes when the run ends";

// The key rule of a number box. Control characters (Backspace, Ctrl+A,
// Ctrl+C, Ctrl+V, Ctrl+X, Tab...) always pass; a printable character passes
// when it is one of `allowed` and the box would then hold no more than
// maxLength characters (-1: no limit). lengthAfter is the length the box
// would have with the character typed (over the selection, if any).
bool keyAccepted(const std::string& allowed, int maxLength, int lengthAfter, int code);

// True when `box` is to refuse the key press `key` by that rule: keys that
// type no character (Backspace, Delete, arrows, shortcuts with Ctrl, Alt or
// Meta) always pass, and a typed character counts as typed over the
// selection, so a full box takes a character over a selected one.
bool boxRefusesKey(const QLineEdit* box, const QKeyEvent* key, const std::string& allowed, int maxLength);

// Where a window frame of the given size stands horizontally centred at
// the top of the screen area `area`, never beyond its left edge.
QPoint topCentre(const QSize& frame, const QRect& area);

// Puts a window at the top centre of its screen's free area, first making
// it smaller where it is larger than that area and can shrink.
void placeAtTopCentre(QWidget* w);

// Puts the widgets into the Tab order one after the other, in the order
// given; the other widgets of the window keep their places.
void chainTabOrder(const std::vector<QWidget*>& widgets);

// Keeps the keyboard focus on the control that started a run. Disabling
// the focused control hands the focus on to the next one, so a keyboard
// user would find it elsewhere when the run ends; the control gets it back
// then, unless the user has put the focus somewhere else meanwhile.
class FocusKeeper {
public:
    // Called just before the run's controls are disabled, and just after.
    void beforeDisabling();
    void afterDisabling();
    // Called once the controls are enabled again.
    void restore();

private:
    QPointer<QWidget> held_;     // the control that had the focus
    QPointer<QWidget> handedTo_; // where the focus went when it was disabled
};

} // namespace orv
