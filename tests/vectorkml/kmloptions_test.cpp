// The vector style dialog driven with Qt Test.
#include "vectorkml/kmloptions.h"
#include "vectorkml/gpsoptions.h"
#include "common/formhelpers.h"

#include "fakes.h"
#include "testutil.h"
#include "vkml_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Describes a point dataset without creating any file; a test that converts or verifies has to
// write the shapefile into dir itself. NAME is field 0 and H field 1, which the class tests rely
// on when they pick fields by index, and the bounds enclose the coordinates those tests use.
orv::DatasetInfo towns(const std::string& dir) {
    orv::DatasetInfo d;
    d.projdir = dir;
    d.imagename = "towns";
    d.completerfilename = "towns.shp";
    d.geometry = "Point";
    d.epsgcode = "32633";
    d.xmin = "499000";
    d.ymin = "4999000";
    d.xmax = "507000";
    d.ymax = "5006000";
    d.fieldlist = {"NAME: String (80.0)", "H: Real (24.15)"};
    return d;
}

} // namespace

TEST(kmlOptions, ScrollBarTexts) {
    kmlOptions dlg;
    // Three rules are covered. Scales read 4 - value / 10, so 35 gives 0.5. Opacities read 100 -
    // value, so 70 gives 30. The Region bars read 10000 - value, so 9872 gives 128 and -1 gives
    // 10001, except that 10000 itself gives -1 instead of 0.
    struct Case {
        QScrollBar* bar;
        QLabel* label;
        int value;
        const char* text;
    } cases[] = {
        {dlg.VScroll1, dlg.Label21, 0, "4"},     {dlg.VScroll1, dlg.Label21, 29, "1.1"},
        {dlg.VScroll2, dlg.Label15, 40, "0"},    {dlg.VScroll6, dlg.Label26, 35, "0.5"},
        {dlg.VScroll3, dlg.Label23, 0, "100"},   {dlg.VScroll4, dlg.Label17, 100, "0"},
        {dlg.VScroll5, dlg.Label24, 70, "30"},   {dlg.VScroll8, dlg.Label37, 50, "50"},
        {dlg.VScroll9, dlg.Label40, 10000, "-1"}, {dlg.VScroll9, dlg.Label40, 9872, "128"},
        {dlg.VScroll7, dlg.Label35, -1, "10001"}, {dlg.VScroll10, dlg.Label43, 9744, "256"},
        {dlg.VScroll11, dlg.Label41, 9999, "1"},
    };
    // the design values first
    EXPECT_EQ(dlg.Label21->text(), "1.1");
    EXPECT_EQ(dlg.Label23->text(), "100");
    EXPECT_EQ(dlg.Label35->text(), "-1");
    EXPECT_EQ(dlg.Label40->text(), "128");
    for (const auto& c : cases) {
        // Goes to a neighbouring value first, because setValue() with the value a bar already has
        // emits no valueChanged and the text would not be written anew. The neighbour is one
        // higher, or one lower when that would pass the maximum.
        c.bar->setValue(c.value + 1 <= c.bar->maximum() ? c.value + 1 : c.value - 1);
        c.bar->setValue(c.value);
        EXPECT_EQ(c.label->text(), c.text) << c.bar->objectName().toStdString() << " " << c.value;
    }
}

