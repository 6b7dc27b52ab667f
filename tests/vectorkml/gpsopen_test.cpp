// Opening a GPS file: the format list, the refusals, what the main window records.
#include "catalogue/formats.h"
#include "common/paths.h"
#include "common/seams.h"
#include "fakes.h"
#include "vectorkml/gpskml.h"
#include "vectorkml/gpsopen.h"
#include "vectorkml/gpsoptions.h"
#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orv;

// Two filters with the same text can be told apart by position alone, so the dialog has to report
// an index. Positions 1 and 2 are the twins; position 3 shows that the entry behind them is not
// shifted.
TEST(GpsOpenDialog, TwinFilterTextsStaySeparatePositions) {
    // The desktop file dialog itself, answered as a user would: pick the
    // position in the list of file types, name the file, accept.
    orvtest::TempDir d;
    const std::string file = d.file("track.upt");
    orvtest::writeFile(file, "x");
    const QStringList filters = {"Alpha (*.upt)", "Magellan SD files (*.upt)", "Magellan SD files (*.upt)", "Beta (*.txt)"};
    for (int want : {1, 2, 3}) {
        // openFile blocks until the dialog closes, so the answer is queued beforehand and runs
        // inside the dialog's own event loop. That blocking also keeps the locals captured by
        // reference alive.
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fd, nullptr);
            auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            // Equal counts show that the combo box did not merge the two identical texts.
            ASSERT_EQ(types->count(), filters.size());
            types->setCurrentIndex(want);
            // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so
            // the signal is sent by hand.
            emit types->activated(want);
            fd->selectFile(QString::fromStdString(file));
            // QFileDialog declares accept as protected, so it is reached by name through the meta
            // object.
            QMetaObject::invokeMethod(fd, "accept");
        });
        int index = 0;
        QString chosen = Dialogs::instance().openFile(nullptr, "Open GPS File", QString::fromStdString(d.path()), filters, &index);
        EXPECT_EQ(chosen.toStdString(), file);
        EXPECT_EQ(index, want);
    }
}

namespace {

// Position of a display text in the GPS format list (1-based).
int keyOf(const std::string& text, int nth = 1) {
    const auto& list = GpsFormatFilter();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].text == text && --nth == 0) return static_cast<int>(i) + 1;
    return 0;
}

// One window's state for openGpsFile: scripted dialog answers, the remembered filter and the
// loaded data. Several opens on one OpenRun share the memory, as successive opens in the same
// window would.
struct OpenRun {
    orvtest::ScriptedDialogs dialogs;
    OpenDialogMemory memory;
    DatasetInfo info;
    int resets = 0;
    GpsOpenResult open(const std::string& path, int key) {
        // The file dialog counts from 0 and the format positions from 1, hence key - 1. An empty
        // path queues no file, which plays a user who cancels.
        if (!path.empty()) dialogs.files.push_back({QString::fromStdString(path), key - 1});
        // The callback stands in for the window's reset. It overwrites the same info that
        // openGpsFile fills, so values recorded before the reset would be lost.
        return openGpsFile(nullptr, memory, info, [this] {
            ++resets;
            info = DatasetInfo{};
        });
    }
};

} // namespace

