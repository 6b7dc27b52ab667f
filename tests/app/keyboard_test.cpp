// The keyboard alone: Tab reaches every control of the main window, of the
// dialogs it opens and of every tab of the translator, and the style values
// are set with keys.
#include "mainwindow_fixture.h"
#include "tabchain.h"

#include "app/frmAbout.h"
#include "app/imgeview.h"
#include "vectorkml/gpsoptions.h"
#include "vectorkml/kmloptions.h"
#include "workbench/batch/Gtransform.h"
#include "workbench/batch/rastertab.h"
#include "workbench/batch/vectortab.h"
#include "workbench/points/GeoFunction.h"
#include "workbench/points/pointtab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// Fixture for tests that work by key presses. Each test starts with a fresh main window in `w`,
// from which the dialogs and the translator are opened. The `orvtest` helpers walk the Tab chain,
// and the tests then read the state that the keys left behind.
class Keyboard : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        w = makeWindow();
    }
    void TearDown() override {
        // The translator was loaded with the main window, so it goes first, while that window
        // still exists. `instance()` is null in tests that never opened it.
        if (orv::Gtransform* t = orv::Gtransform::instance()) delete t;
        // The window is destroyed before the base class empties the default catalogue path.
        w.reset();
        MainWindow::TearDown();
    }
    // Loads the translator for this window and brings one tab to the front: 0 raster, 1 vector, 2
    // GPS, 3 point, 4 DEM.
    orv::Gtransform* translatorAt(int tab) {
        orv::Gtransform* t = orv::Gtransform::load(w.get());
        t->SSTab1->setCurrentIndex(tab);
        return t;
    }
    kmlOptions* kmlClasses() {
        kmlOptions* k = w->kmlOptionsDialog();
        k->Geometrytype->setCurrentText("Point");
        // `click()` emits `clicked` as a user's press does, while `setChecked` would emit only
        // `toggled`.
        k->Option1[1]->click();
        return k;
    }
    std::unique_ptr<frmMain> w;
    orvtest::TempDir data{"orv-keys"};
};

// Each window in each state that shows or enables other controls. A control
// added later is found by the walk itself.
TEST_F(Keyboard, TabReachesAndLeavesEveryControlOfEveryWindow) {
    // Both are locals constructed with the main window, so they are gone when the test body ends,
    // before `TearDown` destroys `w`.
    frmAbout about(w.get());
    GeoFunction calc(w.get());
    const struct {
        const char* where;
        // Runs only when the loop reaches the entry. The states are therefore built in table order
        // and on the same main window, not all at once beforehand.
        std::function<QWidget*()> open;
    } windows[] = {
        {"main window", [&] { return w.get(); }},
        {"main window, crop frames, web prefix and the GEOGCS filter shown",
         [&] {
             for (QCheckBox* c : {w->Check1, w->Check8, w->Check9}) c->setChecked(true);
             w->Combo6->setEditText("Transverse Mercator");
             w->filterproj_Click();
             return w.get();
         }},
        {"Vector 2 kml Settings, single symbol", [&] { return w->kmlOptionsDialog(); }},
        {"Vector 2 kml Settings, classes of symbols, 3D and level of detail on",
         [&] {
             kmlOptions* k = kmlClasses();
             k->Check3->click();
             k->Option2[1]->click();
             k->Check1->click();
             return k;
         }},
        {"GPS Export Settings", [&] { return w->gpsOptionsDialog(); }},
        {"About", [&] { return &about; }},
        {"Geographic Calculator", [&] { return &calc; }},
        {"Image Viewer", [&] { return imgeview::instance(w.get()); }},
        {"translator, raster tab", [&] { return translatorAt(0); }},
        {"translator, raster tab with tiles and crop",
         [&] {
             orv::Gtransform* t = translatorAt(0);
             t->rasterTab->Check1->setChecked(true);
             t->rasterTab->Check2->setChecked(true);
             return t;
         }},
        {"translator, vector tab", [&] { return translatorAt(1); }},
        {"translator, vector tab with crop",
         [&] {
             orv::Gtransform* t = translatorAt(1);
             t->vectorTab->Check3->setChecked(true);
             return t;
         }},
        {"translator, GPS tab", [&] { return translatorAt(2); }},
        {"translator, point tab", [&] { return translatorAt(3); }},
        {"translator, point tab with a loaded XML table in the browser",
         [&] {
             orv::Gtransform* t = translatorAt(3);
             orvtest::writeFile(data.file("p.xml"), "<?xml version=\"1.0\"?>\n<Points_Database>\n<record id=\"1\">"
                                                    "<X>15</X><Y>48</Y></record>\n</Points_Database>\n");
             // The answer is queued before the click, because the file dialog opened by the click
             // takes it from there.
             dialogs.files.push_back({QString::fromStdString(data.file("p.xml")), 8});
             t->pointTab->Command33_Click();
             // Without this check a failed load would go unnoticed, and the walk would pass on an
             // empty browser. It is an EXPECT because a fatal ASSERT cannot be used in a lambda
             // that returns a value.
             EXPECT_GT(t->pointTab->xmlTree->topLevelItemCount(), 0) << dialogs.messages.join('|').toStdString();
             return t;
         }},
        {"translator, DEM tab", [&] { return translatorAt(4); }},
    };
    // A failed walk is recorded without stopping the loop, so one run reports on each window. Each
    // is hidden again before the next opens, which leaves the focus to the window being walked.
    for (const auto& win : windows) {
        QWidget* shown = win.open();
        EXPECT_TRUE(orvtest::keyboardReachesEveryControl(shown, QString::fromLatin1(win.where)));
        shown->hide();
    }
}

