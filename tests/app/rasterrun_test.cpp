// The translator's raster run driven through the window as a user would:
// rows added with the picker, the format box and the crop and tile frames,
// then Start; the results read back with gdalinfo.
#include "mainwindow_fixture.h"

#include "catalogue/crspickerview.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "workbench/batch/Gtransform.h"
#include "workbench/batch/batchjob.h"
#include "workbench/batch/rastertab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

using orv::Gtransform;
using orv::RasterTab;

namespace {

// What gdalinfo says of a raster; ok false when it cannot open it.
struct GdalInfo {
    bool ok = false;
    int bands = 0, width = 0, height = 0;
    QString crs;
    // Corner coordinates in the raster's own system, so degrees after a warp to EPSG 4326 and
    // metres in EPSG 32633.
    double west = 0, north = 0, east = 0, south = 0;
};
// Runs the tool and reads its JSON report. A non-zero exit returns the defaults with ok false. A
// key that is absent from the report reads as zero or empty instead of failing, so tests check ok
// before they trust the numbers.
GdalInfo gdalinfo(const std::string& path) {
    GdalInfo g;
    std::string out;
    if (orvtest::runProgram({"gdalinfo", "-json", path}, &out) != 0) return g;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    g.ok = !o.isEmpty();
    g.bands = o.value("bands").toArray().size();
    g.width = o.value("size").toArray().at(0).toInt();
    g.height = o.value("size").toArray().at(1).toInt();
    g.crs = o.value("coordinateSystem").toObject().value("wkt").toString();
    const QJsonArray gt = o.value("geoTransform").toArray();
    g.west = gt.at(0).toDouble();
    g.north = gt.at(3).toDouble();
    // The far edges come from the origin plus pixel size times pixel count, ignoring any rotation
    // terms. With origin 500000, pixel 100 and width 60, east is 506000. The sixth term is
    // negative in a north-up raster, so adding it puts south below north.
    g.east = g.west + gt.at(1).toDouble() * g.width;
    g.south = g.north + gt.at(5).toDouble() * g.height;
    return g;
}

class RasterRun : public MainWindow {
protected:
    // Runs after each test, including one that stopped at a failed ASSERT. The pump set by
    // watchLock holds pointers to the fixture and the tab, so it is dropped here before either
    // could be used after its end. The window is reached through a static instance(), so it is
    // deleted to keep it from the next test.
    void TearDown() override {
        if (Gtransform* t = Gtransform::instance()) delete t;
        orv::setEventPump({});
        MainWindow::TearDown();
    }
    // Returns null when the click brought up no window, so callers assert on the result before
    // using it.
    RasterTab* open(frmMain& w) {
        QTest::mouseClick(w.Command43, Qt::LeftButton);
        Gtransform* t = Gtransform::instance();
        return t ? t->rasterTab : nullptr;
    }
    // The window opened from the main window, both systems EPSG 32633.
    RasterTab* openIn32633(frmMain& w) {
        w.show();
        RasterTab* tab = open(w);
        if (tab) {
            pick(Gtransform::instance(), "32633", true);
            pick(Gtransform::instance(), "32633", false);
        }
        return tab;
    }
    // Types the code into the picker and presses its source or target button. The button is
    // enabled by hand first, because Qt delivers no mouse clicks to a disabled widget.
    static void pick(Gtransform* t, const char* code, bool source) {
        t->picker->Text2->setText(QString::fromLatin1(code));
        (source ? t->picker->Command2 : t->picker->Command3)->setEnabled(true);
        QTest::mouseClick(source ? t->picker->Command2 : t->picker->Command3, Qt::LeftButton);
    }
    // Picks the first entry whose text ends in the pattern, such as "(*.tif)". Matching through
    // the closing bracket keeps "tif" from also taking "(*.tiff)". FAIL marks the test as failed
    // but returns from this helper alone.
    static void format(RasterTab* tab, const QString& ext) {
        for (int i = 0; i < tab->Combo4->count(); ++i)
            if (tab->Combo4->itemText(i).endsWith("(*." + ext + ")")) {
                tab->Combo4->setCurrentIndex(i);
                return;
            }
        FAIL() << "no format " << ext.toStdString();
    }
    // Adds a GeoTIFF through the open dialog (GeoTIFF filter).
    void add(RasterTab* tab, const std::string& path) {
        // The format, crop and tile settings are made before this call, since the row is added
        // under them. The count must grow by exactly one; if not, the messages the window showed
        // are printed with the failure.
        const int before = tab->List14->count();
        dialogs.files.push_back({QString::fromStdString(path), 12});
        QTest::mouseClick(tab->Command14, Qt::LeftButton);
        ASSERT_EQ(tab->List14->count(), before + 1) << dialogs.messages.join(" | ").toStdString();
    }
    // Records the queue buttons' states the first time the run lets the window breathe.
    void watchLock(RasterTab* tab) {
        // The list is filled on the first call and left alone afterwards. If the run never calls
        // the pump it stays empty, and the comparison with three false values fails too.
        orv::setEventPump([this, tab] {
            if (lockSeen.empty())
                lockSeen = {tab->Command13->isEnabled(), tab->Command12->isEnabled(), tab->Command11->isEnabled()};
        });
    }
    // In order: Remove, Clear, Start.
    std::vector<bool> lockSeen;
    orvtest::RecordingOpener opener;
};

TEST_F(RasterRun, QueueOfFourJobsWithAFailureEndsWithErrorsAndKeepsTheOthers) {
    orvtest::TempDir dir;
    const std::string a = dir.file("plain.tif"), b = dir.file("west.tif"), c = dir.file("four.tif"), d = dir.file("two.tif");
    orvtest::makeGeoTiff(a, 60, 40, 3, 500000, 5000000, 100, 100, 32633);
    orvtest::makeGeoTiff(b, 200, 150, 1, 250000, 5600000, 200, 200, 32633);
    orvtest::makeGeoTiff(c, 60, 40, 4, 500000, 5000000, 100, 100, 32633);
    orvtest::makeGeoTiff(d, 30, 20, 2, 500000, 5000000, 100, 100, 32633);
    // Its name is close to that of the fourth source, so a run or a clean-up after the failed job
    // that touched it would show in the check of its content below.
    orvtest::writeFile(dir.file("two_.img"), "the user's own file");

    auto w = makeWindow();
    RasterTab* tab = openIn32633(*w);
    ASSERT_NE(tab, nullptr);
    Gtransform* t = Gtransform::instance();

    // 1: GTiff to PNG in the same system.
    format(tab, "png");
    add(tab, a);
    // 2: a map window, added in one system and then given the target 4326.
    format(tab, "tif");
    tab->Check2->setChecked(true);
    tab->Option3_1->setChecked(true);
    tab->Text10->setText("260000");
    tab->Text8->setText("5590000");
    tab->Text9->setText("280000");
    tab->Text11->setText("5575000");
    add(tab, b);
    // The pick stays in force for the rows added later, which is why the third job also comes out
    // in 4326 without a pick of its own.
    pick(t, "4326", false);
    // Rows count from 0, so this makes the second job current before the button changes it.
    tab->List14_Click(1);
    QTest::mouseClick(tab->Command19, Qt::LeftButton);
    // Switched off so that the next rows are added without the crop window.
    tab->Check2->setChecked(false);
    // 3: four bands reprojected to GTiff.
    add(tab, c);
    // 4: JPEG refuses two bands; an earlier good result of it stays.
    format(tab, "jpg");
    add(tab, d);
    ASSERT_EQ(tab->List14->count(), 4);
    // The folder has to exist before the earlier result can be written into it. This comes after
    // the add, so the row was queued while that file was not yet there.
    ASSERT_FALSE(orv::wb::ensureOutputDir(d).empty());
    orvtest::writeFile(dir.file("Output/two.jpg"), "an earlier good result");

    // Drops whatever the adds showed, so the count of two below covers the run alone.
    dialogs.messages.clear();
    watchLock(tab);
    QTest::mouseClick(tab->Command11, Qt::LeftButton);

    EXPECT_EQ(lockSeen, (std::vector<bool>{false, false, false})) << "Remove, Clear and Start are locked during the run";
    EXPECT_TRUE(tab->Command11->isEnabled());
    EXPECT_TRUE(tab->Command12->isEnabled());
    EXPECT_EQ(t->statlab->text(), "Translation is Complete with Errors!");
    EXPECT_EQ(tab->errorexists->text(), "1");
    const QString failed = QString::fromStdString("Error in Translating file " + d + " No Output file is Translated!");
    // The failure box names the tool's error line under its first line.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].startsWith(failed + "\ngdal_translate failed")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains("JPEG")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(dialogs.messages[1], "Translation is Complete with Errors!");
    const QString log = tab->RasterErrLog->toPlainText();
    EXPECT_TRUE(log.startsWith("Raster Dataset Translation\n\nBatch Translation Started: ")) << log.toStdString();
    EXPECT_TRUE(log.contains(failed + "\ngdal_translate failed")) << log.toStdString();
    EXPECT_TRUE(log.contains("JPEG")) << log.toStdString(); // the tool's own complaint
    EXPECT_TRUE(log.contains("\nTranslation is Complete with Errors! ")) << log.toStdString();
    // The cursor stands at the end of the text, at the newest entry.
    EXPECT_EQ(tab->RasterErrLog->textCursor().position(), log.size());

    GdalInfo png = gdalinfo(dir.file("Output/plain.png"));
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.bands, 3);
    GdalInfo four = gdalinfo(dir.file("Output/four.tif"));
    EXPECT_TRUE(four.ok);
    // The source has four bands and the result three.
    EXPECT_EQ(four.bands, 3);
    EXPECT_TRUE(four.crs.contains("4326"));