TEST(GpsOpen, LoadsTheFileWithThePositionOfItsFormat) {
    orvtest::TempDir d("orv gps open");
    const std::string gpx = d.file("Trip.gpx");
    orvtest::writeFile(gpx, "<gpx/>");
    OpenRun run;
    // A leftover from an earlier load, there to show that opening a GPS file clears it.
    run.info.vectorfile = "/data/roads.shp";
    GpsOpenResult r = run.open(gpx, keyOf("GPX XML (*.gpx)"));
    ASSERT_EQ(r.outcome, GpsOpenResult::Outcome::Loaded) << run.dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(run.dialogs.fileCaptions, QStringList{"Open GPS File"});
    EXPECT_EQ(run.dialogs.lastFilters.size(), 92);
    EXPECT_EQ(run.resets, 1);
    EXPECT_EQ(run.info.vectorfile, "") << "the window was reset";
    EXPECT_EQ(run.info.gpsfile, gpx);
    EXPECT_EQ(run.info.gpsid, "41");
    EXPECT_EQ(r.path, gpx);
    EXPECT_EQ(r.position, 41);
    EXPECT_EQ(run.info.epsgcode, "4326");
    EXPECT_EQ(run.info.kmlpath, d.path());
    // Opening records just the folder for the KML. projdir, imagename and completerfilename stay
    // empty until the conversion fills them, as the last test shows.
    EXPECT_EQ(run.info.projdir, "");
    EXPECT_EQ(run.info.imagename, "");
    EXPECT_EQ(run.info.completerfilename, "");
    EXPECT_EQ(r.status, "GPS file loaded...");
    EXPECT_TRUE(r.enableTransform);
    EXPECT_TRUE(run.dialogs.messages.isEmpty());

    // The list position, not the extension, is the format once the user
    // keeps it when asked; the dialog starts on it at the next open.
    run.dialogs.answers = {MsgAnswer::No};
    r = run.open(gpx, 5);
    EXPECT_EQ(r.outcome, GpsOpenResult::Outcome::Loaded);
    EXPECT_EQ(run.info.gpsid, "5");
    // The memory holds the dialog's index, counted from 0, while gpsid holds the position, counted
    // from 1: 4 and 5 are the same entry.
    EXPECT_EQ(run.memory.filterIndex, 4);
    // Index -1 plays a user who leaves the list of types alone, so the remembered entry stays
    // chosen.
    run.dialogs.files.push_back({QString::fromStdString(gpx), -1});
    run.dialogs.answers = {MsgAnswer::No};
    // An empty reset callback is allowed; the open then goes ahead without a reset.
    r = openGpsFile(nullptr, run.memory, run.info, {});
    EXPECT_EQ(run.dialogs.startFilters.last(), 4);
    EXPECT_EQ(run.info.gpsid, "5");

    // Twin display texts are separate positions.
    const int first = keyOf("Magellan SD files (*.upt)", 1), second = keyOf("Magellan SD files (*.upt)", 2);
    EXPECT_EQ(first, 54);
    EXPECT_EQ(second, 55);
    const std::string upt = d.file("sd.upt");
    orvtest::writeFile(upt, "");
    for (int key : {first, second}) {
        run.open(upt, key);
        EXPECT_EQ(run.info.gpsid, std::to_string(key));
    }
}

// The reset comes before the file dialog, so cancelling does not bring the old data back. The
// remembered filter is not part of the reset and stays at 40.
TEST(GpsOpen, CancelLeavesTheWindowReset) {
    OpenRun run;
    run.info.vectorfile = "/data/roads.shp";
    run.info.epsgcode = "31467";
    run.memory.filterIndex = 40;
    GpsOpenResult r = run.open("", 0);
    EXPECT_EQ(r.outcome, GpsOpenResult::Outcome::Cancelled);
    EXPECT_EQ(run.resets, 1);
    EXPECT_EQ(run.info.vectorfile, "");
    EXPECT_EQ(run.info.epsgcode, "");
    EXPECT_EQ(r.status, "...");
    EXPECT_FALSE(r.enableTransform);
    EXPECT_EQ(run.dialogs.startFilters, QList<int>{40});
    EXPECT_EQ(run.memory.filterIndex, 40);
}

