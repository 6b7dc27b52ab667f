// The translator's GPS tab driven as a user would: the target list, the add
// with its refusals, the run with its texts, and the lock during a run.
#include "mainwindow_fixture.h"

#include "common/runner.h"
#include "workbench/batch/Gtransform.h"
#include "workbench/batch/gpstab.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using orv::Gtransform;
using orv::GpsTab;

namespace {

const char* kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="48.2" lon="16.37"><name>Wien</name></wpt>
  <trk><name>T1</name><trkseg><trkpt lat="47.0" lon="15.0"/><trkpt lat="47.1" lon="15.1"/></trkseg></trk>
</gpx>
)";

class GpsTabTest : public MainWindow {
protected:
    void TearDown() override {
        if (Gtransform* t = Gtransform::instance()) delete t;
        orv::setEventPump({});
        MainWindow::TearDown();
    }
    GpsTab* open(frmMain& w) {
        QTest::mouseClick(w.Command43, Qt::LeftButton);
        Gtransform* t = Gtransform::instance();
        return t ? t->gpsTab : nullptr;
    }
    static void chooseTarget(GpsTab* tab, const QString& startsWith) {
        for (int i = 0; i < tab->Combo2->count(); ++i)
            if (tab->Combo2->itemText(i).startsWith(startsWith)) {
                tab->Combo2->setCurrentIndex(i);
                return;
            }
        FAIL() << "no target " << startsWith.toStdString();
    }
    orvtest::RecordingOpener opener;
};

TEST_F(GpsTabTest, TargetListHoldsTheWritableFormatsAndTheThreeChains) {
    auto w = makeWindow();
    w->show();
    GpsTab* tab = open(*w);
    ASSERT_NE(tab, nullptr);
    const long long writable = catalogueCount(
        "SELECT COUNT(*) FROM GPx WHERE WWrite = 'Yes' OR TWrite = 'Yes' OR RWrite = 'Yes'");
    EXPECT_EQ(tab->Combo2->count(), writable + 3);
    EXPECT_EQ(tab->List17->count(), writable);
    EXPECT_EQ(tab->Combo2->itemText(tab->Combo2->count() - 3), "ESRI Shape File (*.SHP)");
    EXPECT_TRUE(tab->Combo2->currentText().isEmpty());
}