    // The cropped warp covers the box of the four corners converted by GDAL itself.
    GdalInfo crop = gdalinfo(dir.file("Output/west.tif"));
    // Stops here on failure, because the pixel size below divides by the width.
    ASSERT_TRUE(crop.ok);
    std::string out;
    orvtest::writeFile(dir.file("corners.txt"), "260000 5590000\n280000 5590000\n280000 5575000\n260000 5575000\n");
    // The shell is needed for the input redirection. The tool prints x, y and z for each corner,
    // which the loop reads in threes.
    orvtest::runProgram({"sh", "-c", "gdaltransform -s_srs EPSG:32633 -t_srs EPSG:4326 < " + dir.file("corners.txt")}, &out);
    std::istringstream in(out);
    // The limits start far outside any degree value, so the first corner replaces all four.
    double x, y, z, west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    int n = 0;
    while (in >> x >> y >> z) {
        ++n;
        west = std::min(west, x), east = std::max(east, x), south = std::min(south, y), north = std::max(north, y);
    }
    // Guards against a tool that failed or printed too little, which would leave the starting
    // limits in place.
    ASSERT_EQ(n, 4);
    // One output pixel is the tolerance, as the edges of a warped raster need not fall exactly on
    // the converted corners.
    const double px = (crop.east - crop.west) / crop.width;
    EXPECT_NEAR(crop.west, west, px);
    EXPECT_NEAR(crop.east, east, px);
    EXPECT_NEAR(crop.south, south, px);
    EXPECT_NEAR(crop.north, north, px);

