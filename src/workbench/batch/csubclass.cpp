/*
 * Puts a chosen background behind a widget's own drawing and keeps attached buttons repainted as
 * the mouse and keyboard act on them. SubClassMe stores the settings as properties on the widget,
 * gives it a child layer and installs an event filter. When the layer paints, it renders the host
 * into one image and the background into another, then draws the background where the host's pixel
 * equals its face colour. The event filter, the hover timer and the detaching code share one
 * record per widget in records_, and a record's timer must be stopped before the record is erased.
 */
#include "csubclass.h"
#include "tabparts.h"

#include "common/numtext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTimerEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace orv {

namespace {

constexpr uint32_t kSystemColour = 0x80000000u;

// Red goes into the low byte, the reverse of QRgb: red 255, green 128, blue 0 gives 0x000080FF.
uint32_t packRgb(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The palette colour that stands for a system colour index; false for an
// index without one.
bool systemColour(uint32_t index, QColor& c) {
    const QPalette pal = QApplication::palette();
    struct Entry {
        uint32_t index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static const Entry table[] = {
        {4, QPalette::Active, QPalette::Window},           // menu
        {5, QPalette::Active, QPalette::Base},             // window
        {7, QPalette::Active, QPalette::WindowText},       // menu text
        {8, QPalette::Active, QPalette::Text},             // window text
        {13, QPalette::Active, QPalette::Highlight},       // highlight
        {14, QPalette::Active, QPalette::HighlightedText}, // highlighted text
        {15, QPalette::Active, QPalette::Button},          // button face
        {16, QPalette::Active, QPalette::Dark},            // button shadow
        {17, QPalette::Disabled, QPalette::Text},          // grey text
        {18, QPalette::Active, QPalette::ButtonText},      // button text
        {20, QPalette::Active, QPalette::Light},           // button highlight
        {21, QPalette::Active, QPalette::Shadow},          // dark shadow
        {22, QPalette::Active, QPalette::Midlight},        // light
        {23, QPalette::Active, QPalette::ToolTipText},     // tip text
        {24, QPalette::Active, QPalette::ToolTipBase},     // tip background
    };
    for (const Entry& e : table)
        if (e.index == index) {
            c = pal.color(e.group, e.role);
            return true;
        }
    return false;
}

uint8_t channel(uint32_t rgb, int shift) { return uint8_t((rgb >> shift) & 0xFF); }

// Lays the widget's background under its children: it paints the
// background wherever its host draws the face colour and is transparent
// elsewhere, so the host's other pixels and its children show unchanged.
class BackgroundLayer : public QWidget {
public:
    explicit BackgroundLayer(QWidget* host) : QWidget(host) {
        // Without this the layer would take the clicks and moves meant for its host.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
        // The layer is itself a child of the host, so it has to go beneath its siblings or it
        // would cover them. A child added to a host already on screen stays hidden until shown.
        lower();
        show();
    }

protected:
    // Only the part to repaint is drawn, in surfaces of its size.
    void paintEvent(QPaintEvent* e) override {
        QWidget* host = parentWidget();
        const QRect part = e->rect();
        const qreal dpr = devicePixelRatioF();
        auto surface = [&] {
            // The image is sized in device pixels, so a 10 x 10 part at ratio 2 needs 20 x 20.
            // With the ratio set on the image, painting on it still uses widget coordinates.
            QImage img((QSizeF(part.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            return img;
        };
        // The host's own drawing of the part, without its children (render
        // puts the region's top left corner at the offset given).
        QImage own = surface();
        // The empty flags matter: this layer is one of the host's children, so rendering children
        // would call this paint code again from within itself.
        host->render(&own, QPoint(), QRegion(part), QWidget::RenderFlags());
        // The background of the whole widget, seen through the part.
        QImage background = surface();
        {
            QPainter bp(&background);
            // Moves the widget's origin so that the part's corner lands on the image's corner: for
            // a part at (40, 10), widget pixel (40, 10) becomes (0, 0). Gradients and tiles thus
            // line up however the repaint is divided.
            bp.translate(-part.topLeft());
            paintBackground(bp, width(), height(), readBackground(host));
        }
        QPainter p(this);
        p.drawImage(part.topLeft(), faceReplaced(own, faceColour(host), background));
    }
};

} // namespace

uint32_t resolveColour(uint32_t colour) {
    // A plain colour loses its top byte. For a system colour the high bit is cleared to leave the
    // index, so 0x80000005 looks up index 5.
    if (!(colour & kSystemColour)) return colour & 0x00FFFFFFu;
    QColor c;
    return systemColour(colour & ~kSystemColour, c) ? packRgb(c) : 0;
}

BackgroundSettings attachedSettings(const BackgroundSettings& earlier, const BackgroundRequest& request) {
    BackgroundSettings s = earlier;
    s.style = request.style;
    s.gradientDir = request.gradientDir;
    if (!request.picture.isNull()) s.picture = request.picture;
    // The test is on the colour as given, before resolving: a system colour that is currently
    // black is stored as 0, while a given 0 keeps the earlier value.
    if (request.solidColour != 0) s.solidColour = resolveColour(request.solidColour);
    if (request.gradientColour1 != 0) s.gradientColour1 = resolveColour(request.gradientColour1);
    if (request.gradientColour2 != 0) s.gradientColour2 = resolveColour(request.gradientColour2);
    return s;
}

BackgroundSettings readBackground(const QObject* w) {
    // A property that was never set converts to 0 or a null picture, so a widget without settings
    // reads as solid style with colour 0.
    BackgroundSettings s;
    s.style = w->property("MyStyle").toInt();
    s.solidColour = w->property("MySolidColor").toUInt();
    s.picture = w->property("MyPicture").value<QPixmap>();
    s.gradientDir = w->property("MyGradientDir").toInt();
    s.gradientColour1 = w->property("MyGradientColor1").toUInt();
    s.gradientColour2 = w->property("MyGradientColor2").toUInt();
    return s;
}

void writeBackground(QObject* w, const BackgroundSettings& s) {
    w->setProperty("MyStyle", s.style);
    w->setProperty("MySolidColor", s.solidColour);
    // Setting an invalid QVariant removes the dynamic property, so no empty picture is left on the
    // widget.
    w->setProperty("MyPicture", s.picture.isNull() ? QVariant() : QVariant::fromValue(s.picture));
    w->setProperty("MyGradientDir", s.gradientDir);
    w->setProperty("MyGradientColor1", s.gradientColour1);
    w->setProperty("MyGradientColor2", s.gradientColour2);
}

void DrawGradient(uint32_t& colour1, uint32_t& colour2, int x, int y, int width, int height, QPainter& dc,
                  bool alongX) {
    colour1 = resolveColour(colour1);
    colour2 = resolveColour(colour2);
    const int n = alongX ? width : height;
    float step[3] = {0, 0, 0};
    for (int k = 0; k < 3 && n != 0; ++k)
        step[k] = float(int(channel(colour2, 8 * k)) - int(channel(colour1, 8 * k))) / float(n);
    for (int i = 0; i <= std::max(n, 0); ++i) {
        int value[3];
        for (int k = 0; k < 3; ++k) {
            // Each value is computed from the start colour, so rounding does not build up from
            // line to line. A channel going from 0 to 5 over n = 2 has step 2.5: the lines get 0,
            // 2 (2.5 rounded to even) and 5.
            const float v = float(channel(colour1, 8 * k)) + float(i) * step[k];
            value[k] = std::clamp(int(VbRound(double(v))), 0, 255);
        }
        const QColor c(value[0], value[1], value[2]);
        if (alongX) {
            // Here height is an end coordinate, not a length: y = 3 and height = 10 fill 7 rows.
            // The test skips an empty or negative span.
            if (height > y) dc.fillRect(QRect(x + i, y, 1, height - y), c);
        } else if (width > x) {
            dc.fillRect(QRect(x, y + i, width - x, 1), c);
        }
    }
}

void paintBackground(QPainter& p, int width, int height, const BackgroundSettings& s) {
    switch (s.style) {
    case kSolidBackground:
        p.fillRect(QRect(0, 0, width, height), bgrColor(s.solidColour));
        break;
    case kPictureBackground:
        if (!s.picture.isNull()) p.fillRect(QRect(0, 0, width, height), QBrush(s.picture));
        break;
    case kGradientBackground: {
        // DrawGradient writes the resolved colours back through its references, so it gets copies
        // and the settings stay unchanged.
        uint32_t c1 = s.gradientColour1, c2 = s.gradientColour2;
        DrawGradient(c1, c2, 0, 0, width, height, p, s.gradientDir == 1);
        break;
    }
    default:
        break;
    }
}

QImage faceReplaced(const QImage& own, uint32_t faceRgb, const QImage& background) {
    const QImage src = own.convertToFormat(QImage::Format_ARGB32);
    const QImage bg = background.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32);
    out.setDevicePixelRatio(own.devicePixelRatio());
    out.fill(Qt::transparent);
    // qRgb sets alpha to 255, so a match needs a fully opaque pixel with all three channels equal.
    // A blended edge pixel that differs by one step keeps the host's drawing.
    const QRgb face = qRgb(channel(faceRgb, 0), channel(faceRgb, 8), channel(faceRgb, 16));
    // The smaller of the two sizes bounds the loops, so no row or column is read outside either
    // image; pixels beyond it stay transparent.
    const int h = std::min(src.height(), bg.height()), w = std::min(src.width(), bg.width());
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(bg.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (s[x] == face) o[x] = b[x];
    }
    return out;
}

uint32_t faceColour(const QWidget* w) {
    if (qobject_cast<const QTabWidget*>(w)) {
        // The style's own pane, sampled in its middle.
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(w);
        opt.rect = QRect(0, 0, 32, 32);
        QImage img(opt.rect.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        w->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, w);
        // The painter has to finish with the image before its pixel is read; the middle is sampled
        // to stay clear of the frame's border.
        p.end();
        return packRgb(img.pixelColor(16, 16));
    }
    return packRgb(w->palette().color(QPalette::Button));
}

CSubclass::CSubclass(QObject* host) : QObject(host) {}

// Destroying the object would end the event filter by itself, but the layers and the
// "ImSubClassed" property would remain on the widgets.
CSubclass::~CSubclass() { Subclass_StopAll(); }

void CSubclass::SubClassMe(QWidget* w, int style, const QPixmap& picture, uint32_t solidColour, int gradientDir,
                           uint32_t gradientColour1, uint32_t gradientColour2) {
    if (!w) return;
    // Detaching first prevents a second layer on the same widget. It leaves the background
    // properties in place, so the earlier settings can still be merged below.
    if (w->property("ImSubClassed").toBool()) detach(w);
    Record r;
    r.widget = w;
    r.order = ++nextOrder_;
    r.layer = new BackgroundLayer(w);
    records_[w] = r;
    w->installEventFilter(this);
    // The widget is already being destroyed here, so its pointer serves only as the map key. The
    // record must go, or a new widget at the same address would find it.
    connect(w, &QObject::destroyed, this, [this, w] {
        auto it = records_.find(w);
        if (it == records_.end()) return;
        if (it->second.timerId) killTimer(it->second.timerId);
        records_.erase(it);
    });
    writeBackground(w, attachedSettings(readBackground(w), {style, picture, solidColour, gradientDir,
                                                            gradientColour1, gradientColour2}));
    w->update();
    w->setProperty("ImSubClassed", true);
}

void CSubclass::detach(QWidget* w) {
    auto it = records_.find(w);
    if (it == records_.end()) return;
    Record& r = it->second;
    // The timer's id is kept only in the record, so it must be killed before the record is erased;
    // r is invalid after the erase.
    stopHoverTimer(r);
    w->removeEventFilter(this);
    disconnect(w, &QObject::destroyed, this, nullptr);
    delete r.layer.data();
    records_.erase(it);
}

void CSubclass::Subclass_StopAll() {
    // The widgets are copied out first because detach erases from records_, which would invalidate
    // a loop running over the map.
    std::vector<std::pair<int, QWidget*>> attached;
    for (auto& [key, r] : records_)
        if (r.widget) attached.emplace_back(r.order, r.widget.data());
    // Sorting through reverse iterators gives descending order: attachments 1, 2, 3 are detached
    // as 3, 2, 1.
    std::sort(attached.rbegin(), attached.rend());
    for (auto& [order, w] : attached) {
        w->setProperty("ImSubClassed", false);
        detach(w);
    }
    records_.clear();
}

bool CSubclass::isAttached(const QWidget* w) const { return records_.count(w) != 0; }

bool CSubclass::isHovered(const QWidget* w) const {
    auto it = records_.find(w);
    return it != records_.end() && it->second.hover;
}

bool CSubclass::hoverTimerRunning(const QWidget* w) const {
    auto it = records_.find(w);
    return it != records_.end() && it->second.timerId != 0;
}

bool CSubclass::eventFilter(QObject* watched, QEvent* e) {
    auto it = records_.find(qobject_cast<QWidget*>(watched));
    if (it != records_.end() && it->second.widget) zSubclass_Proc(it->second, e);
    // The repaints requested by the filter are only scheduled by update(), so the widget handles
    // the event first and is then painted in its new state.
    return false; // the widget's own handling always follows
}

bool CSubclass::cursorOver(const QWidget* w) const {
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    // A cursor over a child of the widget counts as over the widget; one over another window
    // covering it does not.
    return under && (under == w || w->isAncestorOf(under));
}

void CSubclass::stopHoverTimer(Record& r) {
    if (r.timerId) killTimer(r.timerId);
    r.timerId = 0;
}

void CSubclass::zSubclass_Proc(Record& r, QEvent* e) {
    QWidget* w = r.widget;
    // Resizing comes before the button test because every attached widget has a layer that must
    // keep its host's size.
    if (e->type() == QEvent::Resize) {
        if (r.layer) r.layer->setGeometry(w->rect());
        return;
    }
    if (!qobject_cast<QAbstractButton*>(w)) return;
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
        if (!cursorOver(w)) {
            // Only the flag is cleared here. A running hover timer finds the cursor outside at its
            // next tick, then stops itself and requests the repaint.
            r.hover = false;
        } else if (!r.hover) {
            r.hover = true;
            w->update();
            // Leave events are not handled here, so the timer polls for the cursor leaving. An id
            // already held is kept, as overwriting it would leave that timer running with no way
            // to stop it.
            if (!r.timerId) r.timerId = startTimer(1);
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) w->update();
        break;
    case QEvent::KeyRelease:
        w->update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) w->update();
        break;
    default:
        break;
    }
}

void CSubclass::timerEvent(QTimerEvent* e) {
    for (auto& [key, r] : records_) {
        // Each hovered button has its own timer, so the id picks out the one record this tick
        // belongs to.
        if (r.timerId != e->timerId() || !r.widget) continue;
        if (!cursorOver(r.widget)) {
            stopHoverTimer(r);
            r.hover = false;
            r.widget->update();
        } else {
            // Sets the flag again if a move event cleared it and the cursor came back before this
            // tick; no repaint is requested.
            r.hover = true;
        }
        return;
    }
}

} // namespace orv