TEST(GpsOpen, AFileThatDoesNotFitTheChosenTypeIsAskedAbout) {
    orvtest::TempDir d("orv gps fit");
    const std::string gpx = d.file("walk.gpx"), odd = d.file("walk.zzz");
    orvtest::writeFile(gpx, "<gpx/>");
    orvtest::writeFile(odd, "<gpx/>");
    const int gpxKey = keyOf("GPX XML (*.gpx)");

    // A first open starts on the first entry; the user names a GPX file
    // without touching the list: asked, Yes reads it as GPX, and the next
    // open starts on the GPX entry.
    OpenRun run;
    run.dialogs.files.push_back({QString::fromStdString(gpx), -1});
    run.dialogs.answers = {MsgAnswer::Yes};
    GpsOpenResult r = openGpsFile(nullptr, run.memory, run.info, {});
    ASSERT_EQ(r.outcome, GpsOpenResult::Outcome::Loaded) << run.dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(run.dialogs.startFilters, QList<int>{0});
    ASSERT_EQ(run.dialogs.messages.size(), 1);
    EXPECT_TRUE(run.dialogs.messages[0].contains("Cambridge/Winpilot glider software (*.dat)"));
    EXPECT_TRUE(run.dialogs.messages[0].contains("GPX XML (*.gpx)"));
    EXPECT_EQ(run.info.gpsid, std::to_string(gpxKey));
    EXPECT_EQ(r.position, gpxKey);
    run.dialogs.files.push_back({QString::fromStdString(gpx), -1});
    r = openGpsFile(nullptr, run.memory, run.info, {});
    EXPECT_EQ(r.outcome, GpsOpenResult::Outcome::Loaded);
    EXPECT_EQ(run.dialogs.startFilters.last(), gpxKey - 1);
    // The count is still 1 from the first open, so the second open asked nothing.
    EXPECT_EQ(run.dialogs.messages.size(), 1) << "a fitting file is not asked about";

    // Cancel stops with the window reset.
    run.dialogs.answers = {MsgAnswer::Cancel};
    r = run.open(gpx, 1);
    EXPECT_EQ(r.outcome, GpsOpenResult::Outcome::Cancelled);
    EXPECT_EQ(r.status, "...");
    EXPECT_FALSE(r.enableTransform);
    EXPECT_EQ(run.info.epsgcode, "");

    // No entry fits the extension: asked whether to go on with the chosen one.
    for (MsgAnswer a : {MsgAnswer::No, MsgAnswer::Yes}) {
        run.dialogs.answers = {a};
        run.dialogs.messages.clear();
        r = run.open(odd, gpxKey);
        ASSERT_EQ(run.dialogs.messages.size(), 1);
        EXPECT_TRUE(run.dialogs.messages[0].contains("walk.zzz"));
        EXPECT_EQ(r.outcome, a == MsgAnswer::Yes ? GpsOpenResult::Outcome::Loaded : GpsOpenResult::Outcome::Cancelled);
    }
    // Index 5 is the sixth entry. Upper case still fits, but the extension has to match as a
    // whole, so trkx does not pass for trk.
    EXPECT_TRUE(fitsPatterns(GpsFormatFilter()[5], d.file("x.TRK")));  // CompeGPS: *.wpt;*.trk;*.rte
    EXPECT_FALSE(fitsPatterns(GpsFormatFilter()[5], d.file("x.trkx")));
}

// A refused file is still recorded with its path and position, but epsgcode stays empty and
// Transform stays off. The single message also shows that a refusal is not combined with the
// question about an unfitting type: track.KmL under the GPX entry gets the KML message alone.
TEST(GpsOpen, RefusalsShowTheirMessageAndKeepTransformOff) {
    orvtest::TempDir d("orv gps refuse");
    struct Case {
        const char* file;
        int key;
        const char* message;  // part of the message
    } cases[] = {
        {"track.KmL", 41, "KML Import is not supported Yet!"},
        {"my trip.gpx", 41, "Please Do not use spaces in the file name!"},
        {"sim.gps", keyOf("Franson GPSGate Simulation (*.gps)"), "Franson GPSGate Simulation"},
        {"palm.pdb", keyOf("Cetus for Palm/OS (*.pdb)"), "Cetus for Palm/OS"},
    };
    for (const Case& c : cases) {
        OpenRun run;
        const std::string path = d.file(c.file);
        orvtest::writeFile(path, "x");
        GpsOpenResult r = run.open(path, c.key);
        EXPECT_EQ(r.outcome, GpsOpenResult::Outcome::Refused) << c.file;
        ASSERT_EQ(run.dialogs.messages.size(), 1) << c.file;
        EXPECT_TRUE(run.dialogs.messages[0].contains(QString::fromLatin1(c.message)))
            << run.dialogs.messages[0].toStdString();
        EXPECT_FALSE(r.enableTransform) << c.file;
        EXPECT_EQ(run.info.epsgcode, "") << c.file;
        EXPECT_EQ(run.info.gpsfile, path) << c.file;
        EXPECT_EQ(run.info.gpsid, std::to_string(c.key)) << c.file;
    }
    // A blank in the folder is fine.
    OpenRun run;
    const std::string ok = d.file("ok.gpx");
    orvtest::writeFile(ok, "x");
    EXPECT_EQ(run.open(ok, 41).outcome, GpsOpenResult::Outcome::Loaded);
}

