// The background component: the gradient read back pixel by pixel, the
// attach rule, what takes the background and what keeps its look, the
// button hover, and the detaching when the host window goes.
#include "workbench/batch/csubclass.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orv;

namespace {

QColor rgbOf(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
uint32_t bgr(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

const QColor kMarker(10, 200, 30); // what the surface held before

TEST(DrawGradient, LinesAreRoundedHalfToEvenAndTheLastLineLiesPastTheRectangle) {
    struct Case {
        const char* name;
        uint32_t from, to;
        int width, height;
        bool alongX;
        std::vector<QColor> lines; // line i at x = i (along x) or y = i
    };
    const Case cases[] = {
        // 127.5 goes to the even neighbour 128.
        {"black to white along x", 0x000000, 0xFFFFFF, 2, 3, true, {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
        // 2.5 goes to 2, 7.5 to 8.
        {"per channel, top to bottom", bgr(0, 10, 5), bgr(5, 0, 20), 4, 2, false,
         {{0, 10, 5}, {2, 5, 12}, {5, 0, 20}}},
        {"white to black along x, width 4", 0xFFFFFF, 0x000000, 4, 2, true,
         {{255, 255, 255}, {191, 191, 191}, {128, 128, 128}, {64, 64, 64}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(kMarker);
        uint32_t c1 = c.from, c2 = c.to;
        {
            QPainter p(&img);
            DrawGradient(c1, c2, 0, 0, c.width, c.height, p, c.alongX);
        }
        const int n = int(c.lines.size());
        for (int i = 0; i < n; ++i) {
            // A line runs to the row (column) before the height (width).
            const int across = c.alongX ? c.height : c.width;
            for (int k = 0; k < across; ++k) {
                const QPoint at = c.alongX ? QPoint(i, k) : QPoint(k, i);
                EXPECT_EQ(img.pixelColor(at), c.lines[size_t(i)]) << "line " << i << " at " << k;
            }
            const QPoint past = c.alongX ? QPoint(i, across) : QPoint(across, i);
            EXPECT_EQ(img.pixelColor(past), kMarker) << "line " << i;
        }
        const QPoint after = c.alongX ? QPoint(n, 0) : QPoint(0, n);
        EXPECT_EQ(img.pixelColor(after), kMarker);
    }
}

TEST(DrawGradient, SystemColoursComeBackAsTheirRgb) {
    const QColor face = QApplication::palette().color(QPalette::Button);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(kMarker);
    uint32_t c1 = 0x8000000F, c2 = 0x00FF0000; // button face to blue
    {
        QPainter p(&img);
        DrawGradient(c1, c2, 0, 0, 2, 2, p, true);
    }
    EXPECT_EQ(rgbOf(c1), face);
    EXPECT_EQ(c2, 0x00FF0000u);
    EXPECT_EQ(img.pixelColor(0, 1), face);
    EXPECT_EQ(img.pixelColor(2, 0), QColor(0, 0, 255));
}

// A tab control with one page holding a button and a label of its own
// colour, as the translator's tabs are built.
struct TabFixture {
    TabFixture() {
        tabs.resize(300, 200);
        page = new QWidget;
        tabs.addTab(page, "One");
        tabs.addTab(new QWidget, "Two");
        button = new QPushButton("Update", page);
        button->setGeometry(20, 20, 90, 30);
        label = new QLabel("own", page);
        label->setGeometry(150, 20, 60, 30);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, QColor(255, 255, 160));
        label->setPalette(p);
        tabs.show();
        QApplication::processEvents();
    }
    QImage shot() {
        QApplication::processEvents();
        return tabs.grab().toImage();
    }
    QPoint pagePoint(int x, int y) const { return page->mapTo(&tabs, QPoint(x, y)); }
    // A point on the page with nothing over it.
    QPoint bare() const { return pagePoint(page->width() - 20, page->height() - 20); }

    QTabWidget tabs;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
    QLabel* label = nullptr;
};

// The fill of a plain button of the same size and text, at a point without text.
QColor plainButtonFill(const QPushButton* b, QPoint at) {
    QPushButton ref(b->text());
    ref.resize(b->size());
    return ref.grab().toImage().pixelColor(at);
}

// What paintBackground makes of the settings over the widget's size.
QImage backgroundOf(const QWidget& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(kMarker);
    QPainter p(&img);
    paintBackground(p, w.width(), w.height(), readBackground(&w));
    return img;
}

int directChildren(const QWidget& w) {
    return int(w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size());
}

TEST(CSubclass, OnlyTheFaceTakesTheBackgroundOfEachStyle) {
    TabFixture f;
    const QImage plain = f.shot();
    const QColor face = plain.pixelColor(f.bare());
    const QPoint buttonFill = f.button->mapTo(&f.tabs, QPoint(6, f.button->height() / 2));
    const QPoint labelPoint = f.label->mapTo(&f.tabs, QPoint(55, 3));
    const QPoint tabCaption(4, 4);
    const QPoint paneEdge(0, f.pagePoint(0, 0).y()); // on the pane's left border
    ASSERT_EQ(plainButtonFill(f.button, QPoint(6, f.button->height() / 2)), plain.pixelColor(buttonFill));

    QPixmap picture(2, 2);
    picture.fill(Qt::red);
    {
        QPainter p(&picture);
        p.fillRect(1, 0, 1, 1, Qt::blue);
    }
    struct Case {
        const char* name;
        int style;
        QPixmap picture;
        uint32_t solid, c1, c2;
        int dir;
    };
    const Case cases[] = {
        {"solid", kSolidBackground, QPixmap(), 0x00F6CEBB, 0, 0, 0},
        {"picture", kPictureBackground, picture, 0, 0, 0, 0},
        {"gradient left to right", kGradientBackground, QPixmap(), 0, 0x000000, 0x00FFFFFF, 1},
        {"gradient top to bottom", kGradientBackground, QPixmap(), 0, 0x00FF0000, 0x000000FF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* component = new CSubclass(&host);
        component->SubClassMe(&f.tabs, c.style, c.picture, c.solid, c.dir, c.c1, c.c2);
        const QImage shot = f.shot();
        const QImage background = backgroundOf(f.tabs);
        // The page shows the background wherever nothing is over it.
        for (QPoint at : {f.bare(), f.pagePoint(3, 3), f.pagePoint(130, 120), f.pagePoint(131, 121)})
            EXPECT_EQ(shot.pixelColor(at), background.pixelColor(at)) << at.x() << "," << at.y();
        EXPECT_NE(shot.pixelColor(f.pagePoint(130, 120)), face);
        // The button, the label of its own colour, the tab captions and
        // the pane's border keep their look.
        EXPECT_EQ(shot.pixelColor(buttonFill), plain.pixelColor(buttonFill));
        EXPECT_EQ(shot.pixelColor(labelPoint), QColor(255, 255, 160));
        EXPECT_EQ(shot.pixelColor(tabCaption), plain.pixelColor(tabCaption));
        EXPECT_EQ(shot.pixelColor(paneEdge), plain.pixelColor(paneEdge));
    }
    // The component ended with its host: the face is the style's again.
    EXPECT_EQ(f.shot().pixelColor(f.bare()), face);
    EXPECT_FALSE(f.tabs.property("ImSubClassed").toBool());
}

// A part of the page repainted alone (a label's new text, a box ticked)
// shows the background as the whole page does, in its place, also far from
// the corner: a solid colour, a picture tiled from the widget's corner, a
// gradient across the widget.
TEST(CSubclass, APartRepaintedAloneShowsTheBackgroundInItsPlace) {
    TabFixture f;
    QPixmap picture(3, 2);
    picture.fill(Qt::red);
    {
        QPainter p(&picture);
        p.fillRect(1, 0, 1, 1, Qt::blue);
        p.fillRect(2, 1, 1, 1, Qt::green);
    }
    CSubclass component;
    const QRect part(f.pagePoint(121, 101), QSize(40, 30));
    struct {
        const char* name;
        int style;
        QPixmap picture;
        uint32_t solid, c1, c2;
        int dir;
    } cases[] = {
        {"solid", kSolidBackground, QPixmap(), 0x00F6CEBB, 0, 0, 0},
        {"picture", kPictureBackground, picture, 0, 0, 0, 0},
        {"gradient", kGradientBackground, QPixmap(), 0, 0x000000, 0x00FFFFFF, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        component.SubClassMe(&f.tabs, c.style, c.picture, c.solid, c.dir, c.c1, c.c2);
        QApplication::processEvents();
        const QImage img = f.tabs.grab(part).toImage();
        const QImage whole = backgroundOf(f.tabs);
        for (QPoint at : {QPoint(1, 1), QPoint(20, 15), QPoint(38, 28)})
            EXPECT_EQ(img.pixelColor(at), whole.pixelColor(part.topLeft() + at)) << at.x() << "," << at.y();
    }
}

TEST(CSubclass, AttachingAgainReplacesTheSettingsButColoursGivenAsZeroKeepTheirs) {
    TabFixture f;
    const int children = directChildren(f.tabs);
    CSubclass component;
    QPixmap picture(4, 4);
    picture.fill(Qt::green);
    component.SubClassMe(&f.tabs, kSolidBackground, picture, 0x00F6CEBB, 1, bgr(1, 2, 3), bgr(4, 5, 6));
    component.SubClassMe(&f.tabs, kGradientBackground, QPixmap(), 0, 0, 0, 0x80000012); // button text
    const BackgroundSettings s = readBackground(&f.tabs);
    EXPECT_EQ(s.style, kGradientBackground);
    EXPECT_EQ(s.gradientDir, 0);
    EXPECT_EQ(s.solidColour, 0x00F6CEBBu);
    EXPECT_FALSE(s.picture.isNull());
    EXPECT_EQ(s.gradientColour1, bgr(1, 2, 3));
    EXPECT_EQ(rgbOf(s.gradientColour2), QApplication::palette().color(QPalette::ButtonText));
    EXPECT_TRUE(f.tabs.property("ImSubClassed").toBool());
    EXPECT_TRUE(component.isAttached(&f.tabs));
    // One attachment: one background under the children.
    EXPECT_EQ(directChildren(f.tabs), children + 1);
    // The gradient runs top to bottom now.
    EXPECT_EQ(f.shot().pixelColor(f.bare()), backgroundOf(f.tabs).pixelColor(f.bare()));
}

TEST(CSubclass, AnUnsetSolidColourDrawsBlack) {
    TabFixture f;
    CSubclass component;
    component.SubClassMe(&f.tabs, kSolidBackground, QPixmap(), 0);
    EXPECT_EQ(f.tabs.property("MySolidColor").toUInt(), 0u);
    EXPECT_EQ(f.shot().pixelColor(f.bare()), QColor(0, 0, 0));
}

TEST(CSubclass, ButtonsFollowTheMouseOtherWidgetsGetNoTimer) {
    QWidget window;
    window.resize(300, 120);
    auto* button = new QPushButton("Go", &window);
    button->setGeometry(10, 10, 100, 40);
    auto* other = new QTabWidget(&window);
    other->setGeometry(150, 10, 100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CSubclass component;
    component.SubClassMe(button, kSolidBackground, QPixmap(), 0x00F6CEBB);
    component.SubClassMe(other, kSolidBackground, QPixmap(), 0x00F6CEBB);

    auto enter = [](QWidget* w) {
        QCursor::setPos(w->mapToGlobal(w->rect().center()));
        QEnterEvent e(w->rect().center(), w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &e);
    };
    enter(other);
    EXPECT_FALSE(component.isHovered(other));
    EXPECT_FALSE(component.hoverTimerRunning(other));

    enter(button);
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), button);
    EXPECT_TRUE(component.isHovered(button));
    EXPECT_TRUE(component.hoverTimerRunning(button));
    QTest::qWait(20);
    EXPECT_TRUE(component.isHovered(button)); // still over it

    // The mouse leaves: the timer sees it, clears the flag and stops.
    QCursor::setPos(other->mapToGlobal(other->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !component.hoverTimerRunning(button); }, 1000));
    EXPECT_FALSE(component.isHovered(button));
}

TEST(CSubclass, TheHostsEndDetachesEveryWidgetThatStillExists) {
    TabFixture f;
    const int children = directChildren(f.tabs);
    const QColor face = f.shot().pixelColor(f.bare());
    auto gone = std::make_unique<QPushButton>("gone");
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_DeleteOnClose);
    auto* component = new CSubclass(host);
    component->SubClassMe(&f.tabs, kSolidBackground, QPixmap(), 0x00F6CEBB);
    component->SubClassMe(gone.get(), kSolidBackground, QPixmap(), 0x00F6CEBB);
    gone.reset(); // destroyed while attached
    EXPECT_FALSE(component->isAttached(gone.get()));
    ASSERT_EQ(f.shot().pixelColor(f.bare()), QColor(187, 206, 246));

    host->show();
    host->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.tabs.property("ImSubClassed").toBool());
    EXPECT_EQ(directChildren(f.tabs), children);
    EXPECT_EQ(f.shot().pixelColor(f.bare()), face);
    // Settings stay with the widget.
    EXPECT_EQ(f.tabs.property("MySolidColor").toUInt(), 0x00F6CEBBu);
}

} // namespace
