// The Transform road driven through the main window: opens through the
// dialog seam, the Transform button, real tool runs, and the files made.
#include "transform_fixture.h"

#include "catalogue/formats.h"
#include "intake/outputmark.h"
#include "kmlcheck.h"
#include "tiles/slicer.h"
#include "vectorkml/gpsoptions.h"
#include "vectorkml/kmloptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <qpa/qwindowsysteminterface.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// What a KML document holds that the checks below compare.
struct KmlFacts {
    double north = 0, south = 0, east = 0, west = 0; // the first Region box
    std::vector<std::string> hrefs;
    int placemarks = 0;
};

double firstNumber(const std::string& text, const std::string& tag) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<" + tag + ">([^<]*)</" + tag + ">"))) return NAN;
    return orvtest::toNumber(m[1]);
}

KmlFacts kmlFacts(const std::string& path) {
    KmlFacts f;
    const std::string t = orvtest::readFile(path);
    f.north = firstNumber(t, "north");
    f.south = firstNumber(t, "south");
    f.east = firstNumber(t, "east");
    f.west = firstNumber(t, "west");
    const std::regex href("<href>([^<]*)</href>");
    for (auto it = std::sregex_iterator(t.begin(), t.end(), href); it != std::sregex_iterator(); ++it)
        f.hrefs.push_back((*it)[1]);
    const std::regex pm("<Placemark");
    f.placemarks = static_cast<int>(std::distance(std::sregex_iterator(t.begin(), t.end(), pm), std::sregex_iterator()));
    return f;
}

// ---------------------------------------------------------------- routing table

// One real run per route; each asserts the route taken and the files made.
struct RasterCase {
    const char* name;
    int width, height, epsg;
    int crop;            // side of a square pixel window at the top left (0: none)
    const char* route;
    const char* document; // the root document, in tmp
    const char* made;     // another file the route makes
    int pyramid;          // size the checker follows; -1: the chunk size; 0: one overlay
};
const RasterCase kRasterCases[] = {
    {"small", 800, 600, 4326, 0, "single overlay", "small.kml", nullptr, 0},
    {"smallutm", 800, 600, 32633, 0, "reprojection, single overlay", "smallutm_.kml", "smallutm_.tif", 0},
    {"big", 2048, 2048, 4326, 0, "2048 cutter", "big.kml", "big/Tgroup1.txt", 2048},
    {"bigutm", 2048, 2048, 32633, 0, "reprojection, slicer", "bigutm.kml", "bigutm.img", -1},
    {"crop", 2048, 2048, 4326, 1024, "crop, 1024 cutter", "crop.kml", "crop.img", 1024},
    // Cropped under 1999 pixels: one overlay, not the slicer's refusal.
    {"cropsmall", 2048, 2048, 4326, 1500, "crop, single overlay", "cropsmall.kml", "cropsmall.img", 0},
    {"wide", 2048, 1024, 4326, 0, "slicer", "wide.kml", nullptr, 1024},
};

void PrintTo(const RasterCase& c, std::ostream* os) { *os << c.name; }

class RasterRoute : public Transform, public ::testing::WithParamInterface<RasterCase> {};