// Every colour swatch: Tab reaches it, Space and Return open the colour
// choice and the swatch takes the colour chosen; a cancelled choice keeps it.
TEST_F(Keyboard, ColourSwatchesOpenTheColourChoiceFromTheKeyboard) {
    const struct {
        const char* where;
        std::function<QWidget*()> open;
        // Object names of the labels that act as swatches, looked up with `findChild` in the
        // opened window.
        std::vector<const char*> swatches;
    } windows[] = {
        {"Vector 2 kml Settings", [&] { return w->kmlOptionsDialog(); }, {"Label14", "Label11", "Label30", "Label31"}},
        {"GPS Export Settings",
         [&] { return w->gpsOptionsDialog(); },
         {"Label51", "Label50", "Label70", "Label3", "Label2", "Label48", "Label11", "Label14"}},
        {"translator, HTML page options",
         [&] { return translatorAt(3); },
         {"batchfile_1", "batchfile_2", "batchfile_3", "batchfile_4", "batchfile_5", "batchfile_6"}},
    };
    // Reads the background colour from the label's palette, the same way for the swatches of all
    // three windows.
    auto colourOf = [](const QWidget* s) { return s->palette().color(QPalette::Window); };
    for (const auto& win : windows) {
        QWidget* shown = win.open();
        for (const char* name : win.swatches) {
            auto* swatch = shown->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(swatch, nullptr) << name;
            // Fatal, because the keys below go to whichever widget has the focus. If Tab had not
            // arrived here, they would act on another control.
            ASSERT_TRUE(orvtest::tabTo(shown, swatch)) << win.where << ": Tab never reaches " << name;
            // Two different colours make each key prove itself: Space must give 10, 20, 30, and
            // Return must then change that to 200, 100, 50. With one colour, a Return that did
            // nothing would pass.
            const QColor picked(10, 20, 30), then(200, 100, 50);
            dialogs.colors = {picked};
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            EXPECT_EQ(colourOf(swatch), picked) << win.where << " " << name << ": Space";
            dialogs.colors = {then};
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(colourOf(swatch), then) << win.where << " " << name << ": Return";
            // No new colour is queued after the one for Return, so this choice ends without one
            // and the swatch must keep 200, 100, 50.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); // the choice is cancelled
            EXPECT_EQ(colourOf(swatch), then) << win.where << " " << name << ": cancelled";
            EXPECT_TRUE(shown->isVisible()) << "Return stays on the swatch, it closes no dialog";
        }
        shown->hide();
    }
    // The two line colours of the GPS styles are one colour, set from either.
    orv::GPSOptions* gps = w->gpsOptionsDialog();
    EXPECT_EQ(gps->Label48->color(), gps->Label70->color());
    // The loop leaves each swatch on its second colour, so the style built from the dialog must
    // carry 200, 100, 50 too.
    EXPECT_TRUE(gps->gpsKmlStyle().line.color == (orv::GpsColor{200, 100, 50}));
    // The number holds blue in the high byte and red in the low one: 50 is 0x32, 100 is 0x64 and
    // 200 is 0xC8, which gives 0x3264C8.
    EXPECT_EQ(w->kmlOptionsDialog()->style().areaColor, 0x3264C8u);
}

