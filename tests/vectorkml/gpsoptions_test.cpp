// The GPS style dialog driven through its controls.
#include "vectorkml/gpsoptions.h"

#include "fakes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;

namespace {

// Each test builds its own dialog and works it by object name, as a user would: clicks, scroll bar
// moves and picked pictures go in, and label texts, box colours and gpsKmlStyle() come out. The
// scripted dialogs and the opener are declared before the dialog, so they already exist while it
// is constructed.
struct Fixture {
    orvtest::ScriptedDialogs dialogs;
    orvtest::RecordingOpener opener;
    GPSOptions dlg;
    // Arguments of wanttocancel in the order they were emitted. Comparing the whole list checks
    // the value and also that the signal fired just once.
    QStringList flags;
    Fixture() {
        QObject::connect(&dlg, &GPSOptions::wanttocancel, [this](const QString& v) { flags << v; });
        dlg.show();
    }
    QString text(const char* name) { return dlg.findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QScrollBar* bar(const char* name) { return dlg.findChild<QScrollBar*>(QString::fromLatin1(name)); }
    GpsColorBox* box(const char* name) { return dlg.findChild<GpsColorBox*>(QString::fromLatin1(name)); }
    void click(const char* name) { QTest::mouseClick(dlg.findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton); }
    // The colour has to be queued before the click, because the click opens the colour dialog that
    // takes it. Bar value 0 means scale 4 and index 66 means picture 67, so colour, scale and icon
    // all leave their load values.
    void change() {
        dialogs.colors.push_back(QColor(255, 0, 0));
        click("Label14");
        bar("VScroll1")->setValue(0);
        dlg.ImageCombo1->setCurrentIndex(66);
    }
};

void expectLoadValues(const GpsKmlStyle& s) {
    EXPECT_EQ(s.waypoint.iconName, "waypoint");
    EXPECT_EQ(s.route.iconName, "track");
    EXPECT_EQ(s.track.iconName, "track");
    for (const GpsKindStyle* k : {&s.waypoint, &s.route, &s.track}) {
        EXPECT_EQ(k->iconColor, GpsColor{});
        EXPECT_EQ(k->labelColor, GpsColor{});
        EXPECT_EQ(k->iconScale, "1.1");
        EXPECT_EQ(k->labelScale, "1.1");
        EXPECT_EQ(k->iconOpacity, "100");
        EXPECT_EQ(k->labelOpacity, "100");
    }
    EXPECT_EQ(s.line.color, GpsColor{});
    EXPECT_EQ(s.line.width, "1.1");
    EXPECT_EQ(s.line.opacity, "100");
}

} // namespace

TEST(GpsOptions, OkWithoutChangesGivesTheLoadValuesAndKeepsThem) {
    Fixture f;
    EXPECT_EQ(f.dlg.windowTitle(), "GPS Export Settings");
    EXPECT_EQ(f.dlg.List2->count(), 86);
    EXPECT_EQ(f.dlg.ImageCombo1->count(), 86);
    // Indexes count from 0, so 85 is the last of the 86 pictures, "waypoint", and 84 is "track",
    // the icon that routes start with.
    EXPECT_EQ(f.dlg.ImageCombo1->currentIndex(), 85);
    EXPECT_EQ(f.dlg.ImageCombo2->currentIndex(), 84);
    f.click("Command39");
    EXPECT_TRUE(f.dlg.isHidden());
    EXPECT_EQ(f.flags, QStringList{"0"});
    expectLoadValues(f.dlg.gpsKmlStyle());

    // OK keeps what was changed for the next showing and the conversion.
    f.dlg.show();
    f.change();
    f.click("Command39");
    // Shown again before reading, since a new showing after OK must not bring the load values
    // back.
    f.dlg.show();
    GpsKmlStyle s = f.dlg.gpsKmlStyle();
    EXPECT_EQ(s.waypoint.iconColor, (GpsColor{255, 0, 0}));
    EXPECT_EQ(s.waypoint.iconScale, "4");
    EXPECT_EQ(s.waypoint.iconName, "icon55.png") << "picture 67";
}

TEST(GpsOptions, CancelEscapeAndTheCloseBoxDropEveryChange) {
    for (const char* how : {"Cancel", "Escape", "close box"}) {
        Fixture f;
        f.change();
        // A second change, in the line style this time, so that dropping only the waypoint
        // settings would not be enough.
        f.bar("VScroll12")->setValue(10);
        if (std::string(how) == "Cancel") f.click("Command37");
        else if (std::string(how) == "Escape") QTest::keyClick(&f.dlg, Qt::Key_Escape);
        else f.dlg.close();
        EXPECT_TRUE(f.dlg.isHidden()) << how;
        // Exactly one "1": hiding the dialog must not report the cancel a second time.
        EXPECT_EQ(f.flags, QStringList{"1"}) << how;
        f.dlg.show();
        expectLoadValues(f.dlg.gpsKmlStyle());
        EXPECT_EQ(f.dlg.ImageCombo1->currentIndex(), 85) << how;
    }
}

TEST(GpsOptions, ScrollBarsWriteTheirTexts) {
    Fixture f;
    // The bar runs against its text: scale = 4 - value / 10. The start value 29 gives 1.1, one
    // step adds 1 and gives 1, and 39 gives 0.1.
    QScrollBar* scale = f.bar("VScroll2");
    scale->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.text("Label15"), "1") << "one step down from the start";
    scale->setValue(0);
    EXPECT_EQ(f.text("Label15"), "4");
    scale->setValue(40);
    EXPECT_EQ(f.text("Label15"), "0");
    scale->setValue(39);
    EXPECT_EQ(f.text("Label15"), "0.1");
    // Opacity bars run backwards as well, as 100 - value, so 35 gives 65.
    QScrollBar* opacity = f.bar("VScroll16");
    opacity->setValue(100);
    EXPECT_EQ(f.text("Label57"), "0");
    opacity->setValue(35);
    EXPECT_EQ(f.text("Label57"), "65");

