// The DEM tab driven as a user would: select, options, convert.
#include "demfixture.h"
#include "fakes.h"
#include "testutil.h"
#include "common/paths.h"
#include "common/runner.h"
#include "workbench/batch/demcontour.h"
#include "workbench/batch/deminput.h"
#include "workbench/batch/demtab.h"
#include "workbench/batch/propertiespanel.h"
#include "workbench/batch/wbcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace orv;

namespace {

class DemTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        Catalogue::setDefaultPath(ORV_TEST_CATALOGUE);
        host = std::make_unique<QWidget>();
        ctx.window = host.get();
        ctx.statlab = new QLabel(host.get());
        ctx.picker = new CrsTwinPicker(host.get());
        ctx.panel = new PropertiesPanel(host.get());
        ctx.catalogue = Catalogue(ORV_TEST_CATALOGUE);
        tab = new DemTab(ctx, host.get());
    }
    void pickSource(const char* code) {
        ctx.picker->Text2->setText(code);
        ctx.picker->Command2_Click();
        ASSERT_FALSE(ctx.picker->selection().source.name.empty());
    }
    // Select with the GeoTIFF filter entry (key 13).
    void select(const std::string& path, const char* format) {
        tab->Combo12->setCurrentText(format);
        dialogs.files.push_back({QString::fromStdString(path), 12});
        QTest::mouseClick(tab->Command28, Qt::LeftButton);
    }
    QString logText() const { return tab->Text20->toPlainText(); }

    orvtest::ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> host;
    WorkbenchContext ctx;
    DemTab* tab = nullptr;
};

} // namespace

TEST_F(DemTabTest, OpensWithItsListAndDefaults) {
    EXPECT_EQ(tab->Combo12->count(), 6);
    EXPECT_EQ(tab->Combo12->currentText(), "");
    EXPECT_EQ(tab->Text25->text(), "Elevation");
    EXPECT_EQ(tab->Text23->text(), "10");
    EXPECT_EQ(tab->Text22->text(), "-99999");
    EXPECT_EQ(tab->Text24->text(), "0");
    EXPECT_EQ(tab->Command28->toolTip(), "Select Raster dataset");
    EXPECT_EQ(tab->Command27->toolTip(), "Convert DEM to Contour");
}