    EXPECT_EQ(orvtest::readFile(dir.file("two_.img")), "the user's own file");
    EXPECT_EQ(orvtest::readFile(dir.file("Output/two.jpg")), "an earlier good result");
    std::remove(dir.file("corners.txt").c_str());

    // The same run again: each finished job now meets its own earlier
    // result, which was not there at the add, and asks; Return (No) keeps
    // it and the log says the job was skipped. The missing result is still
    // the only failure.
    const std::string pngBefore = orvtest::readFile(dir.file("Output/plain.png"));
    dialogs.messages.clear();
    dialogs.shown.clear();
    QTest::mouseClick(tab->Command11, Qt::LeftButton);
    // Three questions for the finished jobs, then the failure box and the closing message. The
    // fourth job asks nothing, although an earlier two.jpg is there.
    ASSERT_EQ(dialogs.shown.size(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs.shown[i].buttons, orv::MsgButtons::YesNo);
        EXPECT_EQ(dialogs.shown[i].style.caption, "Raster File Exists");
        EXPECT_EQ(dialogs.shown[i].style.defaultButton, orv::MsgAnswer::No);
    }
    EXPECT_TRUE(dialogs.shown[0].text.contains(QString::fromStdString(dir.file("Output/plain.png"))));
    EXPECT_TRUE(dialogs.shown[3].text.startsWith(failed));
    EXPECT_EQ(dialogs.shown[4].text, "Translation is Complete with Errors!");
    EXPECT_EQ(orvtest::readFile(dir.file("Output/plain.png")), pngBefore);
    EXPECT_EQ(tab->RasterErrLog->toPlainText().count("Skipped "), 3);
    EXPECT_TRUE(tab->RasterErrLog->toPlainText().contains(QString::fromStdString("Skipped " + a + ": the existing files were kept:")));
}