TEST_P(RasterRoute, MakesItsFiles) {
    const RasterCase& c = GetParam();
    SCOPED_TRACE(c.name);
    const std::string dir = tmp.file(c.name); // each slicer run gets a folder of its own
    fs::create_directories(dir);
    w->mnuFileClose_Click();
    openNewRaster(dir + "/" + c.name + ".tif", c.width, c.height, c.epsg);
    ASSERT_EQ(w->statlab->text(), "Image loaded...");
    ASSERT_EQ(w->Text1->text(), QString::number(c.epsg));
    if (c.crop) cropTopLeft(c.crop);
    const int messagesBefore = dialogs.messages.size();
    transform();
    EXPECT_EQ(w->lastRoute, c.route);
    EXPECT_EQ(dialogs.messages.size(), messagesBefore) << dialogs.messages.join("\n").toStdString();
    const std::string doc = dir + "/" + c.document;
    ASSERT_TRUE(fs::exists(doc));
    EXPECT_EQ(w->lastDocument, doc);
    EXPECT_TRUE(orvtest::xmllintAccepts(doc));
    if (c.made) EXPECT_TRUE(fs::exists(dir + "/" + c.made)) << c.made;
    if (c.pyramid == 0) {
        const KmlFacts f = kmlFacts(doc);
        ASSERT_EQ(f.hrefs.size(), 1u);
        EXPECT_TRUE(fs::exists(f.hrefs[0])) << f.hrefs[0];
        EXPECT_EQ(w->statlab->text(), "KML files was written successfully...");
    } else {
        if (c.pyramid == 2048) EXPECT_EQ(w->statlab->text(), "KML files were written successfully...");
        if (std::string(c.name) == "crop") // the lone 1024 pyramid
            EXPECT_EQ(w->statlab->text(), "KML files was written successfully...");
        orvtest::KmlCheckOptions o;
        o.pyramidSize = c.pyramid > 0 ? c.pyramid
                                      : orv::chunkSize(w->Label1->text().toInt(), w->Label2->text().toInt());
        o.quality = "LOW";
        const auto rep = orvtest::checkSuperOverlay(doc, o);
        EXPECT_TRUE(rep.ok()) << rep.summary();
    }
    // The run ends unlocked, the raster still loaded.
    EXPECT_TRUE(w->Command25->isEnabled());
    EXPECT_TRUE(w->mnuFileOpen->isEnabled());
    EXPECT_TRUE(w->Command37->isEnabled());
    EXPECT_EQ(w->singlemode, 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, RasterRoute, ::testing::ValuesIn(kRasterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rasters in EPSG 4326 that are not north-up reach the globe as gdalwarp
// turns them, on the single overlay, the pyramid and in a list: the
// document's box is the one gdalinfo gives gdalwarp's north-up raster, and
// what is shown or cut is that raster, never the file's rows as they lie.
const double kSouthUp[6] = {10, 0.0005, 0, 49, 0, 0.0005};
const double kRotated[6] = {10, 0.0004, 0.00015, 51, 0.0001, -0.00045};
struct TurnedCase {
    const char* name;
    int width, height;
    const double* gt;
    bool list;             // run as the one row of a raster list
    const char* route;
    const char* shown;     // the raster shown or cut, in the case's folder
    const char* document;  // the document of the raster
    int pyramid;           // 0: one overlay; -1: the slicer's chunks
};
const TurnedCase kTurnedCases[] = {
    {"southup", 800, 600, kSouthUp, false, "reprojection, single overlay", "southup_.tif", "southup_.kml", 0},
    {"rotated", 800, 600, kRotated, false, "reprojection, single overlay", "rotated_.tif", "rotated_.kml", 0},
    {"southup2048", 2048, 2048, kSouthUp, false, "reprojection, 2048 cutter", "southup2048.img", "southup2048.kml",
     2048},
    {"rotatedbig", 2000, 1100, kRotated, false, "reprojection, slicer", "rotatedbig.img", "rotatedbig.kml", -1},
    {"listrow", 1100, 600, kSouthUp, true, "raster list", "listrow.img", "listrow.kml", 0},
};

void PrintTo(const TurnedCase& c, std::ostream* os) { *os << c.name; }

class TurnedRaster : public Transform, public ::testing::WithParamInterface<TurnedCase> {};

TEST_P(TurnedRaster, IsPlacedAsGdalwarpPlacesIt) {
    const TurnedCase& c = GetParam();
    const std::string dir = tmp.file(c.name);
    fs::create_directories(dir);
    const std::string src = dir + "/" + c.name + ".tif";
    orvtest::makeGeoTiff(src, c.width, c.height, 3, c.gt, 4326);
    w->Check3->setChecked(false);
    if (c.list) w->Check5->setChecked(true);
    openRaster(src);
    ASSERT_EQ(w->statlab->text(), "Image loaded...");
    if (c.list) {
        w->Command11_Click();
        pickCode("4326");
        ASSERT_EQ(w->List1->count(), 1);
    }
    ASSERT_EQ(w->Text1->text(), "4326");
    transform();
    EXPECT_EQ(w->lastRoute, c.route);
    if (c.list) EXPECT_EQ(dialogs.messages, QStringList{"Project files were written successfully..."});
    else EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();

    const std::string ref = dir + "/ref/ref.tif";
    fs::create_directories(dir + "/ref");
    ASSERT_EQ(orvtest::runProgram({"gdalwarp", "-q", "-t_srs", "WGS84", src, ref}), 0);
    const orvtest::GdalinfoFacts want = orvtest::gdalinfoFacts(ref);
    const orvtest::GdalinfoFacts shown = orvtest::gdalinfoFacts(dir + "/" + c.shown);
    ASSERT_TRUE(want.ok && shown.ok);
    EXPECT_TRUE(shown.northUp);
    EXPECT_EQ(shown.checksums, want.checksums);

    const std::string doc = dir + "/" + c.document;
    ASSERT_TRUE(fs::exists(doc));
    const KmlFacts f = kmlFacts(doc);
    // gdalinfo prints corners to 7 decimals.
    EXPECT_NEAR(f.north, want.north, 1e-6);
    EXPECT_NEAR(f.south, want.south, 1e-6);
    EXPECT_NEAR(f.east, want.east, 1e-6);
    EXPECT_NEAR(f.west, want.west, 1e-6);
    if (c.pyramid != 0) {
        orvtest::KmlCheckOptions o;
        o.pyramidSize =
            c.pyramid > 0 ? c.pyramid : orv::chunkSize(w->Label1->text().toInt(), w->Label2->text().toInt());
        o.quality = "LOW";
        o.requireGeoreference = true;
        o.georefTolerance = 1e-6;
        const auto rep = orvtest::checkSuperOverlay(doc, o);
        EXPECT_TRUE(rep.ok()) << rep.summary();
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, TurnedRaster, ::testing::ValuesIn(kTurnedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transform, VectorAndGpsFilesGoToTheirConversions) {
    // A vector: its style dialog, then the conversion beside it. While the
    // dialog is up nothing that changes the data or ends the program works.
    const std::string shp = tmp.file("roads.shp");
    makePoints(shp, 32633, {{500000, 5000000}, {501000, 5001000}});
    openVector(shp);
    ASSERT_EQ(w->statlab->text(), "Vector file loaded...");
    ASSERT_EQ(w->Text1->text(), "32633");
    std::vector<bool> during;
    {
        StyleDialogAnswerer answer([&](QDialog*) {
            during = {w->Command25->isEnabled(), w->mnuFileOpen->isEnabled(), w->mnuFileNew->isEnabled(),
                      w->Command18->isEnabled(), w->Command8->isEnabled(),  w->Command37->isEnabled(),
                      w->mnuFileExit->isEnabled(), w->Command6->isEnabled()};
        });
        transform();
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(during, std::vector<bool>(8, false));
    EXPECT_EQ(w->lastRoute, "vector");
    EXPECT_EQ(w->lastDocument, tmp.file("roads.kml"));
    EXPECT_EQ(kmlFacts(tmp.file("roads.kml")).placemarks, 2);
    EXPECT_EQ(w->statlab->text(), "Processing is finished...");
    EXPECT_TRUE(w->Command37->isEnabled());
    EXPECT_TRUE(w->mnuFileExit->isEnabled());

    // The dialog's own Transform button starts the one-shot timer and hides
    // the dialog: the conversion still runs once only.
    w->Check3->setChecked(true);
    opener.opened.clear();
    {
        StyleDialogAnswerer answer([&](QDialog*) { w->Timer1->start(); });
        transform();
    }
    QTest::qWait(30);
    EXPECT_EQ(opener.opened, QStringList{q(tmp.file("roads.kml"))});
    EXPECT_FALSE(w->Timer1->isActive());
    w->Check3->setChecked(false);

    // Cancel in the dialog: no conversion.
    fs::remove(tmp.file("roads.kml"));
    {
        StyleDialogAnswerer answer;
        answer.cancel = true;
        transform();
    }
    EXPECT_FALSE(fs::exists(tmp.file("roads.kml")));
    EXPECT_TRUE(w->Command25->isEnabled());

    // A GPS file loaded on top goes to the GPS conversion.
    const std::string gpx = tmp.file("walk.gpx");
    writeWalkGpx(gpx);
    const int gpxIndex = gpxListIndex();
    ASSERT_GE(gpxIndex, 0);
    dialogs.files.push_back({q(gpx), gpxIndex});
    QTest::mouseClick(w->Command8, Qt::LeftButton);
    ASSERT_EQ(w->statlab->text(), "GPS file loaded...");
    EXPECT_EQ(w->Text1->text(), "4326");
    {
        StyleDialogAnswerer answer;
        transform();
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(w->lastRoute, "GPS");
    ASSERT_TRUE(fs::exists(tmp.file("walk.kml")));
    EXPECT_TRUE(orvtest::xmllintAccepts(tmp.file("walk.kml")));
    EXPECT_TRUE(opener.opened.contains(q(tmp.file("walk.kml"))));
}

// Escape, Cancel or the close box of a style dialog: nothing is written,
// Transform comes back and the status line says the conversion was
// cancelled instead of still asking to wait.
TEST_F(Transform, ACancelledStyleDialogSaysSoInTheStatusLine) {
    const std::string shp = tmp.file("roads.shp");
    makePoints(shp, 32633, {{500000, 5000000}});
    const std::string gpx = tmp.file("walk.gpx");
    writeWalkGpx(gpx);
    const int gpxIndex = gpxListIndex();
    ASSERT_GE(gpxIndex, 0);
    enum class Leave { Escape, CancelButton, CloseBox };
    struct Case {
        const char* name;
        bool gps;
        Leave leave;
    };
    const Case cases[] = {{"vector, Escape", false, Leave::Escape},
                          {"vector, Cancel", false, Leave::CancelButton},
                          {"vector, close box", false, Leave::CloseBox},
                          {"GPS, Escape", true, Leave::Escape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gps) {
            dialogs.files.push_back({q(gpx), gpxIndex});
            QTest::mouseClick(w->Command8, Qt::LeftButton);
        } else {
            openVector(shp);
        }
        {
            StyleDialogAnswerer answer;
            answer.escape = c.leave == Leave::Escape;
            answer.cancel = c.leave == Leave::CancelButton;
            answer.closeBox = c.leave == Leave::CloseBox;
            transform();
            EXPECT_EQ(answer.shown, 1);
        }
        EXPECT_EQ(w->statlab->text().toStdString(), "Conversion cancelled...");
        EXPECT_FALSE(fs::exists(tmp.file(c.gps ? "walk.kml" : "roads.kml")));
        EXPECT_TRUE(w->Command25->isEnabled());
    }
}

// The close box during a run: the window's title says it closes when the
// run ends, the run goes on to its end, and then the window closes (and
// stores its placement, as every close does).
TEST_F(Transform, ClosingTheWindowDuringARunClosesItWhenTheRunEnds) {
    const std::string pic = tmp.file("pic.tif");
    orvtest::makeGeoTiff(pic, 800, 600, 3, 10, 50, 0.001, 0.001, 4326);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    openRaster(pic);
    bool locked = false, stillShown = false;
    QString said;
    QTimer::singleShot(0, [&] {
        locked = w->runLocked();
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w->windowHandle());
        stillShown = w->isVisible();
        said = w->windowTitle();
    });
    transform();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(said.toStdString(), "Orvanta Pro v2.31 - closes when the run ends");
    EXPECT_EQ(w->lastRoute, "single overlay");
    EXPECT_TRUE(fs::exists(tmp.file("pic.kml"))) << "the run went on to its end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000)) << "closed once the run ended";
    EXPECT_EQ(setting("MainWidth"), "15360");
}

TEST_F(Transform, RefusalsChangeNothing) {
    const std::string good = tmp.file("good.tif");
    orvtest::makeGeoTiff(good, 1100, 200, 3, 10, 50, 0.01, 0.01, 4326);
    openRaster(good);
    ASSERT_EQ(w->Label1->text(), "1100");

    // A file GDAL cannot open: a message, and the loaded raster stays.
    const std::string junk = tmp.file("junk.tif");
    orvtest::writeFile(junk, "no raster at all");
    dialogs.messages.clear();
    openRaster(junk);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("junk.tif"));
    EXPECT_EQ(w->Label1->text(), "1100");
    EXPECT_EQ(w->Projectimage->text(), q(good));
    EXPECT_EQ(w->Text1->text(), "4326");
    EXPECT_TRUE(w->Command25->isEnabled());

    // A project name that is no single file name: refused before the run.
    w->projname->setText("maps/../x");
    dialogs.messages.clear();
    transform();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("cannot be a file name"));
    EXPECT_FALSE(fs::exists(tmp.file("good.kml")));
    EXPECT_TRUE(w->Command25->isEnabled());
    w->projname->setText("Default");

    // No coordinate system: only the message; nothing is locked.
    const std::string bare = tmp.file("bare.tif");
    orvtest::makeGeoTiff(bare, 300, 200, 3, 10, 50, 0.01, 0.01, 0);
    openRaster(bare);
    dialogs.messages.clear();
    transform();
    EXPECT_EQ(dialogs.messages, QStringList{"Select input Coordinate system"});
    EXPECT_TRUE(w->mnuFileOpen->isEnabled());
    EXPECT_TRUE(w->Command25->isEnabled());
    EXPECT_FALSE(fs::exists(tmp.file("bare.kml")));

    // A raster list whose last row has no code.
    w->Check5->setChecked(true);
    openRaster(good);
    w->Command11_Click();
    dialogs.messages.clear();
    w->Text1->setText("4326");
    transform();
    EXPECT_EQ(dialogs.messages,
              QStringList{"Before You can procceed please select the Coordinate system of the last added file!"});
}

// ---------------------------------------------------------------- list drivers

TEST_F(Transform, RasterListEndsInOneProjectDocument) {
    // Two rasters in degrees (one cut as a 2048 pyramid, one small) and a
    // small one in UTM, which is reprojected before its run.
    const std::string a = tmp.file("a.tif"), b = tmp.file("b.tif"), c = tmp.file("c.tif");
    orvtest::makeGeoTiff(a, 2048, 2048, 3, 10, 50, 0.001, 0.001, 4326);
    orvtest::makeGeoTiff(b, 1100, 600, 3, 13, 48, 0.001, 0.001, 4326);
    orvtest::makeGeoTiff(c, 1100, 600, 3, 500000, 5000000, 10, 10, 32633);
    w->Check5->setChecked(true);
    w->projname->setText("My Maps");
    for (const auto& [path, code] : {std::pair{a, "4326"}, {b, "4326"}, {c, "32633"}}) {
        openRaster(path);
        w->Command11_Click();
        pickCode(code);
    }
    ASSERT_EQ(w->List1->count(), 3) << dialogs.messages.join("\n").toStdString();
    dialogs.messages.clear();
    w->Check3->setChecked(false);  // the closing message, not the opened document
    transform();
    EXPECT_EQ(w->lastRoute, "raster list");
    const std::string project = tmp.file("My Maps.kml");
    ASSERT_EQ(w->resultkml, q(project));
    ASSERT_TRUE(fs::exists(project));
    EXPECT_TRUE(orvtest::xmllintAccepts(project));
    EXPECT_TRUE(dialogs.messages.contains("Project files were written successfully..."));

    const KmlFacts p = kmlFacts(project);
    ASSERT_EQ(p.hrefs.size(), 3u);
    EXPECT_EQ(p.hrefs[0], tmp.file("a.kml"));
    EXPECT_EQ(p.hrefs[1], tmp.file("b.kml"));
    EXPECT_EQ(p.hrefs[2], tmp.file("c.kml")); // the reprojected c.img's document
    double n = -90, s = 90, e = -180, wst = 180;
    for (const std::string& h : p.hrefs) {
        ASSERT_TRUE(fs::exists(h)) << h;
        const KmlFacts f = kmlFacts(h);
        n = std::max(n, f.north), s = std::min(s, f.south), e = std::max(e, f.east), wst = std::min(wst, f.west);
    }
    EXPECT_NEAR(p.north, n, 1e-9);
    EXPECT_NEAR(p.south, s, 1e-9);
    EXPECT_NEAR(p.east, e, 1e-9);
    EXPECT_NEAR(p.west, wst, 1e-9);
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 2048;
    o.quality = "LOW";
    const auto rep = orvtest::checkSuperOverlay(tmp.file("a.kml"), o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    // The window is a new project afterwards.
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(w->projname->text(), "Default");
}

TEST_F(Transform, VectorListEndsInOneProjectDocumentInDegrees) {
    const std::string a = tmp.file("geo.shp"), b = tmp.file("utm.shp");
    makePoints(a, 4326, {{15.0, 45.0}, {15.2, 45.2}, {16.0, 46.0}});
    makePoints(b, 32633, {{500000, 5000000}, {550000, 5075000}, {600000, 5150000}});
    w->Check7->setChecked(true);
    openVector(a);
    // A crop window on the first row only, around its second point.
    w->Check9->setChecked(true);
    w->Text13->setText("15.1");
    w->Text15->setText("45.3");
    w->Text14->setText("15.3");
    w->Text12->setText("45.1");
    w->Command15_Click();
    pickCode("4326");
    w->Check9->setChecked(false);
    openVector(b);
    w->Command15_Click();
    pickCode("32633");
    ASSERT_EQ(w->List9->count(), 2) << dialogs.messages.join("\n").toStdString();
    {
        StyleDialogAnswerer answer;
        transform();
        EXPECT_EQ(answer.shown, 2);
    }
    EXPECT_EQ(w->lastRoute, "vector list");
    const std::string project = tmp.file("Default.kml");
    ASSERT_TRUE(fs::exists(project));
    EXPECT_TRUE(orvtest::xmllintAccepts(project));
    const KmlFacts p = kmlFacts(project);
    ASSERT_EQ(p.hrefs.size(), 2u);
    EXPECT_EQ(kmlFacts(tmp.file("geo.kml")).placemarks, 1);
    EXPECT_EQ(kmlFacts(tmp.file("utm.kml")).placemarks, 3);
    // The box in degrees covers both layers (UTM 33 at 500 km is 15 E).
    EXPECT_NEAR(p.west, 15.0, 1e-6);
    EXPECT_NEAR(p.south, 45.0, 1e-6);
    EXPECT_GT(p.east, 16.0);
    EXPECT_GT(p.north, 46.0);
    EXPECT_LT(p.east, 16.5);
    EXPECT_LT(p.north, 46.7);
}

TEST_F(Transform, VectorListInClassesModeKeepsTheClassesForEveryRow) {
    // Classes set at the first row's dialog stay for the second row; the
    // project box holds every vertex of a UTM layer far from its meridian.
    const std::string a = tmp.file("north.shp"), b = tmp.file("south.shp");
    makePoints(a, 32633, {{263000, 4987000}, {667000, 6650000}, {263000, 6600000}});
    makePoints(b, 32633, {{500000, 5000000}, {550000, 5075000}});
    w->Check7->setChecked(true);
    for (const std::string& f : {a, b}) {
        openVector(f);
        w->Command15_Click();
        pickCode("32633");
    }
    ASSERT_EQ(w->List9->count(), 2) << dialogs.messages.join("\n").toStdString();
    {
        StyleDialogAnswerer answer([&](QDialog* d) {
            auto* k = qobject_cast<kmlOptions*>(d);
            if (!k || answer.shown != 1) return;
            twoPointClasses(d);
            ASSERT_EQ(k->classes.size(), 2u);
        });
        transform();
        EXPECT_EQ(answer.shown, 2);
    }
    for (const char* doc : {"north1.kml", "north2.kml", "south1.kml", "south2.kml"})
        EXPECT_TRUE(fs::exists(tmp.file(doc))) << doc << "\n" << dialogs.messages.join("\n").toStdString();
    EXPECT_FALSE(dialogs.messages.join("\n").contains("No class has been added"));
    EXPECT_EQ(kmlFacts(tmp.file("south2.kml")).placemarks, 1);

    const KmlFacts p = kmlFacts(tmp.file("Default.kml"));
    for (const char* doc : {"north1.kml", "north2.kml"}) {
        const std::string t = orvtest::readFile(tmp.file(doc));
        const std::regex coords("<coordinates>([-0-9.]+),([-0-9.]+)");
        for (auto it = std::sregex_iterator(t.begin(), t.end(), coords); it != std::sregex_iterator(); ++it) {
            const double x = orvtest::toNumber((*it)[1]), y = orvtest::toNumber((*it)[2]);
            EXPECT_TRUE(x >= p.west && x <= p.east && y >= p.south && y <= p.north)
                << x << " " << y << " outside " << p.west << " " << p.south << " " << p.east << " " << p.north;
        }
    }
}

TEST_F(Transform, GpxOpenedWithoutTouchingTheTypeConvertsAsGpx) {
    const std::string gpx = tmp.file("walk.gpx");
    writeWalkGpx(gpx);
    const int gpxIndex = gpxListIndex();
    ASSERT_GE(gpxIndex, 0);
    // The list is left where it starts; asked, the user takes the GPX entry.
    dialogs.files.push_back({q(gpx), -1});
    dialogs.answers = {orv::MsgAnswer::Yes};
    QTest::mouseClick(w->Command8, Qt::LeftButton);
    ASSERT_EQ(w->statlab->text(), "GPS file loaded...") << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(w->gpsid->text(), QString::number(gpxIndex + 1));
    EXPECT_EQ(w->gpsfile->text(), q(gpx));
    EXPECT_TRUE(w->gpsfile->isVisibleTo(w.get()));
    {
        StyleDialogAnswerer answer;
        transform();
    }
    const std::string kml = orvtest::readFile(tmp.file("walk.kml"));
    EXPECT_NE(kml.find("15.100000,45.100000"), std::string::npos) << kml;
    EXPECT_NE(kml.find("15.200000,45.200000"), std::string::npos);
    EXPECT_EQ(kml.find("0.000000,0.000000"), std::string::npos);

    // The next open starts on the GPX entry; a cancelled one leaves the
    // window reset.
    QTest::mouseClick(w->Command8, Qt::LeftButton);
    EXPECT_EQ(dialogs.startFilters.last(), gpxIndex);
    EXPECT_EQ(w->statlab->text(), "...");
    EXPECT_EQ(w->gpsfile->text(), "");
    EXPECT_FALSE(w->Command25->isEnabled());
}

TEST_F(Transform, EmptyLayerInAVectorListLeavesTheProjectBoxAlone) {
    const std::string full = tmp.file("full.shp"), empty = tmp.file("empty.shp");
    makePoints(full, 32633, {{500000, 5000000}, {550000, 5075000}});
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-where", "NAME = 'none'", empty, full}), 0);
    w->Check7->setChecked(true);
    for (const std::string& f : {empty, full}) {
        openVector(f);
        w->Command15_Click();
        pickCode("32633");
    }
    ASSERT_EQ(w->List9->count(), 2) << dialogs.messages.join("\n").toStdString();
    {
        StyleDialogAnswerer answer;
        transform();
    }
    const KmlFacts p = kmlFacts(tmp.file("Default.kml"));
    EXPECT_EQ(p.hrefs.size(), 2u);
    // Only the full layer's corners: no corner at the empty layer's 0, 0.
    EXPECT_NEAR(p.west, 15.0, 1e-6);
    EXPECT_NEAR(p.south, 45.15, 0.01);
    EXPECT_LT(p.east, 15.7);
    EXPECT_LT(p.north, 45.9);
}

// A list run empties the window; Transform and Tools > Start Transformation
// then wait for the next open, as after File > New.
TEST_F(Transform, AListRunLeavesTransformDisabledUntilTheNextOpen) {
    for (const bool rasters : {true, false}) {
        SCOPED_TRACE(rasters ? "rasters" : "vectors");
        const std::string dir = tmp.file(rasters ? "rasters" : "vectors");
        fs::create_directories(dir);
        w->mnuFileClose_Click();
        w->Check3->setChecked(false);
        (rasters ? w->Check5 : w->Check7)->setChecked(true);
        for (const char* name : {"a", "b"}) {
            if (rasters) {
                openNewRaster(dir + "/" + name + ".tif", 1100, 600, 4326);
                w->Command11_Click();
            } else {
                makePoints(dir + "/" + name + ".shp", 4326, {{15.0, 45.0}, {15.2, 45.2}});
                openVector(dir + "/" + name + ".shp");
                w->Command15_Click();
            }
            pickCode("4326");
        }
        ASSERT_EQ((rasters ? w->List1 : w->List9)->count(), 2) << dialogs.messages.join("\n").toStdString();
        ASSERT_TRUE(w->menstartr->isEnabled());
        dialogs.messages.clear();
        {
            StyleDialogAnswerer answer;
            w->menstartr->trigger();
        }
        ASSERT_TRUE(dialogs.messages.contains("Project files were written successfully..."))
            << dialogs.messages.join("\n").toStdString();
        EXPECT_FALSE(w->Command25->isEnabled());
        EXPECT_FALSE(w->menstartr->isEnabled());
        dialogs.messages.clear();
        w->menstartr->trigger();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    }
    // The next open enables them again.
    openNewRaster(tmp.file("next.tif"), 300, 200, 4326);
    EXPECT_TRUE(w->Command25->isEnabled());
    EXPECT_TRUE(w->menstartr->isEnabled());
}

// ---------------------------------------------------------------- repeated runs and input during a run

namespace {

// The files under a folder, relative to it, with their sizes.
std::set<std::pair<std::string, uintmax_t>> filesUnder(const std::string& dir) {
    std::set<std::pair<std::string, uintmax_t>> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert({fs::relative(e.path(), dir).string(), e.file_size()});
    return out;
}

// A click as the window system delivers it: queued, handed to the window
// only when the application next handles its input.
void queueClick(QWidget* button) {
    QWindow* win = button->window()->windowHandle();
    ASSERT_NE(win, nullptr);
    const QPointF local = button->mapTo(button->window(), button->rect().center());
    const QPointF global = button->mapToGlobal(button->rect().center());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            win, local, global, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
            type);
}

} // namespace

TEST_F(Transform, RepeatedRunsOnTheLoadedRasterDoTheSame) {
    // A square pyramid: the second run goes to the same cutter and
    // replaces its files in place.
    const std::string sq = tmp.file("sq/sq.tif");
    fs::create_directories(tmp.file("sq"));
    orvtest::makeGeoTiff(sq, 2048, 2048, 3, 10, 50, 0.001, 0.001, 4326);
    openRaster(sq);
    transform();
    ASSERT_EQ(w->lastRoute, "2048 cutter");
    const auto first = filesUnder(tmp.file("sq"));
    transform();
    EXPECT_EQ(w->lastRoute, "2048 cutter");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(filesUnder(tmp.file("sq")), first);

    // A raster the slicer cuts: with the default project name the next run
    // uses the chunk folder "DefaultC" that the run before made.
    const std::string wide = tmp.file("wd/wd.tif");
    fs::create_directories(tmp.file("wd"));
    orvtest::makeGeoTiff(wide, 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    openRaster(wide);
    ASSERT_EQ(w->projname->text(), "Default");
    transform();
    ASSERT_EQ(w->lastRoute, "slicer");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    const auto sliced = filesUnder(tmp.file("wd"));
    ASSERT_TRUE(fs::is_directory(tmp.file("wd/DefaultC")));
    transform();
    EXPECT_EQ(w->lastRoute, "slicer");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(filesUnder(tmp.file("wd")), sliced);
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 1024;
    o.quality = "LOW";
    const auto rep = orvtest::checkSuperOverlay(tmp.file("wd/wd.kml"), o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
}

// Transform pressed from the keyboard: the button is disabled while the run
// lasts, which hands the focus on, and gets it back when the run ends, so
// the next key press goes where the user left off.
TEST_F(Transform, TheKeyboardFocusComesBackToTransformAfterTheRun) {
    const std::string pic = tmp.file("pic.tif");
    orvtest::makeGeoTiff(pic, 800, 600, 3, 10, 50, 0.001, 0.001, 4326);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    openRaster(pic);
    w->Command25->setFocus();
    ASSERT_TRUE(w->Command25->hasFocus());
    QWidget* duringRun = nullptr;
    QTimer::singleShot(0, [&] { duringRun = QApplication::focusWidget(); });
    QTest::keyClick(w->Command25, Qt::Key_Space);
    ASSERT_EQ(w->lastRoute, "single overlay") << dialogs.messages.join("\n").toStdString();
    EXPECT_NE(duringRun, w->Command25) << "a disabled button keeps no focus";
    EXPECT_TRUE(w->Command25->hasFocus());
}

TEST_F(Transform, InputDuringARunIsDroppedNotReplayed) {
    const std::string pic = tmp.file("pic.tif");
    orvtest::makeGeoTiff(pic, 800, 600, 3, 10, 50, 0.001, 0.001, 4326);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    openRaster(pic);
    int transforms = 0, resets = 0;
    QObject::connect(w->Command25, &QPushButton::clicked, [&] { ++transforms; });
    QObject::connect(w->Command6, &QPushButton::clicked, [&] { ++resets; });
    // Clicks on the greyed Transform and New Project while the run goes on.
    bool queued = false;
    QTimer::singleShot(0, [&] {
        queued = w->runLocked();
        queueClick(w->Command25);
        queueClick(w->Command6);
    });
    transform();
    ASSERT_TRUE(queued);
    ASSERT_EQ(w->lastRoute, "single overlay");
    fs::remove(tmp.file("pic.kml"));
    QTest::qWait(50);
    EXPECT_EQ(transforms, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(fs::exists(tmp.file("pic.kml"))) << "a second run wrote the document again";
    EXPECT_EQ(w->Projectimage->text(), q(pic));
    EXPECT_TRUE(w->Command25->isEnabled());
}

TEST_F(Transform, ARasterListWithAFailedRowEndsInAFailure) {
    // b's reprojection is refused: a folder of the user's has the output's name.
    const std::string a = tmp.file("a.tif"), b = tmp.file("b.tif");
    orvtest::makeGeoTiff(a, 1100, 600, 3, 10, 50, 0.001, 0.001, 4326);
    orvtest::makeGeoTiff(b, 1100, 600, 3, 500000, 5000000, 10, 10, 32633);
    fs::create_directories(tmp.file("b.img"));
    orvtest::writeFile(tmp.file("b.img/mine.txt"), "the user's own file");
    w->Check5->setChecked(true);
    for (const auto& [path, code] : {std::pair{a, "4326"}, {b, "32633"}}) {
        openRaster(path);
        w->Command11_Click();
        pickCode(code);
    }
    ASSERT_EQ(w->List1->count(), 2);
    dialogs.messages.clear();
    transform();
    EXPECT_FALSE(dialogs.messages.contains("Project files were written successfully..."))
        << dialogs.messages.join("\n").toStdString();
    const QString all = dialogs.messages.join("\n");
    EXPECT_TRUE(all.contains("Error, not every file of the list could be processed...")) << all.toStdString();
    EXPECT_TRUE(all.contains(q(b))) << all.toStdString();
    // The document links the row that succeeded.
    const KmlFacts p = kmlFacts(tmp.file("Default.kml"));
    EXPECT_EQ(p.hrefs, std::vector<std::string>{tmp.file("a.kml")});
    EXPECT_EQ(orvtest::readFile(tmp.file("b.img/mine.txt")), "the user's own file");
}

// A raster list whose rows are in UTM: each row is reopened, reprojected by
// gdalwarp and reopened again while the run goes on.
TEST_F(Transform, NamesStartingWithADashAndReopensInTheMiddleOfARun) {
    const char* const names[] = {"-dash.tif", "-of.tif", "it's%;$x.tif"};
    w->Check5->setChecked(true);
    w->Check3->setChecked(false); // the closing box, not the opened document, says the run succeeded
    for (const char* name : names) {
        const std::string src = tmp.file(name);
        orvtest::makeGeoTiff(src, 1100, 600, 3, 500000, 5000000, 10, 10, 32633);
        openRaster(src);
        ASSERT_EQ(w->statlab->text(), "Image loaded...") << name << dialogs.messages.join("\n").toStdString();
        w->Command11_Click();
        pickCode("32633");
    }
    ASSERT_EQ(w->List1->count(), 3);
    // Nothing that the run locked looks enabled before its end.
    bool sawEnabled = false;
    int ticks = 0;
    QTimer spy;
    spy.setInterval(1);
    QObject::connect(&spy, &QTimer::timeout, [&] {
        if (!w->runLocked()) return;
        ++ticks;
        sawEnabled = sawEnabled || w->Command25->isEnabled() || w->Command38->isEnabled() ||
                     w->menstartr->isEnabled() || w->mnuViewmenfittscreen->isEnabled();
    });
    spy.start();
    dialogs.messages.clear();
    transform();
    spy.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(sawEnabled);
    EXPECT_TRUE(dialogs.messages.contains("Project files were written successfully..."))
        << dialogs.messages.join("\n").toStdString();
    for (const char* name : names) {
        const std::string base = std::string(name).substr(0, std::strlen(name) - 4);
        EXPECT_TRUE(fs::exists(tmp.file(base + ".img"))) << name;
        EXPECT_TRUE(fs::exists(tmp.file(base + ".kml"))) << name;
    }
    EXPECT_EQ(kmlFacts(tmp.file("Default.kml")).hrefs.size(), 3u);

    // The vector open hands ogrinfo such names too.
    for (const char* name : {"-t.shp", "-al.shp"}) {
        SCOPED_TRACE(name);
        const std::string shp = tmp.file(name);
        makePoints(shp, 32633, {{500000, 5000000}, {501000, 5001000}});
        dialogs.messages.clear();
        openVector(shp);
        EXPECT_EQ(w->statlab->text(), "Vector file loaded...") << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(w->Label45->text().trimmed(), "2");
        EXPECT_EQ(w->Text1->text(), "32633");
    }
}

// The final document is opened once the status line says it was written:
// a message that no program could open it stands below that text, not
// below the run's progress.
TEST_F(Transform, AFinalDocumentNoProgramCanOpenIsReported) {
    const struct {
        const char* name;
        int side;
        const char* status;
    } cases[] = {{"pic", 400, "KML files was written successfully..."},
                 {"big", 2048, "KML files were written successfully..."}};
    w->Check3->setChecked(true);
    opener.answer = false;
    QString statusAtOpen;
    opener.onOpen = [&](const QString&) { statusAtOpen = w->statlab->text(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = tmp.file(std::string(c.name) + ".tif");
        const std::string doc = tmp.file(std::string(c.name) + ".kml");
        orvtest::makeGeoTiff(src, c.side, c.side, 3, 10, 50, 0.001, 0.001, 4326);
        openRaster(src);
        opener.opened.clear();
        dialogs.messages.clear();
        statusAtOpen.clear();
        transform();
        ASSERT_TRUE(fs::exists(doc));
        EXPECT_EQ(opener.opened, QStringList{q(doc)});
        EXPECT_EQ(statusAtOpen.toStdString(), c.status);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(q(doc))) << dialogs.messages[0].toStdString();
    }
}

} // namespace

namespace {

// The hidden point transformation: a point of UTM 33 north on its central
// meridian comes out at 15 degrees east; a failure leaves no old result.
TEST_F(Transform, PointTransformationOfTheHiddenFrame) {
    w->Text4->setText("EPSG:32633");
    w->InX->setText("500000");
    w->InY->setText("0");
    EXPECT_TRUE(w->Gtransf_Click());
    EXPECT_NEAR(w->OutX->text().toDouble(), 15.0, 1e-9);
    EXPECT_NEAR(w->OutY->text().toDouble(), 0.0, 1e-9);
    w->Text4->setText("+proj=nothing-such");
    dialogs.messages.clear();
    EXPECT_FALSE(w->Gtransf_Click());
    EXPECT_TRUE(w->OutX->text().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error in Transformation!"));
}

} // namespace

// ---------------------------------------------------------------- what a run shows back

TEST_F(Transform, ReprojectionClosesTheCropEditor) {
    // With a saved window, and with the editor merely ticked: either way the
    // reprojected raster has no window left to apply.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved window" : "editor ticked only");
        const std::string dir = tmp.file(saved ? "saved" : "ticked");
        fs::create_directories(dir);
        const std::string src = dir + "/utm.tif";
        orvtest::makeGeoTiff(src, 64, 64, 3, 500000, 5000000, 10, 10, 32633);
        w->mnuFileClose_Click();
        openRaster(src);
        ASSERT_EQ(w->Text1->text(), "32633");
        if (saved) w->rasterInputs.crops = {orv::CropWindow{"1", "True", "0", "32", "32", "0"}};
        w->rasterInputs.idvalp = 0;
        w->Check8->setChecked(true);
        ASSERT_FALSE(w->Frame8->isHidden());
        ASSERT_TRUE(w->Command4_Click()) << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(w->Projectimage->text(), q(dir + "/utm.img"));
        EXPECT_EQ(w->Text1->text(), "4326");
        EXPECT_FALSE(w->Check8->isChecked());
        EXPECT_TRUE(w->Frame8->isHidden());
        if (saved) EXPECT_EQ(w->rasterInputs.crops[0].check, "0");
    }
}

TEST_F(Transform, SlicerShowsItsProjectNameAndFormat) {
    // One band cut as GIF: the slicer cuts GTiff chunks and tiles, and an
    // empty project name becomes its default.
    const std::string src = tmp.file("gray.tif");
    orvtest::makeGeoTiff(src, 2048, 1024, 1, 10, 50, 0.001, 0.001, 4326);
    openRaster(src);
    w->Combo2->setCurrentText("GIF");
    ASSERT_EQ(w->Combo2->currentText(), "GIF");
    w->projname->clear();
    transform();
    ASSERT_EQ(w->lastRoute, "slicer");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(fs::is_directory(tmp.file("MyProjectC")));
    EXPECT_EQ(w->projname->text(), "MyProject");
    EXPECT_EQ(w->Combo2->currentText(), "GTiff");
    EXPECT_EQ(w->Combo2ext->text(), "tif");
}

TEST_F(Transform, FormatAndTransparencyAreLockedAndPutBack) {
    struct Case {
        const char* name;
        int bands;
        bool transparent;
        const char* format; // as the run starts and ends
    } cases[] = {{"jpeg", 3, false, "JPEG"}, {"png", 4, true, "PNG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file(c.name);
        fs::create_directories(dir);
        const std::string src = dir + "/" + c.name + ".png";
        orvtest::makeGeoTiff(dir + "/src.tif", 2048, 2048, c.bands, 10, 50, 0.001, 0.001, 4326);
        ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "PNG", "-co", "WORLDFILE=YES",
                                       dir + "/src.tif", src}),
                  0);
        openRaster(src);
        ASSERT_EQ(w->statlab->text(), "Image loaded...");
        pickCode("4326"); // a PNG's world file names no system
        w->Combo2->setCurrentText(c.format);
        w->Check4->setChecked(c.transparent);
        ASSERT_EQ(w->Combo2->currentText(), c.format);
        ASSERT_EQ(w->Combo2->isEnabled(), !c.transparent);
        dialogs.messages.clear();
        // In the middle of the run: both controls are locked, and a format
        // that changes anyway is put back at the end.
        bool seen = false, check4On = true, combo2On = true;
        QTimer::singleShot(0, [&] {
            seen = w->runLocked();
            check4On = w->Check4->isEnabled();
            combo2On = w->Combo2->isEnabled();
            w->Combo2->setCurrentText("GTiff");
        });
        transform();
        ASSERT_TRUE(seen);
        ASSERT_EQ(w->lastRoute, "2048 cutter");
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
        EXPECT_FALSE(check4On);
        EXPECT_FALSE(combo2On);
        EXPECT_EQ(w->Combo2->currentText(), c.format);
        EXPECT_EQ(w->Check4->isChecked(), c.transparent);
        EXPECT_TRUE(w->Check4->isEnabled());
        EXPECT_EQ(w->Combo2->isEnabled(), !c.transparent) << "Preserve Transparency keeps PNG fixed";
        const std::string ext = c.transparent ? "png" : "jpg";
        EXPECT_EQ(w->Combo2ext->text().toStdString(), ext);
        EXPECT_TRUE(fs::exists(dir + "/" + c.name + "/Tgroup1/" + c.name + "_0." + ext)) << "tiles cut in " << ext;
    }
}

TEST_F(Transform, ARasterOutsideLatLonIsRefusedBeforeItIsSliced) {
    // Labelled WGS 84 but placed in metres: refused, naming the raster and
    // the latitude, before the first chunk is cut.
    const std::string src = tmp.file("metres.tif");
    orvtest::makeGeoTiff(src, 2048, 1024, 3, 500000, 5000000, 10, 10, 4326);
    openRaster(src);
    ASSERT_EQ(w->Text1->text(), "4326");
    const auto before = orvtest::folderContents(tmp.path());
    dialogs.shown.clear();
    transform();
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.messages.join("\n---\n").toStdString();
    const QString text = dialogs.shown[0].text;
    EXPECT_TRUE(text.contains(q(src)) && text.contains("not in degrees of latitude and longitude (latitude 5000000)"))
        << text.toStdString();
    EXPECT_EQ(orvtest::folderContents(tmp.path()), before);
    EXPECT_TRUE(w->Command25->isEnabled());
}

// ---------------------------------------------------------------- a KML of the user's beside the data

// Every road that writes "<name>.kml" beside its data asks about a file of
// that name it did not write, naming it, with No as the default: No (an
// unanswered box, as Return) leaves the folder as it was; Yes replaces it;
// the program's own document is then replaced again without a question.
TEST_F(Transform, AKmlOfTheUsersBesideTheDataIsAskedAbout) {
    const struct Road {
        const char* name;
        std::function<void(const std::string& dir)> load; // opens the data of the road in dir
        const char* document;
    } roads[] = {
        {"single overlay", [&](const std::string& dir) { openNewRaster(dir + "/small.tif", 800, 600, 4326); },
         "small.kml"},
        {"2048 cutter", [&](const std::string& dir) { openNewRaster(dir + "/geo2048.tif", 2048, 2048, 4326); },
         "geo2048.kml"},
        // The prepared roads ask before the reprojection or the crop.
        {"reprojection", [&](const std::string& dir) { openNewRaster(dir + "/utm.tif", 2000, 1500, 32633); },
         "utm.kml"},
        {"crop",
         [&](const std::string& dir) {
             openNewRaster(dir + "/crop.tif", 2048, 2048, 4326);
             cropTopLeft(600);
         },
         "crop.kml"},
        {"vector",
         [&](const std::string& dir) {
             makePoints(dir + "/roads.shp", 32633, {{500000, 5000000}, {501000, 5001000}});
             openVector(dir + "/roads.shp");
         },
         "roads.kml"},
        {"GPS",
         [&](const std::string& dir) {
             writeWalkGpx(dir + "/walk.gpx");
             dialogs.files.push_back({q(dir + "/walk.gpx"), gpxListIndex()});
             QTest::mouseClick(w->Command8, Qt::LeftButton);
         },
         "walk.kml"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string dir = tmp.file(road.name);
        fs::create_directories(dir);
        const std::string doc = dir + "/" + road.document;
        orvtest::writeFile(doc, "<kml><!-- the user's own --></kml>\n");
        w->mnuFileClose_Click();
        road.load(dir);
        ASSERT_TRUE(w->Command25->isEnabled()) << w->statlab->text().toStdString();
        const auto before = orvtest::folderContents(dir);
        auto run = [&] {
            dialogs.shown.clear();
            StyleDialogAnswerer styles;
            transform();
        };

        run(); // no answer: the default, No
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.messages.join("\n").toStdString();
        EXPECT_TRUE(dialogs.shown[0].text.contains(q(doc))) << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(dialogs.shown[0].style.defaultButton, orv::MsgAnswer::No);
        EXPECT_EQ(orvtest::folderContents(dir), before);
        EXPECT_EQ(w->statlab->text(), "...");
        EXPECT_TRUE(w->Command25->isEnabled());

        dialogs.answers = {orv::MsgAnswer::Yes};
        run();
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(orv::carriesKmlMark(doc));
        EXPECT_TRUE(orvtest::xmllintAccepts(doc));

        run(); // the program's own document: no question
        EXPECT_EQ(dialogs.shown.size(), 0) << dialogs.messages.join("\n").toStdString();
        EXPECT_TRUE(orv::carriesKmlMark(doc));
        EXPECT_EQ(w->lastDocument, doc);
    }
}

// A list run whose project document would replace a file of the user's
// asks before its first row; No leaves everything as it was.
TEST_F(Transform, AListRunAsksAboutTheProjectDocumentFirst) {
    w->Check5->setChecked(true);
    for (const char* name : {"a", "b"}) {
        const std::string path = tmp.file(std::string(name) + ".tif");
        orvtest::makeGeoTiff(path, 1100, 600, 3, 10, 50, 0.001, 0.001, 4326);
        openRaster(path);
        w->Command11_Click();
        pickCode("4326");
    }
    ASSERT_EQ(w->List1->count(), 2) << dialogs.messages.join("\n").toStdString();
    w->Check3->setChecked(false);
    orvtest::writeFile(tmp.file("Default.kml"), "the user's project");
    const auto before = orvtest::folderContents(tmp.path());
    dialogs.shown.clear();
    transform();
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains(q(tmp.file("Default.kml"))));
    EXPECT_EQ(orvtest::folderContents(tmp.path()), before);
    EXPECT_EQ(w->List1->count(), 2);

    dialogs.answers = {orv::MsgAnswer::Yes};
    transform();
    EXPECT_TRUE(orv::carriesKmlMark(tmp.file("Default.kml")));
    EXPECT_TRUE(orv::carriesKmlMark(tmp.file("a.kml")));
    EXPECT_TRUE(orv::carriesKmlMark(tmp.file("b.kml")));
}

// A raster whose file name is longer than the 100 characters the window
// keeps of it goes every road by its whole name: it is reprojected and
// cropped, and the single overlay tests its real extension.
TEST_F(Transform, ARasterWithALongFileNameGoesEveryRoad) {
    const std::string base(101, 'r'); // 105 characters with ".tif"
    const struct {
        const char* name;
        int width, height, epsg, crop;
        const char* route;
        std::string made; // beside the raster afterwards
        std::string notMade;
    } cases[] = {
        {"reprojection", 2000, 1500, 32633, 0, "reprojection, slicer", base + ".img", ""},
        {"crop", 2048, 2048, 4326, 600, "crop, single overlay", base + ".img", ""},
        {"single overlay", 800, 600, 4326, 0, "single overlay", "", base + "_.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file(c.name);
        fs::create_directories(dir);
        w->mnuFileClose_Click();
        openNewRaster(dir + "/" + base + ".tif", c.width, c.height, c.epsg);
        ASSERT_EQ(w->statlab->text(), "Image loaded...");
        ASSERT_EQ(w->completerfilename->text().size(), 100); // what the window keeps
        if (c.crop) cropTopLeft(c.crop);
        dialogs.messages.clear();
        transform();
        EXPECT_EQ(dialogs.messages, QStringList{}) << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(w->lastRoute, c.route);
        EXPECT_EQ(w->lastDocument, dir + "/" + base + ".kml");
        EXPECT_TRUE(fs::exists(dir + "/" + base + ".kml"));
        if (!c.made.empty()) EXPECT_TRUE(fs::exists(dir + "/" + c.made));
        if (!c.notMade.empty()) EXPECT_FALSE(fs::exists(dir + "/" + c.notMade));
    }
}