// How the dialog ends: OK, Cancel, the close box and the three OK checks.
TEST(kmlOptions, OkCancelAndCloseBox) {
    // One way to end the dialog: setup prepares the controls after the dialog is shown, act tries
    // to close it, and the rest is the state expected afterwards. A refused OK leaves the dialog
    // visible and the caller's string untouched. Cancel, Escape and the close box also request an
    // unload, while OK does not, since the settings are to be kept.
    struct Case {
        const char* what;
        std::function<void(kmlOptions&)> setup;
        std::function<void(kmlOptions&)> act;
        const char* want;        // wanttocancel afterwards
        bool visible;
        bool unload;
        const char* message;
    } cases[] = {
        {"OK", [](kmlOptions&) {}, [](kmlOptions& d) { QTest::mouseClick(d.Command39, Qt::LeftButton); }, "0", false,
         false, ""},
        {"Cancel", [](kmlOptions&) {}, [](kmlOptions& d) { QTest::mouseClick(d.Command37, Qt::LeftButton); }, "1",
         false, true, ""},
        {"close box", [](kmlOptions&) {}, [](kmlOptions& d) { d.close(); }, "1", false, true, ""},
        {"Escape", [](kmlOptions&) {}, [](kmlOptions& d) { QTest::keyClick(&d, Qt::Key_Escape); }, "1", false, true, ""},
        {"OK without geometry", [](kmlOptions& d) { d.Geometrytype->setCurrentText("Select Type"); },
         [](kmlOptions& d) { QTest::mouseClick(d.Command39, Qt::LeftButton); }, "start", true, false,
         "ORV could not determine the Geometry type of the input Vector, please Select the Geometry type!"},
        {"OK extrude without mode",
         [](kmlOptions& d) {
             d.Check3->click();
             d.Check2->click();
             // Extruding needs an altitude mode, so with the mode emptied OK must refuse.
             d.Combo9->setCurrentText("");
         },
         [](kmlOptions& d) { QTest::mouseClick(d.Command39, Qt::LeftButton); }, "start", true, false,
         "Please select the Altitude mode!"},
        {"OK Value without value",
         [](kmlOptions& d) {
             d.Check3->click();
             // Selects the height by value while Text4 is still empty.
             d.Option2[1]->click();
             d.Check3->click(); // 3D off again: the check still holds
         },
         [](kmlOptions& d) { QTest::mouseClick(d.Command39, Qt::LeftButton); }, "start", true, false,
         "Please select the Altitude value!"},
    };
    orvtest::TempDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::ScriptedDialogs dialogs;
        // Starts as neither "0" nor "1", so a refused OK can be told from one that reported a
        // result. The string is declared before the dialog that writes to it and therefore
        // outlives it.
        std::string want = "start";
        kmlOptions d(nullptr, &want);
        // The dataset sets the geometry, so it has to come before setup, where one case puts
        // "Select Type" back.
        d.setDataset(towns(tmp.path()));
        d.show();
        c.setup(d);
        c.act(d);
        EXPECT_EQ(want, c.want);
        EXPECT_EQ(d.isVisible(), c.visible);
        EXPECT_EQ(d.unloadRequested(), c.unload);
        // Joining the messages lets one comparison cover both cases: no message gives an empty
        // string, and an unexpected second one adds a "|" and fails.
        EXPECT_EQ(dialogs.messages.join("|").toStdString(), c.message);
    }
}

