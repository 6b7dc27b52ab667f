// The vector tab as a user drives it: Add with its prompts, row clicks and
// the crop frame, Remove and Clear, and a batch run.
#include "fakes.h"
#include "testutil.h"
#include "vector_fixture.h"
#include "workbench/batch/batchjob.h"
#include "workbench/batch/propertiespanel.h"
#include "workbench/batch/vectortab.h"
#include "workbench/batch/wbcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace orv;

namespace {

// Dialogs that also tell the test when a message shows.
class WatchedDialogs : public orvtest::ScriptedDialogs {
public:
    // Called before each message is answered; may stay empty.
    std::function<void()> onMessage;
    using ScriptedDialogs::message;
    // Runs the callback before the base class handles the message, so a test sees the widgets as
    // they are at the moment the box opens. Declaring this override hides the inherited overloads
    // of the same name, which the using line above brings back.
    orv::MsgAnswer message(QWidget* p, const QString& text, orv::MsgButtons b, const orv::MsgStyle& st) override {
        if (onMessage) onMessage();
        return ScriptedDialogs::message(p, text, b, st);
    }
};

// The tab is declared after the dialogs, context, picker, panel and label. Members are destroyed
// in reverse order, so the tab goes before the objects it works with. Keep it below them when
// adding members.
class VectorTabTest : public ::testing::Test {
protected:
    // The context is filled before the tab is built from it, so the tab's constructor already
    // finds the picker, panel and status label.
    void SetUp() override {
        ctx.picker = &picker;
        ctx.panel = &panel;
        ctx.statlab = &statlab;
        // Counts the accepted rows. The tests use it to see that a refused Add does not report a
        // new job.
        ctx.onVectorJobAdded = [this] { ++gpsEmptied; };
        tab = std::make_unique<VectorTab>(ctx);
        tab->drovikPath = std::string(ORV_BIN_DIR) + "/Drovik";
        orvtest::makeRoads(dir.file("roads.shp"));
    }
    // Both buttons read the same box: Command2 takes its text as the source and Command3 as the
    // target. Each text must therefore be set right before its own click.
    void pick(const char* source, const char* target) {
        picker.Text2->setText(source);
        picker.Command2_Click();
        picker.Text2->setText(target);
        picker.Command3_Click();
    }
    // Add through the file dialog, answering the prompts in order.
    void add(const std::string& path, const char* format, QStringList answers = {}) {
        // The text is set as if typed, so a test can also pass one that is not in the list, such
        // as "roads.".
        tab->Combo1->setEditText(format);
        // One file answer is queued per call. If Add refuses before it opens the file dialog, the
        // answer stays in the queue and the next Add would take it.
        dialogs.files.push_back({QString::fromStdString(path)});
        // With no answers queued, the field prompt counts as cancelled.
        for (const auto& a : answers) dialogs.texts.push_back(a);
        QTest::mouseClick(tab->Command7, Qt::LeftButton);
    }

    orvtest::TempDir dir;
    WatchedDialogs dialogs;
    WorkbenchContext ctx;
    CrsTwinPicker picker;
    PropertiesPanel panel;
    QLabel statlab;
    std::unique_ptr<VectorTab> tab;
    int gpsEmptied = 0;
};

} // namespace

