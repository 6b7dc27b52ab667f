#pragma once
// The controls that hold style values in the style dialogs and the export
// options: a colour swatch and a value bar. Both take the focus from Tab
// and show it with a frame; a swatch asks for a colour on a click, Space or
// Return, a bar moves with the arrow and page keys.
#include <QColor>
#include <QLabel>
#include <QScrollBar>

namespace orv {

// A box filled with its colour.
class ColourSwatch : public QLabel {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    QColor color() const;
    void setColor(const QColor& c);
    // Asks for another colour through the dialog seam, starting from this
    // one. True when one was chosen; the swatch then holds it. Cancel keeps
    // the colour.
    bool chooseColor(QWidget* dialogParent);

signals:
    // A left click, Space, Return or Enter.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// A scroll bar that stands for a value beside it (a scale, an opacity, a
// width, a level of detail).
class ValueBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ValueBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace orv