TEST(GpsOpen, OpenStyleAndConvertAsTheMainWindowDoes) {
    orvtest::TempDir d;
    OpenRun run;
    orvtest::RecordingOpener opener;
    const std::string gpx = d.file("walk.gpx");
    orvtest::writeFile(gpx, R"(<?xml version="1.0"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1"><wpt lat="1.5" lon="2.5"><name>P</name></wpt></gpx>)");
    ASSERT_EQ(run.open(gpx, 41).outcome, GpsOpenResult::Outcome::Loaded);

    GPSOptions dlg;
    QString flag;
    QObject::connect(&dlg, &GPSOptions::wanttocancel, [&](const QString& v) { flag = v; });
    dlg.show();
    // Queued before the click on Label14, which asks for a colour. The red and the 50 from
    // VScroll3 come back together in the KML as 800000FF.
    run.dialogs.colors.push_back(QColor(255, 0, 0));
    QTest::mouseClick(dlg.Label14, Qt::LeftButton);
    dlg.VScroll3->setValue(50);
    QTest::mouseClick(dlg.Command39, Qt::LeftButton);
    // The style is read from the dialog only after Command39 has reported "0"; without the signal
    // flag would still be empty.
    ASSERT_EQ(flag, "0");

    GpsKmlResult r = runGpsToKml(nullptr, dlg.gpsKmlStyle(), run.info);
    ASSERT_EQ(r.outcome, GpsKmlResult::Outcome::Done) << r.message;
    EXPECT_EQ(r.status, "Processing is finished...");
    EXPECT_EQ(run.info.imagename, "walk");
    EXPECT_EQ(run.info.projdir, d.path());
    EXPECT_EQ(run.info.completerfilename, "walk.gpx");
    EXPECT_EQ(opener.opened, QStringList{QString::fromStdString(d.file("walk.kml"))});
    const std::string kml = orvtest::readFile(d.file("walk.kml"));
    EXPECT_NE(kml.find("<color>800000FF</color>"), std::string::npos);
    // KML puts longitude first, so lat 1.5 and lon 2.5 appear in reverse order, with six decimals.
    EXPECT_NE(kml.find("<coordinates>2.500000,1.500000</coordinates>"), std::string::npos);

    // No catalogue row: nothing done, nothing shown.
    GpsKmlRequest req = gpsKmlRequest(run.info, GpsKmlStyle{});
    // Far beyond the 92 entries of the format list, so no row can be found for it.
    req.gpsid = 999;
    EXPECT_EQ(gpsToKml(req).outcome, GpsKmlResult::Outcome::NoFormat);
    // A format the installed gpsbabel cannot read: refused, no file.
    const std::string sim = d.file("sim.gps");
    orvtest::writeFile(sim, "$GPGGA");
    // Confirms that nothing has been shown so far, so the one message counted below belongs to the
    // refused conversion.
    EXPECT_TRUE(run.dialogs.messages.isEmpty());
    // Written straight into info because openGpsFile would already refuse this format. The
    // conversion has to refuse it by itself as well.
    run.info.gpsfile = sim;
    run.info.gpsid = std::to_string(keyOf("Franson GPSGate Simulation (*.gps)"));
    r = runGpsToKml(nullptr, GpsKmlStyle{}, run.info);
    EXPECT_EQ(r.outcome, GpsKmlResult::Outcome::Failed);
    EXPECT_EQ(r.status, "Error 14, Unable to transform input file!");
    ASSERT_EQ(run.dialogs.messages.size(), 1);
    EXPECT_TRUE(run.dialogs.messages[0].contains("Franson GPSGate Simulation"))
        << run.dialogs.messages[0].toStdString();
    EXPECT_FALSE(FileExists(d.file("sim.kml")));
    EXPECT_FALSE(FileExists(d.file("simt.kml")));
    // Still the one entry from the first conversion: a failed run opens nothing.
    EXPECT_EQ(opener.opened.size(), 1);
}