// A 1000 x 600 raster cut at 300 x 256 needs 4 columns (1000 / 300 = 3.3) and 3 rows (600 / 256 =
// 2.3), both rounded up, which gives 12 tiles.
TEST_F(RasterRun, TiledRowIsCutIntoTwelveTilesAndACleanRunSaysSo) {
    orvtest::TempDir dir;
    const std::string scan = dir.file("scan.tif");
    orvtest::makeGeoTiff(scan, 1000, 600, 3, 500000, 5000000, 10, 10, 32633);
    auto w = makeWindow();
    RasterTab* tab = openIn32633(*w);
    ASSERT_NE(tab, nullptr);
    Gtransform* t = Gtransform::instance();
    format(tab, "tif");
    tab->Check1->setChecked(true);
    tab->Twidth->setText("300");
    tab->Theight->setText("256");
    add(tab, scan);
    // A tiled row shows the output folder with a trailing slash, since its result is many files.
    EXPECT_EQ(tab->List13->item(0)->text().toStdString(), dir.file("Output") + "/");

    dialogs.messages.clear();
    QTest::mouseClick(tab->Command11, Qt::LeftButton);
    EXPECT_EQ(t->statlab->text(), "The Translation is finished successfuly! ");
    EXPECT_EQ(dialogs.messages, QStringList{"The Translation is finished successfuly!"});
    // Tile names carry the column first and then the row, both counted from 1. The width is 300 in
    // the last column too, although just 100 source pixels remain there.
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col) {
            const std::string tile = dir.file("Output/scan_" + std::to_string(col) + "_" + std::to_string(row));
            GdalInfo g = gdalinfo(tile + ".tif");
            EXPECT_TRUE(g.ok) << tile;
            EXPECT_EQ(g.width, 300);
            EXPECT_TRUE(orv::FileExists(tile + ".wld")) << tile;
        }
    EXPECT_FALSE(orv::FileExists(dir.file("Output/scan_5_1.tif")));

    // The hidden tiles button cuts the current row again, over the tiles of
    // the run, once asked.
    std::remove(dir.file("Output/scan_4_3.tif").c_str());
    dialogs.shown.clear();
    // Queued before the click, because the question comes up while the click is being handled.
    dialogs.answers.push_back(orv::MsgAnswer::Yes);
    QTest::mouseClick(tab->Command20, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("These 23 output files already exist:")) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(gdalinfo(dir.file("Output/scan_4_3.tif")).ok);
    EXPECT_EQ(tab->errorexists->text(), "0");

    // An empty queue does nothing at all.
    QTest::mouseClick(tab->Command12, Qt::LeftButton);
    dialogs.messages.clear();
    // A marker text, so that any status written by Start would be noticed.
    t->statlab->setText("unchanged");
    QTest::mouseClick(tab->Command11, Qt::LeftButton);
    EXPECT_EQ(t->statlab->text(), "unchanged");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace
