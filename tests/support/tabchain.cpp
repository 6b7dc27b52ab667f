/*
 * Finds the controls of a window that a user can change and presses Tab and Shift+Tab through them
 * with simulated keys, to learn which ones the keyboard reaches. keyboardControls picks the
 * controls, chainOrder sorts them by the focus chain, and walkOneWay sends the keys and records
 * where the focus goes. walkTabChain runs that once in each direction and lists what was missed,
 * which keyboardReachesEveryControl turns into a test result. The window has to be shown and
 * active first, because visibility, covering and focus are read from the live widgets.
 */
#include "tabchain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

namespace orvtest {

namespace {

// Controls made of several widgets: what lies inside them is part of them.
bool isComposite(const QWidget* w) {
    // Subclasses match as well, since qobject_cast accepts derived classes.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QToolBar*>(w);
}

// Looks at ancestors only, so a combo box is not inside itself, while the line edit within it is.
// The window is left out of the search.
bool insideComposite(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (isComposite(p)) return true;
        // A scroll area's own scroll bars sit in containers of its own.
        if (p->objectName().startsWith(QLatin1String("qt_scrollarea_")) && qobject_cast<const QScrollBar*>(w))
            return true;
    }
    return false;
}

bool changeable(const QWidget* w) {
    // A read-only editor offers nothing to change and is no control here, although it may still
    // take the focus.
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
           w->inherits("orv::ColourSwatch");
}

// The control a focused widget belongs to: itself or its nearest ancestor
// among the controls.
QWidget* owner(QWidget* focus, const QList<QWidget*>& controls) {
    // The search goes upwards from the widget itself, so focus in the editor of a spin box counts
    // for the spin box. If no control is found the focused widget comes back, and callers that
    // need a control must test for it.
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (controls.contains(w)) return w;
    return focus;
}

// What counts as reached: a control, or the exclusive group a radio button
// belongs to (Tab enters such a group at its checked button only).
const QObject* unit(QWidget* w) {
    // The result serves only as an identity. Buttons in an exclusive QButtonGroup share the group,
    // auto-exclusive ones without such a group share their parent, and any other widget stands for
    // itself.
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        if (QButtonGroup* g = r->group(); g && g->exclusive()) return g;
        if (r->autoExclusive() && r->parentWidget()) return r->parentWidget();
    }
    return w;
}

// A control under another widget (a frame laid over it) cannot be seen.
bool covered(QWidget* w, QWidget* window) {
    // Only the centre point is tested, so a control covered just at its edge still counts as
    // visible. A child of the control lying on top does not cover it.
    const QWidget* top = window->childAt(w->mapTo(window, w->rect().center()));
    return top && top != w && !w->isAncestorOf(top);
}

// Compared with the whole flag because policies such as StrongFocus include TabFocus among other
// bits.
bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

// The controls in the order of the window's focus chain; controls outside
// the chain at its end.
QList<QWidget*> chainOrder(QWidget* window, const QList<QWidget*>& controls) {
    QList<QWidget*> order;
    QWidget* w = window->nextInFocusChain();
    // The chain is a ring through all widgets that normally leads back to the window; the guard
    // ends the loop if it does not.
    for (int guard = 0; w && w != window && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        QWidget* c = owner(w, controls);
        // Several widgets of the chain can belong to one control, which keeps the place of the
        // first.
        if (controls.contains(c) && !order.contains(c)) order << c;
    }
    for (QWidget* c : controls)
        if (!order.contains(c)) order << c;
    return order;
}

// Presses the key until the focus returns to the start, leaves the window or the limit is reached.
// Returns the names in the order visited and adds to keeps and reached.
QStringList walkOneWay(QWidget* window, const QList<QWidget*>& controls, bool forward, QStringList& keeps,
                       QSet<const QObject*>& reached) {
    const QList<QWidget*> chain = chainOrder(window, controls);
    // The walk starts where the window put the focus when it was shown,
    // else at the first control of its chain.
    QWidget* start = QApplication::focusWidget();
    if (start && start->window() == window) start = owner(start, controls);
    else start = nullptr;
    for (int k = 0; k < chain.size() && !start; ++k)
        if (takesTab(chain[k])) start = chain[k];
    QStringList order;
    if (!start) return order;
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Bounds the walk when the focus circles among some controls without coming back to the start.
    const int limit = 4 * (static_cast<int>(controls.size()) + 8);
    for (int i = 0; i < limit; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (!f || f->window() != window) break;
        QWidget* c = owner(f, controls);
        // The first round is always at the start, so coming back can be tested only from the
        // second on.
        if (i > 0 && c == start) break;
        order << controlName(c);
        reached.insert(unit(c));
        if (forward) QTest::keyClick(f, Qt::Key_Tab);
        else QTest::keyClick(f, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // The key did not move the focus out of the control, as with an editor that takes Tab as
        // text. Focus is then set by hand on the next control that takes Tab, so one such control
        // does not hide those behind it.
        if (now && owner(now, controls) == c) {
            // The control keeps the focus: note it and go on past it.
            if (!keeps.contains(controlName(c))) keeps << controlName(c);
            const int at = static_cast<int>(chain.indexOf(c));
            QWidget* next = nullptr;
            for (int k = 1; k < chain.size() && !next; ++k) {
                // Backwards, chain.size() - k steps forward equal k steps back and keep the index
                // from going negative: at 1 of 5 with k = 1 gives (1 + 4) % 5 = 0.
                QWidget* n = chain[(at + (forward ? k : chain.size() - k)) % chain.size()];
                if (takesTab(n)) next = n;
            }
            if (!next) break;
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            QApplication::processEvents();
        }
    }
    return order;
}

} // namespace