TEST_F(GpsTabTest, AddRunAndTheClosingTexts) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("trip.gpx"), kGpx);
    auto w = makeWindow();
    w->show();
    GpsTab* tab = open(*w);
    ASSERT_NE(tab, nullptr);
    Gtransform* t = Gtransform::instance();

    // No target chosen yet.
    QTest::mouseClick(tab->Command18, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "Please select the Target File format!");
    EXPECT_EQ(tab->List16->count(), 0);

    // The dialog starts on the GPX entry; the file is taken as GPX.
    chooseTarget(tab, "ESRI Shape File");
    dialogs.files.push_back({QString::fromStdString(dir.file("trip.gpx"))});
    QTest::mouseClick(tab->Command18, Qt::LeftButton);
    ASSERT_EQ(tab->List16->count(), 1);
    // The row names the sets the run writes, as it writes them.
    EXPECT_EQ(tab->List15->item(0)->text().toStdString(), dir.file("Output/trip_wpt.shp") + ", trip_trk.shp");
    EXPECT_EQ(tab->jobs()[0].inputKey, 41);

    // During the run, the queue cannot be changed.
    std::vector<bool> lockedDuringRun;
    orv::setEventPump([&] {
        lockedDuringRun.push_back(!tab->Command16->isEnabled() && !tab->Command15->isEnabled() &&
                                  !tab->Command17->isEnabled() && !tab->Command18->isEnabled());
    });
    const int before = dialogs.messages.size();
    QTest::mouseClick(tab->Command17, Qt::LeftButton);
    ASSERT_FALSE(lockedDuringRun.empty());
    EXPECT_TRUE(std::all_of(lockedDuringRun.begin(), lockedDuringRun.end(), [](bool b) { return b; }));
    EXPECT_TRUE(tab->Command17->isEnabled());
    EXPECT_EQ(t->statlab->text(), "The Translation is finished successfuly!");
    EXPECT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/trip_wpt.shp")));
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/trip_trk.shp")));

    // A job that fails (a GPX file cut halfway): the log names it and the
    // run ends "with Errors".
    // Typed rather than picked: an entry's exact text counts as that entry.
    const std::string gpx = kGpx;
    orvtest::writeFile(dir.file("cut.gpx"), gpx.substr(0, gpx.size() / 2));
    tab->Combo2->setCurrentIndex(-1);
    tab->Combo2->setEditText(QStringLiteral("Universal csv  (*.csv)"));
    dialogs.files.push_back({QString::fromStdString(dir.file("cut.gpx"))});
    QTest::mouseClick(tab->Command18, Qt::LeftButton);
    ASSERT_EQ(tab->List16->count(), 2);
    QTest::mouseClick(tab->Command17, Qt::LeftButton);
    EXPECT_EQ(t->statlab->text(), "Translation is Complete with Errors!");
    EXPECT_TRUE(tab->Text18->toPlainText().contains("Error in Translating file  " +
                                                    QString::fromStdString(dir.file("cut.gpx"))));
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/trip_wpt.shp"))) << "the first job's result is kept";

    EXPECT_EQ(tab->List15->item(0)->text().toStdString(), dir.file("Output/trip_wpt.shp") + ", trip_trk.shp");

    // A row that is current but not selected (as after Tab into the list):
    // Remove changes nothing.
    // The same through the output list: the other list follows the row but
    // selects nothing.
    for (QListWidget* list : {tab->List16, tab->List15}) {
        SCOPED_TRACE(list->objectName().toStdString());
        tab->List16->clearSelection();
        tab->List15->clearSelection();
        const int row = list == tab->List16 ? 0 : 1;
        list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        ASSERT_EQ(tab->List16->currentRow(), row);
        EXPECT_TRUE(tab->List16->selectedItems().isEmpty());
        EXPECT_TRUE(tab->List15->selectedItems().isEmpty());
        QTest::mouseClick(tab->Command16, Qt::LeftButton);
        EXPECT_EQ(tab->List16->count(), 2);
        EXPECT_EQ(tab->List15->count(), 2);
        EXPECT_EQ(tab->jobs().size(), 2u);
    }

    // Remove the selected row, then a vector job empties the queue.
    tab->List16->setCurrentRow(1);
    QTest::mouseClick(tab->Command16, Qt::LeftButton);
    EXPECT_EQ(tab->List16->count(), 1);
    EXPECT_EQ(tab->List15->count(), 1);
    t->ctx.onVectorJobAdded();
    EXPECT_EQ(tab->List16->count(), 0);
    EXPECT_EQ(tab->Text18->toPlainText(), "GPS Files Translation");
}

// A file gpsbabel must convert first: its sets are known only after the
// run, and the row then names the files written.
TEST_F(GpsTabTest, RowOfAConvertedFileNamesWhatTheRunWrote) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("src.gpx"),
                       "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>T</name><trkseg>"
                       "<trkpt lat=\"47.0\" lon=\"15.0\"/><trkpt lat=\"47.1\" lon=\"15.1\"/></trkseg></trk></gpx>\n");
    ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-t", "-i", "gpx", "-f", dir.file("src.gpx"), "-o", "gtm", "-F",
                                   dir.file("walk.gtm")}),
              0);
    int gtm = 0;
    for (const auto& r : orv::Catalogue().gpxRows())
        if (r.command == "gtm") gtm = r.id;
    ASSERT_GT(gtm, 0);
    auto w = makeWindow();
    w->show();
    GpsTab* tab = open(*w);
    ASSERT_NE(tab, nullptr);
    chooseTarget(tab, "ESRI Shape File");
    dialogs.files.push_back({QString::fromStdString(dir.file("walk.gtm")), gtm - 1});
    QTest::mouseClick(tab->Command18, Qt::LeftButton);
    ASSERT_EQ(tab->List15->count(), 1) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(tab->List15->item(0)->text().toStdString(), dir.file("Output/walk_wpt.shp"));
    QTest::mouseClick(tab->Command17, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "The Translation is finished successfuly!");
    EXPECT_EQ(tab->List15->item(0)->text().toStdString(), dir.file("Output/walk_trk.shp"));
    EXPECT_TRUE(orvtest::fileExists(dir.file("Output/walk_trk.shp")));
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/walk_wpt.shp")));
}

} // namespace
