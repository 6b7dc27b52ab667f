// The translator's vector tab inside the window: its queue and the GPS
// queue exclude each other, both ways.
#include "mainwindow_fixture.h"

#include "workbench/batch/Gtransform.h"
#include "workbench/batch/gpstab.h"
#include "workbench/batch/vectortab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using orv::Gtransform;

namespace {

class VectorTabInWindow : public MainWindow {
protected:
    void TearDown() override {
        if (Gtransform* t = Gtransform::instance()) delete t;
        MainWindow::TearDown();
    }
    // The main window, shown, with the translator opened from it.
    Gtransform* openTranslator() {
        w = makeWindow();
        w->show();
        QTest::mouseClick(w->Command43, Qt::LeftButton);
        return Gtransform::instance();
    }
    // Source 4326, target 3857 and shapefiles: what a vector add asks for
    // before its file.
    static void chooseSystemsAndShapefile(Gtransform* t) {
        t->picker->Text2->setText("4326");
        t->picker->Command2_Click();
        t->picker->Text2->setText("3857");
        t->picker->Command3_Click();
        t->vectorTab->Combo1->setEditText("ESRI Shape (*.SHP)");
    }
    orvtest::RecordingOpener opener;
    std::unique_ptr<frmMain> w;
};

TEST_F(VectorTabInWindow, VectorAndGpsQueuesExcludeEachOther) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("trip.gpx"),
                       "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"48.2\" lon=\"16.37\"><name>W</name></wpt></gpx>\n");
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-select", "name", dir.file("pts.shp"), dir.file("trip.gpx"),
                                   "waypoints"}),
              0);
    Gtransform* t = openTranslator();
    ASSERT_NE(t, nullptr);
    orv::VectorTab* vt = t->vectorTab;
    orv::GpsTab* gt = t->gpsTab;

    auto addGps = [&] {
        for (int i = 0; i < gt->Combo2->count(); ++i)
            if (gt->Combo2->itemText(i).startsWith("ESRI Shape File")) gt->Combo2->setCurrentIndex(i);
        dialogs.files.push_back({QString::fromStdString(dir.file("trip.gpx"))});
        QTest::mouseClick(gt->Command18, Qt::LeftButton);
    };
    auto addVector = [&] {
        chooseSystemsAndShapefile(t);
        dialogs.files.push_back({QString::fromStdString(dir.file("pts.shp"))});
        QTest::mouseClick(vt->Command7, Qt::LeftButton);
    };

    addGps();
    ASSERT_EQ(gt->List16->count(), 1);
    addVector();
    ASSERT_EQ(vt->List1->count(), 1);
    EXPECT_EQ(gt->List16->count(), 0);

    // A refused vector add leaves the GPS queue alone.
    addGps();
    ASSERT_EQ(gt->List16->count(), 1);
    EXPECT_EQ(vt->List1->count(), 0);
    EXPECT_TRUE(vt->queue.empty());
    EXPECT_EQ(vt->Text17->toPlainText(), "Vector Files Translation");
    QTest::mouseClick(vt->Command7, Qt::LeftButton); // Combo1 was emptied by the clear
    EXPECT_EQ(dialogs.messages.last(),
              "Please select the Source and Target Coordinate System in addition to the Target File format!");
    EXPECT_EQ(gt->List16->count(), 1);
}

// The layer of a personal geodatabase is asked for in the same words by the
// main window's vector open and the translator's vector tab.
TEST_F(VectorTabInWindow, LayerNameQuestionIsTheSameInBothOpens) {
    orvtest::TempDir dir;
    const QString mdb = QString::fromStdString(dir.file("parcels.mdb"));
    Gtransform* t = openTranslator();
    ASSERT_NE(t, nullptr);
    orv::VectorTab* vt = t->vectorTab;

    struct Open {
        const char* who;
        std::function<void()> run;
    } opens[] = {
        {"main window", [&] {
             dialogs.files.push_back({mdb});
             w->mnuErdas_Click();
         }},
        {"translator", [&] {
             chooseSystemsAndShapefile(t);
             dialogs.files.push_back({mdb});
             QTest::mouseClick(vt->Command7, Qt::LeftButton);
         }},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.who);
        dialogs.asked.clear();
        o.run(); // the question is cancelled: nothing is opened
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked[0].caption, "ESRI Personal GeoDatabase ");
        EXPECT_EQ(dialogs.asked[0].prompt, "Please Enter the Layer Name you want to open!");
        EXPECT_EQ(dialogs.asked[0].offered, "Layer Name");
    }
    EXPECT_EQ(w->statlab->text(), "...");
    EXPECT_EQ(vt->List1->count(), 0);
}

} // namespace