    // A dragged thumb changes the text only when it is released.
    QScrollBar* icon = f.bar("VScroll13");
    icon->setSliderDown(true);
    // While the slider is held down only its position moves. Releasing it turns position 5 into
    // the value, and 4 - 0.5 gives 3.5.
    icon->setSliderPosition(5);
    EXPECT_EQ(f.text("Label61"), "1.1");
    icon->setSliderDown(false);
    EXPECT_EQ(f.text("Label61"), "3.5");
    // Nothing rewrites a scroll bar; the other texts stay.
    EXPECT_EQ(f.text("Label21"), "1.1");
    EXPECT_EQ(f.text("Label38"), "1.1");
}

TEST(GpsOptions, RoutesAndTracksShareOneLineStyle) {
    Fixture f;
    f.bar("VScroll12")->setValue(20);
    EXPECT_EQ(f.text("Label43"), "2");
    EXPECT_EQ(f.text("Label66"), "2");
    f.bar("VScroll18")->setValue(5);
    EXPECT_EQ(f.text("Label43"), "3.5");
    EXPECT_EQ(f.text("Label66"), "3.5");
    // The two width bars are not kept in step: VScroll12 stays at 20 (width 2) although both texts
    // now read 3.5. The bar moved last decides the shared width.
    EXPECT_EQ(f.bar("VScroll12")->value(), 20);
    f.bar("VScroll17")->setValue(60);
    EXPECT_EQ(f.text("Label41"), "40");
    EXPECT_EQ(f.text("Label64"), "40");
    f.bar("VScroll11")->setValue(10);
    EXPECT_EQ(f.text("Label64"), "90");

    f.dialogs.colors.push_back(QColor(10, 20, 30));
    f.click("Label70");
    EXPECT_EQ(f.box("Label48")->color(), QColor(10, 20, 30));
    EXPECT_EQ(f.box("Label70")->color(), QColor(10, 20, 30));
    f.dialogs.colors.push_back(QColor(1, 2, 3));
    f.click("Label48");
    EXPECT_EQ(f.box("Label70")->color(), QColor(1, 2, 3));

    GpsKmlStyle s = f.dlg.gpsKmlStyle();
    EXPECT_EQ(s.line.color, (GpsColor{1, 2, 3}));
    EXPECT_EQ(s.line.width, "3.5");
    EXPECT_EQ(s.line.opacity, "90");
}

TEST(GpsOptions, ColourBoxesAndResetAll) {
    Fixture f;
    // The order matters to the checks below: icon colours of waypoint, route and track, then their
    // label colours, then the two boxes of the shared line colour.
    const char* boxes[] = {"Label14", "Label2", "Label50", "Label11", "Label3", "Label51", "Label48", "Label70"};
    int n = 0;
    for (const char* b : boxes) {
        // The red part is the position in the list, so a box wired to the wrong setting shows up
        // as a wrong number.
        f.dialogs.colors.push_back(QColor(n, 100, 200));
        f.click(b);
        ++n;
    }
    GpsKmlStyle s = f.dlg.gpsKmlStyle();
    EXPECT_EQ(s.waypoint.iconColor, (GpsColor{0, 100, 200}));
    EXPECT_EQ(s.route.iconColor, (GpsColor{1, 100, 200}));
    EXPECT_EQ(s.track.iconColor, (GpsColor{2, 100, 200}));
    EXPECT_EQ(s.waypoint.labelColor, (GpsColor{3, 100, 200}));
    EXPECT_EQ(s.route.labelColor, (GpsColor{4, 100, 200}));
    EXPECT_EQ(s.track.labelColor, (GpsColor{5, 100, 200}));

    // A cancelled colour dialog leaves the box as it was.
    f.click("Label14");
    EXPECT_EQ(f.box("Label14")->color(), QColor(0, 100, 200));

    // Moves a scale away from 1.1 first; otherwise a reset that wrongly touched scales would go
    // unseen.
    f.bar("VScroll7")->setValue(0);
    f.click("Command36");
    for (const char* b : boxes) EXPECT_EQ(f.box(b)->color(), QColor(Qt::white)) << b;
    EXPECT_EQ(f.text("Label38"), "4") << "Reset All keeps scales";
    EXPECT_TRUE(f.flags.isEmpty());
    EXPECT_FALSE(f.dlg.isHidden());
}

TEST(GpsOptions, PicturesChooseIconNamesAndHelpOpens) {
    Fixture f;
    f.dlg.ImageCombo1->setCurrentIndex(66);
    EXPECT_EQ(f.dlg.iconsel->text(), "icon55.png");
    f.dlg.ImageCombo2->setCurrentIndex(0);
    EXPECT_EQ(f.dlg.routeicon->text(), "icon9l.png");
    f.dlg.ImageCombo3->setCurrentIndex(85);
    EXPECT_EQ(f.dlg.trackicon->text(), "waypoint");
    // gpsIconPicture counts from 1, unlike the combo box indexes, so picture n belongs to index n
    // - 1.
    for (int n = 1; n <= 86; ++n) EXPECT_EQ(gpsIconPicture(n).size(), QSize(32, 32)) << n;

    f.click("Command29");
    ASSERT_EQ(f.opener.opened.size(), 1);
    EXPECT_TRUE(f.opener.opened[0].endsWith("ORVHelp.html"));
}
