#pragma once
// Building blocks shared by the translator's tabs: the frame that holds a
// tab's controls, its log box, its square picture buttons, and the few
// control kinds every tab places by position (twips as the window's design
// gives them, 15 to a pixel).
// Header-only, so the tab files of every workbench library can use it.
#include "wbcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStyle>
#include <QTabWidget>

namespace orv {

constexpr int kTwips = 15; // twips per pixel
constexpr int tw(int twips) { return twips / kTwips; }

// A colour written as &H00bbggrr (blue, green, red bytes).
inline QColor bgrColor(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// The window's background: &H00F6CEBB, red 187, green 206, blue 246.
inline QColor translatorBackground() { return bgrColor(0x00F6CEBB); }
// The text colour of the window's lists and combo boxes (navy).
inline QColor translatorListText() { return bgrColor(0x00800000); }

// Named controls placed in twips.
inline QLabel* makeCaption(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return l;
}

// The one frame of a tab page, filling the page.
inline QGroupBox* makeTabFrame(QWidget* page, const char* name, const QString& title = QString()) {
    auto* f = new QGroupBox(title, page);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(4, 4, 676, 668);
    return f;
}

// The log box at the bottom of a tab's frame under "Messages / Errors Log:",
// holding its opening text with the caret at the end. The program writes
// it, the user only reads it: it takes no typing, and Tab moves on to the
// next control.
inline QPlainTextEdit* makeTabLog(QGroupBox* frame, const char* name, const QString& openingText) {
    makeCaption(frame, QStringLiteral("Messages / Errors Log:"), 150, 8010, 3000, 240);
    auto* log = new QPlainTextEdit(frame);
    log->setObjectName(QString::fromLatin1(name));
    log->setReadOnly(true);
    log->setTabChangesFocus(true);
    log->setGeometry(tw(150), tw(8265), tw(7695), tw(1260));
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WorkbenchContext::setLog(log, openingText);
    return log;
}

// A button picture whose disabled form is plainly faded: the style's own
// greying leaves some pictures (a magnifier, a clear button) looking alive
// while a run has them locked.
inline QIcon tabButtonIcon(QStyle::StandardPixmap which) {
    const QPixmap normal = QApplication::style()->standardIcon(which).pixmap(QSize(24, 24));
    QPixmap faded(normal.size());
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.3);
        p.drawPixmap(0, 0, normal);
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

// A square picture button (585 x 585 twips) whose only text is its tooltip.
inline QPushButton* makeTabButton(QWidget* parent, const char* name, const QString& tip, QStyle::StandardPixmap icon,
                           int xTwips, int yTwips) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(tabButtonIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setGeometry(tw(xTwips), tw(yTwips), tw(585), tw(585));
    return b;
}

inline QListWidget* makeList(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return l;
}

// The row of a queue list that Remove acts on: the current row when it is
// selected, else -1 (after Tab into the list a row is current but not
// selected, and Remove then changes nothing).
inline int selectedRow(const QListWidget* list) {
    const int row = list->currentRow();
    const QListWidgetItem* item = row >= 0 ? list->item(row) : nullptr;
    return item && item->isSelected() ? row : -1;
}

inline QComboBox* makeCombo(QWidget* parent, const char* name, bool editable, int x, int y, int w, int h) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return c;
}

inline QLineEdit* makeBox(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return e;
}

inline QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return c;
}

inline QRadioButton* makeOption(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* o = new QRadioButton(text, parent);
    o->setObjectName(QString::fromLatin1(name));
    o->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return o;
}

// A frame's pair of unit or mode buttons, side by side under its tick box.
inline void makeOptionPair(QWidget* parent, QRadioButton*& first, const char* firstName, const QString& firstText,
                           QRadioButton*& second, const char* secondName, const QString& secondText) {
    first = makeOption(parent, firstName, firstText, 150, 580, 1500, 280);
    second = makeOption(parent, secondName, secondText, 1700, 580, 1800, 280);
    first->setEnabled(false);
    second->setEnabled(false);
}

inline QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title, int x, int y, int w, int h) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return f;
}

inline QLabel* makeHiddenLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

inline QListWidget* makeHiddenList(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

} // namespace orv
