/*
 * Draws two focusable controls and turns mouse and key input on the swatch into its clicked
 * signal. The swatch keeps its colour in its own palette, so the background fill, color() and the
 * focus frame share one value. Both paint handlers let the Qt base class draw first and lay the
 * frame on top.
 */
#include "stylecontrols.h"

#include "seams.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orv {

namespace {

// The focus frame: a band in the highlight colour along the edge, with a
// dotted line inside it that stands out from the colour under it.
void drawFocusFrame(QWidget* w, const QColor& under) {
    QPainter p(w);
    const QRect r = w->rect();
    p.setPen(QPen(w->palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(under.lightness() > 128 ? Qt::black : Qt::white, 1, Qt::DotLine));
    // A one pixel outline ends one pixel past the rectangle's right and bottom, hence -4 against
    // 3: at width 20 the dots run at x 3 and 16, three pixels inside either edge.
    p.drawRect(r.adjusted(3, 3, -4, -4));
}

} // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setColor(Qt::white);
}

QColor ColourSwatch::color() const { return palette().color(QPalette::Window); }

void ColourSwatch::setColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

bool ColourSwatch::chooseColor(QWidget* dialogParent) {
    QColor c = color();
    if (!Dialogs::instance().chooseColor(dialogParent, c) || !c.isValid()) return false;
    setColor(c);
    return true;
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* e) {
    // Dragging off the box before the release calls the click off.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        e->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void ColourSwatch::keyPressEvent(QKeyEvent* e) {
    // The keypad's Enter carries KeypadModifier, so that one is let through; with Shift, Ctrl or
    // Alt held, the key goes to QLabel.
    const bool plain = !(e->modifiers() & ~(Qt::KeypadModifier));
    if (plain && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

void ColourSwatch::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    if (hasFocus()) drawFocusFrame(this, color());
}

ValueBar::ValueBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ValueBar::paintEvent(QPaintEvent* e) {
    QScrollBar::paintEvent(e);
    if (hasFocus()) drawFocusFrame(this, palette().color(QPalette::Button));
}

} // namespace orv