// Scales, opacities, widths and levels of detail move with the arrow and
// page keys once Tab reached their bars.
TEST_F(Keyboard, StyleValuesMoveWithTheArrowKeys) {
    const struct {
        const char* where;
        std::function<QWidget*()> open;
        const char* bar;
        Qt::Key key;
        // Labels that must all show the new value. Two entries name two labels, because one bar
        // there sets a value shown in two places.
        std::vector<const char*> texts;
        // The text expected after exactly one press of `key`. It depends on where the bar stood
        // before, which works because no bar appears in two entries, though the dialogs are used
        // again.
        const char* value;
    } cases[] = {
        {"GPS", [&] { return w->gpsOptionsDialog(); }, "VScroll1", Qt::Key_Up, {"Label21"}, "1.2"},
        {"GPS", [&] { return w->gpsOptionsDialog(); }, "VScroll16", Qt::Key_Down, {"Label57"}, "99"},
        {"GPS", [&] { return w->gpsOptionsDialog(); }, "VScroll18", Qt::Key_PageDown, {"Label43", "Label66"}, "1"},
        {"GPS", [&] { return w->gpsOptionsDialog(); }, "VScroll11", Qt::Key_Down, {"Label41", "Label64"}, "99"},
        {"kml", [&] { return w->kmlOptionsDialog(); }, "VScroll6", Qt::Key_Up, {"Label26"}, "1.2"},
        {"kml", [&] { return w->kmlOptionsDialog(); }, "VScroll8", Qt::Key_Down, {"Label37"}, "99"},
        {"kml",
         [&] {
             kmlOptions* k = w->kmlOptionsDialog();
             // The box ends up checked whatever its state was, where `click()` would toggle it. As
             // `setChecked` emits no `clicked`, the handler is called by hand on the next line.
             k->Check1->setChecked(true);
             k->Check1_Click();
             return k;
         },
         "VScroll9", Qt::Key_Up, {"Label40"}, "256"},
        {"kml", [&] { return w->kmlOptionsDialog(); }, "VScroll7", Qt::Key_Up, {"Label35"}, "128"},
    };
    for (const auto& c : cases) {
        QWidget* shown = c.open();
        auto* bar = shown->findChild<QScrollBar*>(QString::fromLatin1(c.bar));
        // A bar that was renamed or removed stops the test here with its name, before the null
        // pointer is used.
        ASSERT_NE(bar, nullptr) << c.bar;
        ASSERT_TRUE(orvtest::tabTo(shown, bar)) << c.where << ": Tab never reaches " << c.bar;
        QTest::keyClick(QApplication::focusWidget(), c.key);
        for (const char* t : c.texts)
            EXPECT_EQ(shown->findChild<QLabel*>(QString::fromLatin1(t))->text(), c.value) << c.where << " " << c.bar;
    }
}

} // namespace