QList<QWidget*> keyboardControls(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Widgets in child windows, such as dialogs owned by this one, are left to their own walk.
        if (w->window() != window || !w->isVisible() || !w->isEnabled()) continue;
        // The focus policy is not looked at, so a control that refuses Tab stays in the list and
        // shows up as missed.
        if (!changeable(w) || insideComposite(w, window) || covered(w, window)) continue;
        out << w;
    }
    return out;
}

QString controlName(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    // Names starting with qt_ are given by Qt to its inner widgets and would tell the reader
    // nothing.
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QString t = !b->text().isEmpty() ? b->text() : b->toolTip();
        if (!t.isEmpty()) name += QStringLiteral(" \"%1\"").arg(t);
    }
    // The nearest named ancestor helps to find a control without a name, as in: QPushButton
    // "Apply" in exportPanel.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            name += QStringLiteral(" in ") + p->objectName();
            break;
        }
    return name;
}

TabWalk walkTabChain(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    // Events are handled before the controls are collected, so that layout and focus have settled.
    QApplication::processEvents();
    const QList<QWidget*> controls = keyboardControls(window);
    TabWalk walk;
    QSet<const QObject*> ahead, back;
    walk.forward = walkOneWay(window, controls, true, walk.keeps, ahead);
    // Starts from wherever the forward walk left the focus.
    walk.backward = walkOneWay(window, controls, false, walk.keeps, back);
    QSet<const QObject*> noted;
    for (QWidget* c : controls) {
        // Judged by unit, so a radio group counts as reached through any one of its buttons and is
        // listed once if missed, under its first button.
        const QObject* u = unit(c);
        if (noted.contains(u)) continue;
        noted.insert(u);
        if (!ahead.contains(u)) walk.missed << controlName(c);
        if (!back.contains(u)) walk.missedBack << controlName(c);
    }
    return walk;
}

// True once the focus is on the target or inside it, possibly without a key press. Unlike the walk
// above it does not step past a control that keeps Tab; it then presses on until the limit and
// returns false.
bool tabTo(QWidget* window, QWidget* target) {
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    QWidget* f = QApplication::focusWidget();
    // Without focus in the window the key would have no receiver, so the first control of the
    // chain that takes Tab gets it.
    if (!f || f->window() != window) {
        const QList<QWidget*> chain = chainOrder(window, keyboardControls(window));
        for (QWidget* c : chain)
            if (takesTab(c)) {
                c->setFocus(Qt::TabFocusReason);
                break;
            }
    }
    const int limit = 4 * (static_cast<int>(window->findChildren<QWidget*>().size()) + 8);
    for (int i = 0; i < limit; ++i) {
        f = QApplication::focusWidget();
        if (!f || f->window() != window) return false;
        if (f == target || target->isAncestorOf(f)) return true;
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
    }
    return false;
}

::testing::AssertionResult keyboardReachesEveryControl(QWidget* window, const QString& where) {
    const TabWalk w = walkTabChain(window);
    // A control that holds on to Tab fails the check even if all others were reached, since the
    // walk had to help the focus past it.
    if (w.missed.isEmpty() && w.missedBack.isEmpty() && w.keeps.isEmpty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << where.toStdString() << ":";
    if (w.forward.isEmpty()) r << "\n  no control takes the focus";
    if (!w.keeps.isEmpty()) r << "\n  Tab does not leave: " << w.keeps.join(", ").toStdString();
    if (!w.missed.isEmpty()) r << "\n  Tab never reaches: " << w.missed.join(", ").toStdString();
    if (!w.missedBack.isEmpty()) r << "\n  Shift+Tab never reaches: " << w.missedBack.join(", ").toStdString();
    r << "\n  Tab order: " << w.forward.join(", ").toStdString();
    return r;
}

} // namespace orvtest