TEST(kmlOptions, FieldsGeometryAndSettingsKeptAfterOk) {
    orvtest::TempDir tmp;
    orvtest::ScriptedDialogs dialogs;
    std::string want = "0";
    kmlOptions d(nullptr, &want);
    auto ds = towns(tmp.path());
    // Two text fields in different spelling, "String" and "STRING", and two numeric ones, to check
    // which fields are offered as heights.
    ds.fieldlist = {"NAME: String (80.0)", "H: Real (24.15)", "CODE: STRING (4.0)", "POP: Integer (9.0)"};
    ds.geometry = "Multi Polygon";
    d.setDataset(ds);
    d.show();
    EXPECT_EQ(d.Combo1->count(), 4);
    EXPECT_EQ(d.Combo1->currentText(), "NAME");
    QStringList heights;
    for (int i = 0; i < d.Combo8->count(); ++i) heights << d.Combo8->itemText(i);
    // "Z-Value", the geometry's own height, comes first, followed by the numeric fields. Text
    // fields are left out whatever the case of their type name, while Combo1 lists all four.
    EXPECT_EQ(heights, QStringList({"Z-Value", "H", "POP"}));
    EXPECT_EQ(d.Geometrytype->currentText(), "Multi Polygon");
    EXPECT_EQ(d.MSFlexGrid1->horizontalHeaderItem(0)->text(), "Icon"); // unknown text: point layout

    // colour, opacity, 3D and Region survive OK and a new showing
    dialogs.colors.push_back(QColor(255, 0, 0));
    QTest::mouseClick(d.Label30, Qt::LeftButton);
    d.VScroll5->setValue(50);
    d.Check3->click();
    d.Option2[1]->click();
    d.Text4->setFocus();
    // The "a" is refused, then 3, 4, 5 and 6 fill the box to six characters and the 7 no longer
    // fits.
    QTest::keyClicks(d.Text4, "12a34567");
    EXPECT_EQ(d.Text4->text(), "123456"); // letters refused, six characters at most
    d.Check1->click();
    EXPECT_TRUE(d.VScroll9->isEnabled());
    d.ImageCombo3->setCurrentIndex(3);
    // Qt emits activated only when a user picks an item, not from setCurrentIndex(), so the test
    // sends the signal itself.
    d.ImageCombo3->activated(3);
    QTest::mouseClick(d.Command39, Qt::LeftButton);
    ASSERT_FALSE(d.isVisible());
    // The second dataset has an unknown geometry and no fields. setDataset() must replace what
    // depends on the data, the geometry and the field lists, and leave the style alone. With no
    // fields even "Z-Value" is gone from Combo8.
    ds.geometry = "Unknown (any)";
    ds.fieldlist.clear();
    d.setDataset(ds);
    d.show();
    EXPECT_EQ(d.Geometrytype->currentText(), "Select Type");
    EXPECT_EQ(d.Combo1->count(), 0);
    EXPECT_EQ(d.Combo8->count(), 0);
    auto st = d.style();
    // The red part sits in the lowest byte, so QColor(255, 0, 0) becomes 0x0000FF, the order KML
    // colours use too.
    EXPECT_EQ(st.lineColor, 0x0000FFu);
    EXPECT_EQ(st.lineOpacity, "50");
    EXPECT_TRUE(st.enable3D && st.heightFromValue && st.useRegion);
    EXPECT_EQ(st.heightValue, "123456");
    EXPECT_EQ(st.iconFile, "icon10.png");

    // classes mode refused while the geometry is unknown
    d.Option1[1]->click();
    EXPECT_EQ(dialogs.messages.last().toStdString(),
              "ORV could not determine the Geometry type of the input Vector, please Select the Geometry type!");
    EXPECT_FALSE(d.Frame4->isEnabled());

    // Reset All: style defaults, no mode button, 3D and Region kept
    d.Geometrytype->setCurrentText("Point");
    d.Option1[1]->click();
    EXPECT_TRUE(d.Frame4->isEnabled());
    QTest::mouseClick(d.Command36, Qt::LeftButton);
    st = d.style();
    // Reset All leaves both mode buttons unchecked, and style() then reports that classes are off.
    EXPECT_FALSE(d.Option1[0]->isChecked() || d.Option1[1]->isChecked());
    EXPECT_FALSE(st.classesMode);
    EXPECT_EQ(st.lineColor, 0xFFFFFFu);
    EXPECT_EQ(st.lineOpacity, "100");
    EXPECT_EQ(st.lineWidth, "1.1");
    EXPECT_EQ(st.areaType, "Filled");
    EXPECT_TRUE(st.enable3D && st.useRegion);
    EXPECT_EQ(st.iconFile, "icon10.png");
}

// The class editor on a real shapefile, then the conversion from what the
// dialog holds.
TEST(kmlOptions, ClassEditorVerifyAddAndConvert) {
    orvtest::TempDir tmp;
    // The file name has to match completerfilename in towns(). The heights 5, 15 and 25 lie on
    // both sides of the limit 12 used below, and the apostrophe in the first name tests the
    // quoting in SQL.
    vkmltest::makeShapefile(tmp.file("towns.shp"), "point",
                            {{"O'Brien", "5", "POINT (500000 5000000)"},
                             {"Paris", "15", "POINT (500100 5000100)"},
                             {"Rome", "25", "POINT (500200 5000200)"}});
    orvtest::ScriptedDialogs dialogs;
    std::string want = "0";
    kmlOptions d(nullptr, &want);
    d.setDataset(towns(tmp.path()));
    d.show();
    d.Option1[1]->click();
    ASSERT_TRUE(d.Frame4->isEnabled());

    // Builds one comparison from field, operator and value, and Command9 appends it to the
    // statement in Text2. After a first comparison the next is taken only once And or Or has been
    // added.
    auto criterion = [&](int field, const char* op, const char* value) {
        d.Combo4->setCurrentIndex(field);
        d.Combo2->setCurrentText(op);
        d.Text1->setText(value);
        QTest::mouseClick(d.Command9, Qt::LeftButton);
    };
    criterion(1, ">", "12");
    criterion(0, "=", "Rome");
    EXPECT_EQ(dialogs.messages.last(), "Please add 'And' or 'Or' Operator to the query first");
    QTest::mouseClick(d.Command3, Qt::LeftButton);
    // The second click must not add another And, as the statement below shows.
    QTest::mouseClick(d.Command3, Qt::LeftButton);
    criterion(0, "<>", "Rome");
    // The text value is quoted and the number is not. H > 12 keeps Paris and Rome, and the second
    // comparison drops Rome, so one record is left.
    EXPECT_EQ(d.Text2->toPlainText(), "\"H\" > 12 And  \"NAME\" <> 'Rome'");
    QTest::mouseClick(d.Command15, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "1 records match the specified Query parameters.");
    EXPECT_TRUE(d.verified);

    // a statement OGR rejects is reported and kept
    d.Text2->setPlainText("\"NOFIELD\" > 1");
    QTest::mouseClick(d.Command15, Qt::LeftButton);
    // Either wording is accepted, so the test does not depend on which of the two reports the
    // rejection.
    EXPECT_TRUE(dialogs.messages.last().contains("not valid") || dialogs.messages.last().contains("failed"));
    EXPECT_EQ(d.Text2->toPlainText(), "\"NOFIELD\" > 1");
    // no match: message naming the file, statement emptied
    d.Text2->setPlainText("\"H\" > 1000");
    // The largest H is 25, so this valid statement finds nothing. Unlike the rejected one above,
    // it is cleared.
    QTest::mouseClick(d.Command15, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "The Specified Query parameters did not match any record in the file [towns.shp]. "
                                       "Please change the parameters and try again.");
    EXPECT_TRUE(d.Text2->toPlainText().isEmpty());

    // two classes; a third is refused at class count 2
    d.Combo3->setCurrentIndex(0);
    d.ImageCombo1->setCurrentIndex(7);
    criterion(1, ">", "12");
    // Adding a class also empties the statement. The next criterion would otherwise be refused for
    // want of And or Or.
    QTest::mouseClick(d.Command13, Qt::LeftButton);
    d.Combo3->setCurrentIndex(0);
    d.ImageCombo1->setCurrentIndex(83);
    criterion(0, "=", "O'Brien");
    QTest::mouseClick(d.Command13, Qt::LeftButton);
    criterion(0, "=", "Rome");
    d.Combo3->setCurrentIndex(0);
    QTest::mouseClick(d.Command13, Qt::LeftButton);
    // currow is the next free row counted from 1, while item() counts rows from 0. Two classes
    // therefore leave it at 3, and the refused third does not move it.
    EXPECT_EQ(d.currow, 3);
    ASSERT_EQ(d.classes.size(), 2u);
    EXPECT_EQ(d.MSFlexGrid1->item(0, 0)->text(), "icon12.png");
    EXPECT_EQ(d.MSFlexGrid1->item(1, 0)->text(), "icon0.png");
    // The apostrophe is doubled, as SQL requires inside a quoted text.
    EXPECT_EQ(d.MSFlexGrid1->item(1, 8)->text(), "\"NAME\" = 'O''Brien'");
    EXPECT_EQ(d.MSFlexGrid1->item(1, 4)->text(), "NAME");

    QTest::mouseClick(d.Command39, Qt::LeftButton);
    ASSERT_EQ(want, "0");
    orvtest::RecordingOpener opener;
    orv::VectorKmlJob job;
    job.dataset = towns(tmp.path());
    job.style = d.style();
    auto r = orv::Command41_Click(job);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.classDocuments.size(), 2u);
    // One document is written per class: H > 12 matches Paris and Rome, and the second class only
    // O'Brien.
    EXPECT_EQ(vkmltest::readKml(r.classDocuments[0]).size(), 2u);
    EXPECT_EQ(vkmltest::readKml(r.classDocuments[1]).size(), 1u);

    // Clear empties the grid and restarts at row 1
    QTest::mouseClick(d.Command6, Qt::LeftButton);
    EXPECT_EQ(d.currow, 1);
    EXPECT_TRUE(d.classes.empty());
    EXPECT_EQ(d.MSFlexGrid1->item(0, 0), nullptr);
}

TEST(kmlOptions, PolygonClassesAreaTypeAndFullGrid) {
    orvtest::TempDir tmp;
    vkmltest::makeShapefile(tmp.file("zones.shp"), "polygon",
                            {{"z1", "1", "POLYGON ((500000 5000000,501000 5000000,501000 5001000,500000 5000000))"}});
    orvtest::ScriptedDialogs dialogs;
    kmlOptions d;
    auto ds = towns(tmp.path());
    ds.imagename = "zones";
    ds.completerfilename = "zones.shp";
    ds.geometry = "Polygon";
    d.setDataset(ds);
    d.show();
    d.Option1[1]->click();
    // The polygon layout keeps the statement in column 6, where the point layout has it in column
    // 8.
    EXPECT_EQ(d.MSFlexGrid1->horizontalHeaderItem(6)->text(), "SQL");
    // Enters H >= 1, which the single zone matches, and tries to add it as a class. Command13 runs
    // the verification itself, so Command15 is not clicked. A refused attempt leaves its statement
    // in Text2, and the caller has to clear that before the next call.
    auto add = [&] {
        d.Combo4->setCurrentIndex(1);
        d.Combo2->setCurrentText(">=");
        d.Text1->setText("1");
        QTest::mouseClick(d.Command9, Qt::LeftButton);
        d.Combo3->setCurrentIndex(0);
        QTest::mouseClick(d.Command13, Qt::LeftButton);
    };
    d.Combo6->setCurrentText("");
    add();
    // Only the last two messages count, and their order shows that the statement is verified
    // before the area type is checked.
    EXPECT_EQ(dialogs.messages.mid(dialogs.messages.size() - 2),
              QStringList({"1 records match the specified Query parameters.", "Please Select the Area Type!"}));
    EXPECT_EQ(d.currow, 1);
    d.Combo6->setCurrentText("Outlined");
    d.Text2->clear();
    add();
    ASSERT_EQ(d.currow, 2);
    EXPECT_EQ(d.MSFlexGrid1->item(0, 4)->text(), "Outlined");
    EXPECT_EQ(d.MSFlexGrid1->item(0, 6)->text(), "\"H\" >= 1");
    EXPECT_EQ(d.MSFlexGrid1->item(0, 7)->text(), "NAME");
    // Raises the class count so that it is not what stops the loop below.
    d.Combo5->setCurrentText("50");
    // One class is there already, so nine of the twelve attempts succeed and the last three are
    // refused. That makes ten classes, with currow at 11, one past the last row.
    for (int i = 0; i < 12; ++i) {
        d.Text2->clear();
        add();
    }
    EXPECT_EQ(d.currow, 11);
    EXPECT_EQ(d.classes.size(), 10u);
}

TEST(kmlOptions, ConversionFailureIsShown) {
    orvtest::TempDir tmp;
    orvtest::ScriptedDialogs dialogs;
    orvtest::RecordingOpener opener;
    orv::VectorKmlJob job;
    job.dataset = towns(tmp.path()); // no towns.shp there
    // Asks for the result to be opened, so the empty opener list below shows that a failed
    // conversion opens nothing.
    job.openResult = true;
    auto r = runVectorConversion(nullptr, job);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("towns.shp"));
    EXPECT_TRUE(opener.opened.isEmpty());
}

namespace {

TEST(kmlOptions, FitsAndOpensOnA1280By1024Screen) {
    orvtest::TempDir dir;
    std::string cancel = "0";
    kmlOptions d(nullptr, &cancel);
    d.setDataset(towns(dir.path()));
    // Room left for a window frame and a panel.
    EXPECT_LE(d.sizeHint().width(), 1280 - 24);
    EXPECT_LE(d.sizeHint().height(), 1024 - 80);
    const QRect screen(0, 0, 1280, 1024);
    // Adds an assumed window frame to the dialog's size, because topCentre() has to place the
    // framed window and not just its contents.
    const QSize frame = d.sizeHint() + QSize(12, 30);
    const QRect placed(orv::topCentre(frame, screen), frame);
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_EQ(placed.top(), 0);
    // Wider than a screen: at its left edge, not beyond it.
    EXPECT_EQ(orv::topCentre({1400, 600}, screen), QPoint(0, 0));
    // A second screen that starts at x 1280, y 20. A window of 1400 is wider than its 1024, so it
    // goes to that screen's own top left corner and not to 0, 0.
    EXPECT_EQ(orv::topCentre({1400, 600}, QRect(1280, 20, 1024, 748)), QPoint(1280, 20));
}

} // namespace

