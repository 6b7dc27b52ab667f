#pragma once
// The background component: attached to a widget, it shows the widget's own
// drawing with every pixel drawn in the face colour replaced by a
// background of its own (a solid colour, a tiled picture or a two-colour
// gradient). Everything else the widget draws, and every child widget,
// keeps its colours. Attached buttons are also repainted when the mouse
// comes over them, when it leaves, and on presses and releases.
//
// The settings live on the widget as dynamic properties, the way the
// widget's other properties do, and are read anew at every repaint:
//   "ImSubClassed"      true while the component is attached
//   "MyStyle"           0 solid colour, 1 picture, 2 gradient
//   "MySolidColor"      the solid colour, RGB with red in the low byte
//   "MyPicture"         the picture (QPixmap), tiled from the top left corner
//   "MyGradientColor1", "MyGradientColor2"   the gradient's two colours, RGB
//   "MyGradientDir"     1: left to right; any other value: top to bottom
// Colours are given as &H00bbggrr values; one with the high bit set names
// a system colour (its low bits are the index), which is stored as its
// current RGB value. A colour given as 0 is not stored, so an unset colour
// reads 0 and draws black.
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <map>

class QEvent;
class QImage;
class QPainter;
class QWidget;

namespace orv {

enum BackgroundStyle { kSolidBackground = 0, kPictureBackground = 1, kGradientBackground = 2 };

// The background settings of one widget.
struct BackgroundSettings {
    int style = kSolidBackground;
    uint32_t solidColour = 0;
    QPixmap picture;
    int gradientDir = 0;
    uint32_t gradientColour1 = 0;
    uint32_t gradientColour2 = 0;
};

// One attachment's request, as SubClassMe takes it.
struct BackgroundRequest {
    int style = kSolidBackground;
    QPixmap picture; // null: none given
    uint32_t solidColour = 0;
    int gradientDir = 0;
    uint32_t gradientColour1 = 0;
    uint32_t gradientColour2 = 0;
};

// The RGB value of a colour; a system colour (high bit set) becomes the
// application palette's current colour for it, an unknown index black.
uint32_t resolveColour(uint32_t colour);

// The settings after an attachment: style and gradient direction are
// replaced, the picture only when one is given, and each colour only when
// it is not 0 (the earlier value stays otherwise).
BackgroundSettings attachedSettings(const BackgroundSettings& earlier, const BackgroundRequest& request);

// The settings stored on a widget, and storing them.
BackgroundSettings readBackground(const QObject* widget);
void writeBackground(QObject* widget, const BackgroundSettings& s);

// Fills x .. x+width (along x) or y .. y+height with one-pixel lines from
// colour 1 to colour 2: n = width or height, each channel steps by
// (end - start) / n in single precision, and line i (0 to n, both included)
// takes the channel values start + i * step rounded half to even. Along x,
// line i runs from (x + i, y) down to the row before `height`; otherwise
// from (x, y + i) across to the column before `width`. Both colours come
// back as RGB (system colours resolved). A length of 0 draws one line in
// colour 1.
void DrawGradient(uint32_t& colour1, uint32_t& colour2, int x, int y, int width, int height, QPainter& dc,
                  bool alongX);

// Paints the background of the settings over a surface of the given size
// (from its top left corner). A style other than 0, 1 and 2 paints nothing.
void paintBackground(QPainter& p, int width, int height, const BackgroundSettings& s);

// The background shown where `own` (a widget's own drawing) has exactly
// the face colour, transparent everywhere else. Both images have one size.
QImage faceReplaced(const QImage& own, uint32_t faceRgb, const QImage& background);

// The colour a widget's face is drawn in: the pane of a tab control as its
// style fills it, for every other widget the palette's button colour.
uint32_t faceColour(const QWidget* w);

// The component. It ends, detaching from every widget, with its parent
// (the host window).
class CSubclass : public QObject {
    Q_OBJECT
public:
    explicit CSubclass(QObject* host = nullptr);
    ~CSubclass() override;

    // Attaches to the widget (detaching first when it is attached) with the
    // given background and repaints it.
    void SubClassMe(QWidget* w, int style, const QPixmap& picture, uint32_t solidColour, int gradientDir = 0,
                    uint32_t gradientColour1 = 0, uint32_t gradientColour2 = 0);
    // Detaches from every widget, the last attached first.
    void Subclass_StopAll();

    bool isAttached(const QWidget* w) const;
    // The hover flag and timer of an attached button.
    bool isHovered(const QWidget* w) const;
    bool hoverTimerRunning(const QWidget* w) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    struct Record {
        QPointer<QWidget> widget;
        QPointer<QWidget> layer; // the background under the widget's children
        int order = 0;     // attachment order, for detaching the last first
        int timerId = 0;   // hover timer, 0 when stopped
        bool hover = false;
    };
    // What an attached widget's events do: buttons follow the mouse and
    // the keyboard; every widget's layer follows its size.
    void zSubclass_Proc(Record& r, QEvent* e);
    void detach(QWidget* w);
    void stopHoverTimer(Record& r);
    bool cursorOver(const QWidget* w) const;

    std::map<const QWidget*, Record> records_;
    int nextOrder_ = 0;
};

} // namespace orv
