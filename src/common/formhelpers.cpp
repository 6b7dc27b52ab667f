/*
 * Filters typed keys, places windows at the top of the screen and gives the focus back after a
 * run. boxRefusesKey works out the length a key would lead to and leaves the decision to
 * keyAccepted. FocusKeeper needs its calls in the order beforeDisabling, afterDisabling, restore.
 */
#include "formhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orv {

bool keyAccepted(const std::string& allowed, int maxLength, int lengthAfter, int code) {
    if (code >= 0 && code < 32) return true; // Backspace, Tab, Ctrl+A/C/V/X: no character lands
    // Characters beyond ASCII are refused before the cast could turn them into a different char.
    if (code >= 127 || allowed.find(static_cast<char>(code)) == std::string::npos) return false;
    return maxLength < 0 || lengthAfter <= maxLength;
}

bool boxRefusesKey(const QLineEdit* box, const QKeyEvent* key, const std::string& allowed, int maxLength) {
    // Shortcuts (Ctrl+A, Ctrl+X, Ctrl+Z...) type nothing, whatever text they carry.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || text[0].unicode() == 127) return false; // Delete, arrows, Home
    // With 5 characters of which 2 are selected, typing one leaves 5 - 2 + 1 = 4.
    const int after = box->text().size() - box->selectedText().size() + 1;
    return !keyAccepted(allowed, maxLength, after, text[0].unicode());
}

QPoint topCentre(const QSize& frame, const QRect& area) {
    return {area.x() + std::max(0, (area.width() - frame.width()) / 2), area.y()};
}

void placeAtTopCentre(QWidget* w) {
    const QScreen* screen = w->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // resize sets the size without the window frame, so the frame's share is taken off the area
    // first.
    const QSize room = area.size() - (w->frameGeometry().size() - w->size());
    if (w->width() > room.width() || w->height() > room.height())
        w->resize(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
    w->move(topCentre(w->frameGeometry().size(), area));
}

void chainTabOrder(const std::vector<QWidget*>& widgets) {
    for (size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void FocusKeeper::beforeDisabling() {
    held_ = QApplication::focusWidget();
    // Until afterDisabling runs both pointers agree, and restore then moves nothing.
    handedTo_ = held_;
}

void FocusKeeper::afterDisabling() { handedTo_ = QApplication::focusWidget(); }

void FocusKeeper::restore() {
    QWidget* held = held_;
    const bool moved = held && handedTo_ != held_;
    const bool untouched = QApplication::focusWidget() == handedTo_.data();
    held_ = nullptr;
    handedTo_ = nullptr;
    // A control deleted during the run has made its QPointer null, so moved is false.
    if (moved && untouched && held->isEnabled() && held->isVisible()) held->setFocus(Qt::OtherFocusReason);
}

} // namespace orv