TEST_F(DemTabTest, SelectNeedsSourceAndFormatThenDescribesTheDem) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("hill.tif");
    demtest::makeDem(dem);

    // No source system: the message, and no dialog opens.
    select(dem, "ESRI Shape (*.SHP)");
    EXPECT_EQ(dialogs.messages.value(0), kDemNeedCrsAndFormat);
    EXPECT_TRUE(dialogs.fileCaptions.isEmpty());
    dialogs.files.clear();

    pickSource("32633");
    select(dem, "Keyhole Markup Language Zipped (*.KMZ)");
    EXPECT_EQ(dialogs.fileCaptions.value(0), "Open");
    EXPECT_EQ(tab->Text16->text().toStdString(), dem);
    EXPECT_EQ(tab->Text21->text().toStdString(), dir.file("Output/hill.kmz"));
    EXPECT_EQ(ctx.panel->Label16->text(), "100");
    EXPECT_EQ(ctx.panel->Label15->text(), " 1");
    EXPECT_EQ(ctx.panel->Label41->text(), " 501000");
    EXPECT_EQ(ctx.panel->Label39->text(), " 4999200");
    EXPECT_EQ(ctx.panel->Label43->text(), " 10");
    EXPECT_TRUE(logText().contains("EPSG 32633")) << logText().toStdString();
    EXPECT_EQ(tab->Text22->text(), "-99999"); // the DEM declares no value of its own
    EXPECT_EQ(tab->Text20->textCursor().position(), logText().size());

    // A DEM with voids brings its own no-data value.
    demtest::DemSpec voids;
    voids.type = GDT_Int16;
    voids.hasNoData = true;
    voids.noData = -32768;
    voids.voids = true;
    demtest::makeDem(dir.file("voids.tif"), voids);
    select(dir.file("voids.tif"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(tab->Text22->text(), "-32768");

    // A file GDAL cannot read empties both boxes, with a message.
    orvtest::writeFile(dir.file("junk.tif"), "no raster");
    const int before = dialogs.messages.size();
    select(dir.file("junk.tif"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(tab->Text16->text(), "");
    EXPECT_EQ(tab->Text21->text(), "");
    ASSERT_EQ(dialogs.messages.size(), before + 1);
    EXPECT_TRUE(dialogs.messages.last().contains("junk.tif"));

    // A cancelled dialog changes nothing.
    select(dem, "ESRI Shape (*.SHP)");
    const QString kept = tab->Text21->text();
    tab->Combo12->setCurrentText("ESRI Shape (*.SHP)");
    QTest::mouseClick(tab->Command28, Qt::LeftButton);
    EXPECT_EQ(tab->Text21->text(), kept);
}

namespace {

// A coast in whole metres without a declared no-data value: sea at -30,
// the shore column at 0, land rising 15 m a pixel to the east.
void makeCoast(const std::string& path) {
    const int w = 60, h = 50;
    GDALDatasetH ds = demtest::createDem(path, w, h, 1, GDT_Int16);
    std::vector<GInt16> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = static_cast<GInt16>(std::max(-30, (x - 20) * 15));
    CPLErr e = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, w, h, v.data(), w, h, GDT_Int16, 0, 0);
    (void)e;
    GDALClose(ds);
}

// Features of a contour file at one level, as ogrinfo counts them.
long featuresAt(const std::string& path, int level) {
    std::string out;
    if (orvtest::runProgram({"ogrinfo", "-ro", "-so", "-al", "-where", "Elevation = " + std::to_string(level), path},
                            &out) != 0)
        return -1;
    const size_t p = out.find("Feature Count: ");
    return p == std::string::npos ? -1 : std::stol(out.substr(p + 15));
}

} // namespace

// The no-data box describes the DEM chosen last: one that declares no value
// puts the box back to its start value, so a value of the DEM before (0)
// cannot blank this one's shore.
TEST_F(DemTabTest, ADemWithoutNoDataPutsTheBoxBack) {
    orvtest::TempDir dir;
    demtest::DemSpec zero;
    zero.hasNoData = true;
    zero.noData = 0;
    demtest::makeDem(dir.file("before.tif"), zero);
    const std::string coast = dir.file("coast.tif");
    makeCoast(coast);
    pickSource("32633");

    select(dir.file("before.tif"), "ESRI Shape (*.SHP)");
    EXPECT_EQ(tab->Text22->text(), "0");
    select(coast, "ESRI Shape (*.SHP)");
    EXPECT_EQ(tab->Text22->text(), "-99999");

    tab->Text23->setText("100");
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{kDemFinished});
    // The same contours as gdal_contour run by hand on the coast, the shore at 0 m among them.
    const std::string ref = dir.file("ref.shp");
    const long byHand = demtest::directCount({"-a", "Elevation", "-i", "100"}, coast, ref);
    ASSERT_GT(byHand, 0);
    EXPECT_EQ(demtest::featureCount(dir.file("Output/coast.shp")), byHand);
    EXPECT_EQ(featuresAt(ref, 0), 1);
    EXPECT_EQ(featuresAt(dir.file("Output/coast.shp"), 0), 1);
}

TEST_F(DemTabTest, ConvertRunsTwiceAndReportsAsItGoes) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("hill.tif");
    demtest::makeDem(dem);
    pickSource("32633");
    select(dem, "Keyhole Markup Language Zipped (*.KMZ)");
    tab->Text23->setText("100");

    // While the tool runs the select and convert buttons are locked and the
    // window keeps painting.
    int pumped = 0;
    bool lockedWhileRunning = true;
    setEventPump([&] {
        ++pumped;
        lockedWhileRunning = lockedWhileRunning && !tab->Command28->isEnabled() && !tab->Command27->isEnabled();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    for (int run = 0; run < 2; ++run) {
        dialogs.messages.clear();
        QStringList expected{kDemFinished};
        if (run == 1) { // the first run's archive is asked about, and replaced on Yes
            dialogs.answers.push_back(orv::MsgAnswer::Yes);
            expected.prepend(QString::fromStdString(
                orv::wb::overwriteQuestion({dir.file("Output/hill.kmz")}, "contour file")));
        }
        QTest::mouseClick(tab->Command27, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, expected) << run;
    }
    setEventPump(nullptr);
    EXPECT_GT(pumped, 0);
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_TRUE(tab->Command28->isEnabled());
    EXPECT_EQ(ctx.statlab->text(), kDemFinished);
    EXPECT_EQ(logText().count(kDemStarted), 2);
    EXPECT_TRUE(logText().endsWith(kDemFinished));
    EXPECT_GT(demtest::featureCount("/vsizip/" + dir.file("Output/hill.kmz") + "/hill.kml"), 5);
    EXPECT_FALSE(orvtest::fileExists(dir.file("Output/hill.kml")));

    // A tool failure is reported, and the closing text says so. The output
    // box follows a typed format.
    tab->Combo12->setEditText("AutoCAD DWG (*.DWG)");
    ASSERT_EQ(tab->Text21->text().toStdString(), dir.file("Output/hill.dwg"));
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error in Translating file "));
    EXPECT_TRUE(dialogs.messages[0].contains("gdal_contour failed")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(dialogs.messages[1], kDemFinishedWithErrors);
    EXPECT_EQ(ctx.statlab->text(), kDemFinishedWithErrors);
}

TEST_F(DemTabTest, BadOptionsAreRefusedBeforeAnythingRuns) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("hill.tif");
    demtest::makeDem(dem);
    pickSource("32633");
    select(dem, "ESRI Shape (*.SHP)");
    const QString logBefore = logText();
    struct Case {
        const char* attribute;
        const char* interval;
        const char* message;
    };
    const Case cases[] = {
        {"Elevation", "-10", kDemBadInterval}, {"Elevation", "0", kDemBadInterval},
        {"Elevation", "abc", kDemBadInterval}, {"a<b", "100", kDemBadAttribute},
        {"ID", "100", kDemReservedAttribute},  {"ElevationMeters", "100", kDemLongAttribute},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        tab->Text25->setText(c.attribute);
        tab->Text23->setText(c.interval);
        QTest::mouseClick(tab->Command27, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.attribute << " " << c.interval;
        EXPECT_TRUE(tab->Command28->isEnabled());
    }
    EXPECT_EQ(logText(), logBefore);
    EXPECT_FALSE(DirExists(dir.file("Output")));

    // An emptied name comes back as "Elevation" and is used.
    tab->Text25->clear();
    tab->Text23->setText("100");
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    EXPECT_EQ(tab->Text25->text(), "Elevation");
    EXPECT_EQ(dialogs.messages, QStringList{kDemFinished});

    // No input: nothing happens, nothing is said.
    tab->Text16->clear();
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The format chosen in the list is the one written: the output box follows
// the list, and a box edited to another format, or to the DEM itself, is
// refused with a message before anything runs.
TEST_F(DemTabTest, TheRunWritesTheFormatOfTheList) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    const std::string demBytes = orvtest::readFile(dem);
    pickSource("32633");
    tab->Text23->setText("100");
    select(dem, "ESRI Shape (*.SHP)");
    ASSERT_EQ(tab->Text21->text().toStdString(), dir.file("Output/dem.shp"));
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    ASSERT_TRUE(orvtest::fileExists(dir.file("Output/dem.shp")));
    const std::string shp = orvtest::readFile(dir.file("Output/dem.shp"));

    // Another format from the list: the box follows, the run writes a KMZ
    // and leaves the shapefile alone.
    tab->Combo12->setCurrentText("Keyhole Markup Language Zipped (*.KMZ)");
    EXPECT_EQ(tab->Text21->text().toStdString(), dir.file("Output/dem.kmz"));
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{kDemFinished});
    EXPECT_GT(demtest::featureCount("/vsizip/" + dir.file("Output/dem.kmz") + "/dem.kml"), 5);
    EXPECT_EQ(orvtest::readFile(dir.file("Output/dem.shp")), shp);

    // The box edited back to a shapefile name while the list says KMZ, then
    // to the DEM itself: refused, saying why; nothing runs.
    struct Case {
        std::string output;
        const char* says;
    };
    const Case cases[] = {{dir.file("Output/dem.shp"), "does not fit the target format"},
                          {dem, "is the DEM itself"}};
    for (const Case& c : cases) {
        tab->Text21->setText(QString::fromStdString(c.output));
        const QString logBefore = logText();
        dialogs.messages.clear();
        QTest::mouseClick(tab->Command27, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1) << c.output;
        EXPECT_TRUE(dialogs.messages[0].contains(c.says)) << dialogs.messages[0].toStdString();
        EXPECT_EQ(logText(), logBefore);
    }
    EXPECT_EQ(orvtest::readFile(dir.file("Output/dem.shp")), shp);
    EXPECT_EQ(orvtest::readFile(dem), demBytes);
}

// The contours keep the DEM's system: a chosen target system that differs
// is named in the log.
TEST_F(DemTabTest, TheLogSaysWhenTheTargetSystemIsNotApplied) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("dem.tif");
    demtest::makeDem(dem);
    pickSource("32633");
    ctx.picker->Text2->setText("4326");
    ctx.picker->Command3_Click();
    ASSERT_EQ(ctx.picker->selection().target.code, "4326");
    tab->Text23->setText("100");
    select(dem, "ESRI Shape (*.SHP)");
    QTest::mouseClick(tab->Command27, Qt::LeftButton);
    EXPECT_TRUE(logText().contains("not the target system EPSG 4326")) << logText().toStdString();
    EXPECT_EQ(ctx.statlab->text(), kDemFinished);
}

TEST_F(DemTabTest, OptionBoxesTakeOnlyTheirTypedCharacters) {
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {tab->Text22, "-12.5x-", "-125-"},
        {tab->Text23, "1a2.345", "1234"}, // refuses typing beyond four characters
        {tab->Text24, "9x87654", "98765"},
    };
    for (const Case& c : cases) {
        c.box->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.result) << c.typed;
    }
    // Arrows and Delete still work in a full box.
    QTest::keyClick(tab->Text23, Qt::Key_Home);
    QTest::keyClick(tab->Text23, Qt::Key_Delete);
    EXPECT_EQ(tab->Text23->text(), "234");
    // A full box still takes Backspace, and typing over a selection.
    QTest::keyClick(tab->Text23, Qt::Key_End);
    QTest::keyClicks(tab->Text23, "5");
    EXPECT_EQ(tab->Text23->text(), "2345");
    QTest::keyClick(tab->Text23, Qt::Key_Backspace);
    EXPECT_EQ(tab->Text23->text(), "234");
    QTest::keyClicks(tab->Text23, "5");
    QTest::keyClick(tab->Text23, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tab->Text23, "7");
    EXPECT_EQ(tab->Text23->text(), "7");
    // Pasted text goes in unfiltered.
    tab->Text23->clear();
    tab->Text23->insert("2.5");
    EXPECT_EQ(tab->Text23->text(), "2.5");
}