// The height box takes six digits; keys that type no character always
// work, and a character typed over a selection replaces it.
TEST(kmlOptions, HeightBoxKeepsEditingKeysOnAFullBox) {
    // Each case starts with the cursor at the end of a full box, "123456", sends some keys and
    // names the text that must remain.
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> keys;
        const char* text;
    };
    const Case cases[] = {
        {"seventh digit", [](QLineEdit* e) { QTest::keyClicks(e, "7"); }, "123456"},
        {"Backspace", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }, "12345"},
        {"Delete at the start",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_Home);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         "23456"},
        {"select all, type",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             // The 7 replaces the whole selection, so the 8 finds room again.
             QTest::keyClicks(e, "78");
         },
         "78"},
        {"select two, type",
         [](QLineEdit* e) {
             // Two steps left with Shift select "56". The 9 takes their place, which leaves
             // "12349".
             QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(e, "9");
         },
         "12349"},
        {"select all, cut",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
         },
         ""},
        {"letter over a selection",
         [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             // A refused letter must not delete the selection either, so the text stays whole.
             QTest::keyClicks(e, "x");
         },
         "123456"},
    };
    kmlOptions d;
    d.show();
    d.Check3->click();
    // The box takes keys only when 3D is on and the height comes from a value, so both are set
    // before the loop.
    d.Option2[1]->click();
    ASSERT_TRUE(d.Text4->isEnabled());
    for (const Case& c : cases) {
        // Emptied first, since digits typed into a box that is still full would be refused.
        d.Text4->clear();
        d.Text4->setFocus();
        QTest::keyClicks(d.Text4, "123456");
        ASSERT_EQ(d.Text4->text(), "123456");
        c.keys(d.Text4);
        EXPECT_EQ(d.Text4->text().toStdString(), c.text) << c.name;
    }
}

TEST(kmlOptions, IconPickersShowPicturesWithoutText) {
    kmlOptions d;
    for (QComboBox* c : {d.ImageCombo3, d.ImageCombo1}) {
        SCOPED_TRACE(c->objectName().toStdString());
        // Two fewer than the 86 entries of the GPS pickers.
        ASSERT_EQ(c->count(), 84);
        EXPECT_EQ(c->currentIndex(), 66) << "icon55.png";
        for (int i = 0; i < c->count(); ++i) {
            EXPECT_TRUE(c->itemText(i).isEmpty()) << i;
            // Item n shows the picture of List2 entry n - 1, as the GPS pickers do.
            EXPECT_EQ(c->itemIcon(i).pixmap(32, 32).toImage(), orv::gpsIconPicture(i + 1).toImage()) << i;
        }
        // Guards against every item showing one and the same picture.
        EXPECT_NE(c->itemIcon(0).pixmap(32, 32).toImage(), c->itemIcon(1).pixmap(32, 32).toImage());
    }
}

// The class grid keeps the arrow keys; Tab and Shift+Tab move on to the
// controls beside it.
TEST(kmlOptions, TabAndShiftTabLeaveTheClassGrid) {
    orvtest::TempDir dir;
    kmlOptions d;
    d.setDataset(towns(dir.path()));
    d.show();
    // Focus is tracked for the active window, so without this focusWidget() below might not name a
    // control of this dialog.
    QApplication::setActiveWindow(&d);
    d.Option1[1]->click();
    ASSERT_TRUE(d.Frame4->isEnabled());
    QTableWidget* g = d.MSFlexGrid1;
    // Each key is paired with the control that must get the focus. Qt reports Shift+Tab as
    // Key_Backtab with the Shift modifier, not as Key_Tab.
    for (auto [key, mod, next] : {std::tuple{Qt::Key_Tab, Qt::NoModifier, d.Command39},
                                  std::tuple{Qt::Key_Backtab, Qt::ShiftModifier, d.Command13}}) {
        g->setFocus();
        // From cell 0, 0 one step right and one down must end in cell 1, 1 with the grid still
        // focused, which shows that the arrow keys are not used to leave it.
        g->setCurrentCell(0, 0);
        QTest::keyClick(g, Qt::Key_Right);
        QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(g->currentRow(), 1);
        EXPECT_EQ(g->currentColumn(), 1);
        EXPECT_TRUE(g->hasFocus());
        QTest::keyClick(g, key, mod);
        EXPECT_EQ(QApplication::focusWidget(), next) << (mod ? "Shift+Tab" : "Tab");
    }
}