TEST_F(VectorTabTest, AddAsksWhatItNeedsAndQueuesTheRow) {
    EXPECT_EQ(tab->Combo1->count(), 7);
    EXPECT_EQ(tab->Combo1->currentText(), "");
    // Nothing chosen yet.
    QTest::mouseClick(tab->Command7, Qt::LeftButton);
    // value(0) gives an empty string when no message came, so a miss fails the check instead of
    // reading past the end.
    EXPECT_EQ(dialogs.messages.value(0),
              "Please select the Source and Target Coordinate System in addition to the Target File format!");
    EXPECT_TRUE(dialogs.fileCaptions.isEmpty());

    pick("32633", "4326");
    // A name that is no field of the file is refused, naming the fields, and asked again.
    add(dir.file("roads.shp"), "Keyhole Markup Language (*.KML)", {"Nmae", "name"});
    ASSERT_EQ(tab->List1->count(), 1);
    // "Nmae" is refused once, then "name" is accepted in the second round. One refusal and one row
    // show that the question was repeated inside a single Add.
    const QStringList refusals = dialogs.messages.filter("no field named \"Nmae\"");
    ASSERT_EQ(refusals.size(), 1) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(refusals[0].contains("Its fields are: NAME."));
    EXPECT_EQ(dialogs.fileCaptions.value(0), "Open Vector File");
    EXPECT_EQ(tab->List1->item(0)->text().toStdString(), dir.file("roads.shp"));
    EXPECT_EQ(tab->List2->item(0)->text().toStdString(), dir.file("Output/roads.kml"));
    EXPECT_EQ(tab->vvalo->text(), "0");
    EXPECT_EQ(gpsEmptied, 1);
    // Prompts are recorded among the messages too. The order is prompt, refusal, prompt, so the
    // last entry is the repeated question.
    EXPECT_TRUE(dialogs.messages.last().startsWith("Select what field you want to choose for the output kml Name Tag?"));
    EXPECT_TRUE(dialogs.messages.last().contains("NAME: String"));
    const wb::VectorJob& j = tab->queue.rows()[0];
    // The answer was "name"; the row keeps the spelling used in the file.
    EXPECT_EQ(j.nameField, "NAME");
    EXPECT_EQ(j.sourceEpsg, "32633");
    EXPECT_EQ(j.targetEpsg, "4326");
    EXPECT_EQ(tab->Label46->text(), " (Input Geometry Type: Line String )");
    EXPECT_DOUBLE_EQ(panel.Label36->text().toDouble(), 500000);
    EXPECT_DOUBLE_EQ(panel.Label33->text().toDouble(), 5505000);
    EXPECT_TRUE(panel.Label13->text().contains("UTM zone 33N")) << panel.Label13->text().toStdString();

    // The prompt cancelled: no name field. A shapefile target asks nothing.
    add(dir.file("roads.shp"), "Keyhole Markup Language Zipped (*.KMZ)");
    EXPECT_EQ(tab->queue.rows()[1].kmlNameField(), "");
    // Since prompts are recorded as messages, an unchanged count proves that the shapefile target
    // asked nothing.
    const int prompts = dialogs.messages.size();
    add(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(dialogs.messages.size(), prompts);
    EXPECT_EQ(tab->queue.rows()[2].nameField, "No label");
    EXPECT_EQ(tab->vvalo->text(), "2");
    EXPECT_EQ(gpsEmptied, 3);

    // Refusals append nothing and leave the GPS queue alone.
    add(dir.file("roads.shp"), "roads.");
    EXPECT_EQ(dialogs.messages.last(), "Please select the Target File format from the list!");
    // The unused file answer is still there, which proves that the dialog never opened. It is
    // cleared next so that the following Add gets its own file.
    EXPECT_EQ(dialogs.files.size(), 1u) << "refused before the file dialog";
    dialogs.files.clear();
    orvtest::makeRoads(dir.file("my roads.shp"));
    add(dir.file("my roads.shp"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(dialogs.messages.last(), "Please Do not use spaces in the file name!");
    // The window runs from 0 to 2 in x and from 0 to 1 in y. Its order is right, but it lies far
    // from the roads around x 500000, so it is refused for leaving the extent.
    tab->Check3->setChecked(true);
    tab->Text13->setText("0");
    tab->Text15->setText("1");
    tab->Text14->setText("2");
    tab->Text12->setText("0");
    add(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(dialogs.messages.last(), "The Cropping Extends entered are invalid. Please Change and try again!");
    EXPECT_EQ(tab->List1->count(), 3);
    EXPECT_EQ(tab->queue.size(), 3u);
    EXPECT_EQ(gpsEmptied, 3);
}

TEST_F(VectorTabTest, CropFrameFollowsTheRows) {
    pick("32633", "4326");
    // The first row carries its crop window.
    tab->Check3->setChecked(true);
    // Text13 is west, Text15 north, Text14 east and Text12 south. The keys are typed one by one
    // because setText would bypass the filtering of input: "500000x" leaves "500000".
    QTest::keyClicks(tab->Text13, "500000x");
    QTest::keyClicks(tab->Text15, "5501500");
    QTest::keyClicks(tab->Text14, "501500");
    QTest::keyClicks(tab->Text12, "5500000");
    EXPECT_EQ(tab->Text13->text(), "500000"); // a letter cannot be typed
    add(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    ASSERT_EQ(tab->queue.size(), 1u);
    EXPECT_TRUE(tab->queue.rows()[0].crop);
    EXPECT_EQ(tab->queue.rows()[0].cropYmax, "5501500");

    // Unticking empties the boxes, so the next Add queues its row without a window.
    tab->Check3->setChecked(false);
    EXPECT_EQ(tab->Text13->text(), "");
    add(dir.file("roads.shp"), "MapInfo (*.MIF)");
    EXPECT_FALSE(tab->queue.rows()[1].crop);

    // Update stores into the current row (the one added last) and resets the frame.
    tab->Check3->setChecked(true);
    tab->Text13->setText("502000");
    // North equals the layer's ymax of 5505000; a window may touch the edge of the extent.
    tab->Text15->setText("5505000");
    tab->Text14->setText("505000");
    tab->Text12->setText("5502000");
    QTest::mouseClick(tab->Command50, Qt::LeftButton);
    EXPECT_EQ(tab->Label63->text(), "Cropping values  were Saved!");
    EXPECT_FALSE(tab->Check3->isChecked());
    EXPECT_EQ(tab->Text12->text(), "");
    // The frame is already empty, but the row has the values: Update stores them before it resets
    // the boxes.
    EXPECT_EQ(tab->queue.rows()[1].cropXmin, "502000");

    // Clicking a row brings its window back.
    tab->List1->setCurrentRow(0);
    EXPECT_EQ(tab->List2->currentRow(), 0);
    EXPECT_EQ(tab->vvalo->text(), "0");
    EXPECT_TRUE(tab->Check3->isChecked());
    EXPECT_EQ(tab->Text13->text(), "500000");
    EXPECT_EQ(tab->Text14->text(), "501500");
    EXPECT_EQ(tab->Text12->text(), "5500000");
    EXPECT_EQ(tab->Text15->text(), "5501500");
    tab->List2->setCurrentRow(1);
    EXPECT_EQ(tab->List1->currentRow(), 1);
    EXPECT_EQ(tab->Text13->text(), "502000");

    // Update unticked turns the current row's crop off.
    tab->Check3->setChecked(false);
    QTest::mouseClick(tab->Command50, Qt::LeftButton);
    EXPECT_FALSE(tab->queue.rows()[1].crop);
    EXPECT_EQ(tab->Label63->text(), "");
}

// A click on the row that is already current brings its window back too,
// so the window stored by Update shows again.
TEST_F(VectorTabTest, ClickingTheCurrentRowBringsItsWindowBack) {
    pick("32633", "4326");
    add(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    add(dir.file("roads.shp"), "MapInfo (*.MIF)");
    // The clicks aim at item rectangles, which need a list that has been laid out, so the tab is
    // shown first.
    tab->show();
    // The click goes to the viewport because that widget receives the mouse events of the items,
    // and visualItemRect gives its coordinates.
    auto click = [&](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // Each list must react to the click by itself, so the whole sequence runs once per list.
    for (QListWidget* list : {tab->List1, tab->List2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        click(list, 0);
        ASSERT_EQ(tab->vvalo->text(), "0");
        tab->Check3->setChecked(true);
        tab->Text13->setText("500000");
        tab->Text15->setText("5501500");
        tab->Text14->setText("501500");
        tab->Text12->setText("5500000");
        QTest::mouseClick(tab->Command50, Qt::LeftButton);
        ASSERT_TRUE(tab->queue.rows()[0].crop);
        ASSERT_FALSE(tab->Check3->isChecked());
        // Row 0 is already current, so this click causes no change of row. Code that listened for
        // row changes alone would leave the frame empty.
        click(list, 0);
        EXPECT_TRUE(tab->Check3->isChecked());
        EXPECT_EQ(tab->Text13->text(), "500000");
        EXPECT_EQ(tab->Text15->text(), "5501500");
        EXPECT_EQ(tab->Text14->text(), "501500");
        EXPECT_EQ(tab->Text12->text(), "5500000");
        // Empties the frame for the next pass; the row keeps its stored window.
        tab->Check3->setChecked(false);
    }
}

// ogr2ogr reads a cut shapefile, says "ERROR 1: ..." and still ends with 0:
// the log shows the tool's error lines and the run does not end as a plain
// success.
TEST_F(VectorTabTest, AToolErrorOfAFinishedJobIsShownAndTheRunEndsWithErrors) {
    orvtest::writeFile(dir.file("pts.csv"), "WKT,name\n\"POINT (500000 5500000)\",a\n\"POINT (501000 5501000)\",b\n");
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", dir.file("pts.shp"),
                                   dir.file("pts.csv"), "-oo", "GEOM_POSSIBLE_NAMES=WKT"}),
              0);
    // A shapefile has a 100-byte header and 28 bytes per point record, so two points take 156
    // bytes. Cutting at 130 keeps the first record (up to 128) and leaves 2 bytes of the second.
    std::filesystem::resize_file(dir.file("pts.shp"), 130);
    pick("32633", "4326");
    add(dir.file("pts.shp"), "Geography Markup Language (*.GML)");
    ASSERT_EQ(tab->queue.size(), 1u);

    // Drops whatever was recorded while adding, so that indices 0 and 1 below are the boxes of the
    // run.
    dialogs.messages.clear();
    tab->Command10->click();
    const QString log = tab->Text17->toPlainText();
    const QString written = QString::fromStdString("Written: " + dir.file("Output/pts.gml"));
    const QString warning = QString::fromStdString(wb::jobToolErrorsText(dir.file("pts.shp")));
    EXPECT_TRUE(log.contains(written)) << log.toStdString();
    // The log has the warning line followed directly by the tool's own error line. The message box
    // below starts with the same text.
    EXPECT_TRUE(log.contains(warning + "\nERROR 1: Error in fread()")) << log.toStdString();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].startsWith(warning + "\nERROR 1: Error in fread()"))
        << dialogs.messages[0].toStdString();
    // The shown list is not cleared along with the messages. Index 0 is the run's first box as
    // long as the Add above shows none.
    EXPECT_EQ(dialogs.shown[0].style.icon, MsgIcon::Warning);
    EXPECT_EQ(dialogs.messages[1], "Translation is Complete with Errors!");
    EXPECT_EQ(statlab.text(), "Translation is Complete with Errors!");
    EXPECT_FALSE(log.contains("The Translation is finished successfuly!")) << log.toStdString();
    // The job counts as finished, so its output stays in place, with both features in it.
    EXPECT_EQ(orvtest::layerFacts(dir.file("Output/pts.gml")).features, 2);
}

TEST_F(VectorTabTest, RemoveClearAndCoordinateSystems) {
    pick("32633", "4326");
    add(dir.file("roads.shp"), "ESRI Shape (*.SHP)");
    add(dir.file("roads.shp"), "Geography Markup Language (*.GML)");
    add(dir.file("roads.shp"), "MapInfo (*.MIF)");

    tab->List1->setCurrentRow(1);
    pick("32633", "3857");
    // Command30 writes the picker's two systems into the current row, here row 1, and names that
    // row's file in the status label.
    QTest::mouseClick(tab->Command30, Qt::LeftButton);
    EXPECT_EQ(tab->queue.rows()[1].targetEpsg, "3857");
    EXPECT_EQ(statlab.text().toStdString(),
              "Input / Output Coordinate System were updated for the Vector: " + dir.file("roads.shp"));

    // Removes the GML row that was just edited. The MIF row moves up to index 1 and must still
    // have its own target 4326, not the 3857 of the removed row.
    QTest::mouseClick(tab->Command8, Qt::LeftButton);
    ASSERT_EQ(tab->List1->count(), 2);
    ASSERT_EQ(tab->List2->count(), 2);
    EXPECT_EQ(tab->List2->item(1)->text().toStdString(), dir.file("Output/roads.mif"));
    EXPECT_EQ(tab->queue.rows()[1].targetEpsg, "4326");
    // No row is current after a remove: the button edits nothing.
    EXPECT_EQ(tab->vvalo->text(), "");
    // Emptied so that text from the earlier update cannot be mistaken for a new one. The picker
    // still holds 3857, so a wrong edit would show in row 1.
    statlab.clear();
    QTest::mouseClick(tab->Command30, Qt::LeftButton);
    EXPECT_EQ(statlab.text(), "");
    EXPECT_EQ(tab->queue.rows()[1].targetEpsg, "4326");
    // Nothing selected: Remove does nothing.
    QTest::mouseClick(tab->Command8, Qt::LeftButton);
    EXPECT_EQ(tab->List1->count(), 2);

    // Clear also empties the format box and puts the log back to its heading line.
    QTest::mouseClick(tab->Command9, Qt::LeftButton);
    EXPECT_EQ(tab->List1->count(), 0);
    EXPECT_TRUE(tab->queue.empty());
    EXPECT_EQ(tab->Combo1->currentText(), "");
    EXPECT_EQ(tab->Text17->toPlainText(), "Vector Files Translation");
}

TEST_F(VectorTabTest, RunTranslatesLogsAndLocks) {
    // The source belongs to the class, not to this tab, so it would carry over into later tests.
    // The last line of the test resets it.
    VectorTab::areaTypeSource() = [] { return std::string("Outlined"); };
    pick("32633", "4326");
    orvtest::makeRoads(dir.file("gone.shp"));
    add(dir.file("roads.shp"), "Keyhole Markup Language (*.KML)", {"NAME"});
    add(dir.file("gone.shp"), "ESRI Shape (*.SHP)");
    add(dir.file("roads.shp"), "AutoCAD DXF (*.DXF)");
    // Deleted after Add, which has to read the file to queue it. This way the failure happens in
    // the run. The companion files go too, so nothing of the layer remains.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) std::remove(dir.file(std::string("gone") + ext).c_str());

    // While the run goes on (its failure message shows), the queue's buttons are locked.
    std::vector<bool> addEnabled;
    // Notes at each box whether both Add and Clear can be clicked; false means that at least one
    // of them is locked.
    dialogs.onMessage = [&] { addEnabled.push_back(tab->Command7->isEnabled() && tab->Command9->isEnabled()); };
    dialogs.messages.clear();
    tab->Command10->click();
    // Two boxes came: the failure in the middle of the run, with the buttons locked, and the
    // closing one, by which time they are free again.
    EXPECT_EQ(addEnabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(tab->Command7->isEnabled());
    EXPECT_FALSE(ctx.running());

    EXPECT_EQ(statlab.text(), "Translation is Complete with Errors!");
    ASSERT_GE(dialogs.messages.size(), 2);
    // The failure box gives the reason too: the tool's error line.
    const QString failure = dialogs.messages[0];
    // The first line of the box says which file failed, and the lines after it give the tool's
    // reason, so the two are checked apart.
    EXPECT_EQ(failure.section('\n', 0, 0).toStdString(),
              "Error in Translating file " + dir.file("gone.shp") + " No Output file is Translated!");
    EXPECT_TRUE(failure.section('\n', 1).startsWith("ogr2ogr failed")) << failure.toStdString();
    EXPECT_TRUE(orvtest::tellsNoSuchFile(failure.toStdString())) << failure.toStdString();
    EXPECT_EQ(dialogs.messages.last(), "Translation is Complete with Errors!");
    const QString log = tab->Text17->toPlainText();
    EXPECT_TRUE(log.contains("Batch Translation Started: "));
    EXPECT_TRUE(log.contains("gone.shp")) << log.toStdString();
    EXPECT_TRUE(log.contains("ogr2ogr failed")) << log.toStdString(); // with the tool's error line
    // The DXF job stands after the failed one in the queue: one failure does not stop the rest.
    EXPECT_TRUE(log.contains(QString::fromStdString("Written: " + dir.file("Output/roads.dxf"))));
    // The cursor sits at the end of the text, after the newest log entry.
    EXPECT_EQ(tab->Text17->textCursor().position(), log.size());
    const std::string kml = orvtest::readFile(dir.file("Output/roads.kml"));
    // The effect of "Outlined" set at the top: the polygons' fill is switched off in the KML.
    EXPECT_NE(kml.find("<fill>0</fill>"), std::string::npos);
    // The name comes from the NAME field chosen at Add, and its Cyrillic letters must reach the
    // KML as UTF-8.
    EXPECT_NE(kml.find("<name>Москва</name>"), std::string::npos);
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/roads.dxf")));
    EXPECT_EQ(tab->queue.size(), 3u); // the run changes no row
    VectorTab::areaTypeSource() = nullptr;
}
