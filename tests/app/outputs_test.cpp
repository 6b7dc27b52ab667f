// Files beside the user's data, road by road through the main window: every
// file and folder a run writes is found by running the road once, then a
// file of the user's is put at each of those names in turn; the run must
// ask about it (or refuse, naming it) and, at the default No, leave the
// folder byte for byte as it was. Refusals and failures halfway leave it so
// too.
#include "transform_fixture.h"

#include "forkedchild.h"

#include "common/numtext.h"
#include "intake/outputmark.h"
#include "superoverlay/projectkml.h"
#include "workbench/batch/Gtransform.h"
#include "workbench/batch/demtab.h"
#include "workbench/batch/rastertab.h"
#include "workbench/batch/vectortab.h"

#include <QListWidget>
#include <QPlainTextEdit>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file and folder below dir by its relative path: a file with its
// bytes, a folder as "<folder>".
struct Tree : std::map<std::string, std::string> {};
// A failed comparison names the files and their sizes: a tile run's bytes
// would fill the log (and the memory).
void PrintTo(const Tree& t, std::ostream* os) {
    for (const auto& [name, bytes] : t)
        *os << "\n  " << name << (bytes == "<folder>" ? std::string("/") : " (" + std::to_string(bytes.size()) + " bytes)");
}
Tree tree(const std::string& dir) {
    Tree t;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), dir).string();
        t[rel] = it->is_directory() ? std::string("<folder>") : orvtest::readFile(it->path().string());
    }
    return t;
}

// Whether a message names the path (as a whole name, not the start of a
// longer one).
bool names(const QString& text, const std::string& path) {
    const QString p = q(path);
    for (qsizetype at = text.indexOf(p); at >= 0; at = text.indexOf(p, at + 1)) {
        const qsizetype end = at + p.size();
        if (end == text.size()) return true;
        const QChar c = text[end];
        if (c == ' ' || c == ',' || c == ':' || c == '\n' || c == '?' ||
            (c == '.' && (end + 1 == text.size() || text[end + 1].isSpace())))
            return true;
    }
    return false;
}

// A road of the main window: its input files, made once, and how they are
// loaded and styled for a run.
struct Road {
    std::string name;
    std::function<void(const std::string& dir)> make;
    std::function<void(const std::string& dir)> load;
    std::function<void(QDialog*)> style; // the style dialog's settings (vector roads)
};

class Outputs : public Transform {
protected:
    void addRow(const std::string& path, const char* code) {
        openRaster(path);
        w->Command11_Click();
        pickCode(code);
    }
    void addVectorRow(const std::string& path, const char* code) {
        openVector(path);
        w->Command15_Click();
        pickCode(code);
    }

    Road road(const std::string& name) {
        // One colour, made by gdal_create: quick to make even at 4096 pixels.
        auto raster = [](const char* file, int width, int height, int epsg) {
            return [=](const std::string& dir) {
                const double px = epsg == 4326 ? 0.001 : 10, west = epsg == 4326 ? 10 : 500000,
                             north = epsg == 4326 ? 50 : 5000000;
                ASSERT_EQ(orvtest::runProgram({"gdal_create", "-q", "-of", "GTiff", "-outsize", std::to_string(width),
                                               std::to_string(height), "-bands", "3", "-burn", "90", "-a_srs",
                                               "EPSG:" + std::to_string(epsg), "-a_ullr", orv::fmtG15(west),
                                               orv::fmtG15(north), orv::fmtG15(west + width * px),
                                               orv::fmtG15(north - height * px), dir + "/" + file}),
                          0);
            };
        };
        auto open = [this](const char* file) { return [=](const std::string& dir) { openRaster(dir + "/" + file); }; };
        auto points = [](const std::string& dir) {
            makePoints(dir + "/roads.shp", 32633, {{500000, 5000000}, {501000, 5001000}});
        };
        auto openPoints = [this](const std::string& dir) { openVector(dir + "/roads.shp"); };
        const std::vector<Road> roads = {
            {"pyramid 2048", raster("p.tif", 2048, 2048, 4326), open("p.tif"), {}},
            {"pyramid 4096", raster("p.tif", 4096, 4096, 4326), open("p.tif"), {}},
            {"slicer", raster("s.tif", 2048, 1024, 4326), open("s.tif"), {}},
            {"single overlay", raster("o.tif", 400, 300, 32633), open("o.tif"), {}},
            {"reprojection", raster("r.tif", 2000, 1500, 32633), open("r.tif"), {}},
            // Cropped to 1024 pixels: the 1024 pyramid (a loaded raster of
            // that size gets one overlay).
            {"crop",
             raster("c.tif", 2048, 2048, 4326),
             [this](const std::string& dir) {
                 openRaster(dir + "/c.tif");
                 cropTopLeft(1024);
             },
             {}},
            {"crop of a PNG",
             [](const std::string& dir) {
                 orvtest::makeGeoTiff(dir + "/src.tif", 1100, 1100, 3, 10, 50, 0.001, 0.001, 4326);
                 ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "PNG", "-co", "WORLDFILE=YES",
                                                dir + "/src.tif", dir + "/map.png"}),
                           0);
                 fs::remove(dir + "/src.tif");
                 fs::remove(dir + "/map.png.aux.xml");
             },
             [this](const std::string& dir) {
                 openRaster(dir + "/map.png");
                 pickCode("4326");
                 cropTopLeft(600);
             },
             {}},
            {"vector", points, openPoints, {}},
            {"vector by classes", points, openPoints, twoPointClasses},
            {"GPS", [](const std::string& dir) { writeWalkGpx(dir + "/walk.gpx"); },
             [this](const std::string& dir) {
                 dialogs.files.push_back({q(dir + "/walk.gpx"), gpxListIndex()});
                 QTest::mouseClick(w->Command8, Qt::LeftButton);
             },
             {}},
            {"raster list",
             [](const std::string& dir) {
                 orvtest::makeGeoTiff(dir + "/a.tif", 1100, 600, 3, 10, 50, 0.001, 0.001, 4326);
                 orvtest::makeGeoTiff(dir + "/b.tif", 1100, 600, 3, 500000, 5000000, 10, 10, 32633);
             },
             [this](const std::string& dir) {
                 w->Check5->setChecked(true);
                 addRow(dir + "/a.tif", "4326");
                 addRow(dir + "/b.tif", "32633");
                 w->Check3->setChecked(false);
             },
             {}},
            {"vector list",
             [](const std::string& dir) {
                 makePoints(dir + "/geo.shp", 4326, {{15.0, 45.0}, {15.2, 45.2}});
                 makePoints(dir + "/utm.shp", 32633, {{500000, 5000000}, {550000, 5075000}});
             },
             [this](const std::string& dir) {
                 w->Check7->setChecked(true);
                 addVectorRow(dir + "/geo.shp", "4326");
                 addVectorRow(dir + "/utm.shp", "32633");
                 w->Check3->setChecked(false);
             },
             {}},
        };
        for (const Road& r : roads)
            if (r.name == name) return r;
        ADD_FAILURE() << "no road " << name;
        return {};
    }

    // A folder of that name holding the road's inputs and what one run of
    // it wrote.
    std::string ranOnce(const Road& r, const std::string& name) {
        const std::string dir = tmp.file(name);
        fs::create_directories(dir);
        r.make(dir);
        run(r, dir);
        return dir;
    }

    // A fresh folder holding the road's inputs (hard links to the ones made once).
    std::string freshFolder(const std::string& inputs) {
        const std::string dir = tmp.file("run" + std::to_string(++folders_));
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(inputs))
            fs::create_hard_link(e.path(), fs::path(dir) / e.path().filename());
        return dir;
    }

    // Loads the road's inputs from dir and presses Transform; the questions
    // get the default answer, No. With a limit, no file of the run may grow
    // beyond it (a full disk, for the program and the tools it starts).
    void run(const Road& r, const std::string& dir, long long sizeLimit = -1) {
        w->mnuFileClose_Click();
        r.load(dir);
        dialogs.shown.clear();
        dialogs.messages.clear();
        StyleDialogAnswerer styles(r.style);
        if (sizeLimit < 0) return transform();
        orvtest::FileSizeLimit full(static_cast<unsigned long long>(sizeLimit));
        transform();
    }

    int folders_ = 0;
};

class EveryRoad : public Outputs, public ::testing::WithParamInterface<const char*> {};

// Run once in a folder with only its inputs: what the run added is every
// name it writes. Then, for each of them in turn, a fresh folder with a
// file of the user's at that name (a folder of the user's at a folder's).
// Written folders are covered by their own name and their first file.
TEST_P(EveryRoad, AskesAboutEveryNameItWritesAndNoKeepsTheFolder) {
    const Road r = road(GetParam());
    const std::string inputs = tmp.file("inputs");
    fs::create_directories(inputs);
    r.make(inputs);
    const std::string first = freshFolder(inputs);
    const Tree before = tree(first);
    run(r, first);
    Tree written;
    for (const auto& [name, bytes] : tree(first))
        if (!before.count(name)) written[name] = bytes;
    ASSERT_FALSE(written.empty()) << dialogs.messages.join("\n").toStdString();
    for (const auto& [name, bytes] : written)
        EXPECT_EQ(name.find(".orv-work"), std::string::npos) << "a work folder stayed: " << name;

    std::set<std::string> planted;
    std::set<std::string> folderSeen;
    for (const auto& [name, bytes] : written) {
        const fs::path p(name);
        const std::string parent = p.parent_path().string();
        if (parent.empty() || bytes == "<folder>" || folderSeen.insert(parent).second) planted.insert(name);
    }
    for (const std::string& name : planted) {
        SCOPED_TRACE(name);
        const bool folder = written[name] == "<folder>";
        const std::string dir = freshFolder(inputs);
        const std::string at = dir + "/" + name;
        fs::create_directories(fs::path(at).parent_path());
        if (folder) {
            fs::create_directories(at);
            orvtest::writeFile(at + "/mine.txt", "the user's own folder\n");
        } else {
            orvtest::writeFile(at, "the user's own file\n");
        }
        const Tree mine = tree(dir);
        run(r, dir);
        EXPECT_EQ(tree(dir), mine) << dialogs.messages.join("\n").toStdString();
        // The question (or the refusal) names the file, or the folder of
        // the user's that holds it.
        bool named = false;
        for (const auto& box : dialogs.shown)
            for (fs::path part = name; !part.empty() && !named; part = part.parent_path())
                named = names(box.text, dir + "/" + part.string());
        EXPECT_TRUE(named) << dialogs.messages.join("\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryRoad,
                         ::testing::Values("pyramid 2048", "pyramid 4096", "slicer", "single overlay",
                                           "reprojection", "crop", "crop of a PNG", "vector", "vector by classes", "GPS",
                                           "raster list", "vector list"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// An output of this program made from another input of the same base name
// is asked about, naming both inputs; No keeps the folder as it was.
TEST_F(Outputs, AnOutputOfAnotherInputIsAskedAboutNamingBoth) {
    const struct Case {
        const char* name;
        Road first, second;
        const char* shared; // the name both write
        const char* firstInput;
        const char* secondInput;
    } cases[] = {
        {"x.tif and x.img",
         {"", [](const std::string& dir) {
              orvtest::makeGeoTiff(dir + "/x.tif", 1024, 1024, 3, 10, 50, 0.001, 0.001, 4326);
              orvtest::makeGeoTiff(dir + "/other.tif", 1024, 1024, 3, 11, 50, 0.001, 0.001, 4326);
              ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "HFA", dir + "/other.tif", dir + "/x.img"}), 0);
          },
          [this](const std::string& dir) { openRaster(dir + "/x.tif"); }, {}},
         {"", {}, [this](const std::string& dir) { openRaster(dir + "/x.img"); }, {}},
         "x.kml", "x.tif", "x.img"},
        {"trip.gpx and trip.shp",
         {"", [](const std::string& dir) {
              writeWalkGpx(dir + "/trip.gpx");
              makePoints(dir + "/trip.shp", 32633, {{500000, 5000000}});
          },
          [this](const std::string& dir) {
              dialogs.files.push_back({q(dir + "/trip.gpx"), gpxListIndex()});
              QTest::mouseClick(w->Command8, Qt::LeftButton);
          },
          {}},
         {"", {}, [this](const std::string& dir) { openVector(dir + "/trip.shp"); }, {}},
         "trip.kml", "trip.gpx", "trip.shp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file(c.name);
        fs::create_directories(dir);
        c.first.make(dir);
        run(c.first, dir);
        ASSERT_TRUE(orv::carriesKmlMark(dir + "/" + c.shared)) << dialogs.messages.join("\n").toStdString();
        const Tree before = tree(dir);
        run(c.second, dir);
        ASSERT_FALSE(dialogs.shown.isEmpty());
        const QString asked = dialogs.shown[0].text;
        EXPECT_TRUE(names(asked, dir + "/" + c.shared) && asked.contains(q("from " + dir + "/" + c.firstInput)) &&
                    asked.contains(q("not from " + dir + "/" + c.secondInput)))
            << asked.toStdString();
        EXPECT_EQ(dialogs.shown[0].style.defaultButton, orv::MsgAnswer::No);
        EXPECT_EQ(tree(dir), before);
        // The same input again: its own outputs go without a question.
        run(c.first, dir);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages.join("\n").toStdString();
    }
}

// A list run whose project document would be a row's own document is
// refused before anything is cut, naming the row.
TEST_F(Outputs, AProjectNameWhoseDocumentIsARowsIsRefusedFirst) {
    // A south-up row is reprojected first: its document is that of the
    // reprojected raster.
    const double southUp[6] = {10, 0.001, 0, 49, 0, 0.001};
    const struct {
        const char* name;
        std::function<void(const std::string& dir)> load;
        const char* row;
        const char* project = "Default";
    } cases[] = {
        {"rasters",
         [this](const std::string& dir) {
             orvtest::makeGeoTiff(dir + "/Default.tif", 1100, 600, 3, 10, 50, 0.001, 0.001, 4326);
             orvtest::makeGeoTiff(dir + "/b.tif", 1100, 600, 3, 500000, 5000000, 10, 10, 32633);
             w->Check5->setChecked(true);
             addRow(dir + "/Default.tif", "4326");
             addRow(dir + "/b.tif", "32633");
         },
         "Default.tif"},
        {"vectors",
         [this](const std::string& dir) {
             makePoints(dir + "/a.shp", 4326, {{15.0, 45.0}});
             makePoints(dir + "/Default.shp", 32633, {{500000, 5000000}});
             w->Check7->setChecked(true);
             addVectorRow(dir + "/a.shp", "4326");
             addVectorRow(dir + "/Default.shp", "32633");
         },
         "Default.shp"},
        {"a south-up raster",
         [&](const std::string& dir) {
             orvtest::makeGeoTiff(dir + "/src.tif", 1100, 600, 3, southUp, 4326);
             ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "HFA", dir + "/src.tif", dir + "/s.img"}), 0);
             fs::remove(dir + "/src.tif");
             orvtest::makeGeoTiff(dir + "/b.tif", 1100, 600, 3, 11, 50, 0.001, 0.001, 4326);
             w->Check5->setChecked(true);
             addRow(dir + "/s.img", "4326");
             addRow(dir + "/b.tif", "4326");
         },
         "s.img", "s_prj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file(c.name);
        fs::create_directories(dir);
        w->mnuFileClose_Click();
        c.load(dir);
        ASSERT_EQ(w->projname->text(), "Default");
        w->projname->setText(c.project);
        const Tree before = tree(dir);
        dialogs.shown.clear();
        StyleDialogAnswerer styles;
        transform();
        EXPECT_EQ(styles.shown, 0) << "refused before the first row";
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.messages.join("\n").toStdString();
        EXPECT_TRUE(names(dialogs.shown[0].text, dir + "/" + c.row) &&
                    dialogs.shown[0].text.contains("choose another project name"))
            << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(tree(dir), before);
        EXPECT_TRUE(w->Command25->isEnabled());
    }
}

// The project document's folder is the last row's, decided before the
// first row: a last row that cannot be opened any more leaves it there,
// where its name was checked, and never over the document of a row in
// another folder, even with every question answered Yes.
TEST_F(Outputs, TheProjectDocumentStaysInTheLastRowsFolderWhenThatRowFails) {
    const struct {
        const char* name;
        const char* first;   // the row that runs, in the folder "one"
        const char* last;    // the row whose file is gone at the run, in "two"
        std::function<void(const std::string& path)> make;
        std::function<void(const std::string& path)> add;
    } cases[] = {
        {"rasters", "a.tif", "b.tif",
         [](const std::string& path) { orvtest::makeGeoTiff(path, 1100, 600, 3, 10, 50, 0.001, 0.001, 4326); },
         [this](const std::string& path) {
             w->Check5->setChecked(true);
             addRow(path, "4326");
         }},
        {"vectors", "a.shp", "b.shp", [](const std::string& path) { makePoints(path, 4326, {{15.0, 45.0}}); },
         [this](const std::string& path) {
             w->Check7->setChecked(true);
             addVectorRow(path, "4326");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one = tmp.file(std::string(c.name) + "/one"), two = tmp.file(std::string(c.name) + "/two");
        fs::create_directories(one);
        fs::create_directories(two);
        c.make(one + "/" + c.first);
        c.make(two + "/" + c.last);
        w->mnuFileClose_Click();
        c.add(one + "/" + c.first);
        c.add(two + "/" + c.last);
        w->Check3->setChecked(false);
        for (const auto& e : fs::directory_iterator(two)) fs::remove(e.path());
        // The project bears the first row's name: its document there is the row's.
        w->projname->setText("a");
        dialogs.shown.clear();
        dialogs.messages.clear();
        for (int i = 0; i < 5; ++i) dialogs.answers.push_back(orv::MsgAnswer::Yes);
        StyleDialogAnswerer styles;
        transform();
        dialogs.answers.clear();
        const std::string said = dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(orv::documentOwner(one + "/a.kml").input, one + "/" + c.first) << said;
        EXPECT_EQ(orv::documentOwner(two + "/a.kml").input, orv::projectInput("a")) << said;
        const std::string project = orvtest::readFile(two + "/a.kml");
        EXPECT_NE(project.find("<href>" + one + "/a.kml</href>"), std::string::npos) << project;
        for (const auto& box : dialogs.shown)
            EXPECT_FALSE(names(box.text, one + "/a.kml")) << "asked about the row's document: " << box.text.toStdString();
    }
}

// A row's class documents are known once its style is chosen: a project
// name whose document is one of them is refused after the rows, naming the
// row, and what the rows wrote is taken back.
TEST_F(Outputs, AProjectNameOfARowsClassDocumentIsRefusedAndTheRowsTakenBack) {
    const std::string dir = tmp.file("classes");
    fs::create_directories(dir);
    makePoints(dir + "/geo.shp", 4326, {{15.0, 45.0}, {15.2, 45.2}});
    makePoints(dir + "/utm.shp", 32633, {{500000, 5000000}, {550000, 5075000}});
    const Road list{"", {}, road("vector list").load, twoPointClasses};
    run(list, dir);
    ASSERT_TRUE(orv::carriesKmlMark(dir + "/geo1.kml")) << dialogs.messages.join("\n").toStdString();
    fs::remove_all(dir);
    fs::create_directories(dir);
    makePoints(dir + "/geo.shp", 4326, {{15.0, 45.0}, {15.2, 45.2}});
    makePoints(dir + "/utm.shp", 32633, {{500000, 5000000}, {550000, 5075000}});
    const Tree before = tree(dir);
    w->mnuFileClose_Click();
    list.load(dir);
    w->projname->setText("geo1");
    dialogs.shown.clear();
    StyleDialogAnswerer styles(twoPointClasses);
    transform();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    const QString said = dialogs.shown.back().text;
    EXPECT_TRUE(names(said, dir + "/geo.shp") && said.contains("choose another project name")) << said.toStdString();
    EXPECT_EQ(tree(dir), before);
}

// The crop replaces its own earlier output: a second run writes the same
// names, and the output names the raster it was cut from.
TEST_F(Outputs, TheCropReplacesItsOwnOutput) {
    const Road r = road("crop");
    const std::string dir = ranOnce(r, "crop");
    const Tree once = tree(dir);
    run(r, dir);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages.join("\n").toStdString();
    const Tree twice = tree(dir);
    std::vector<std::string> a, b;
    for (const auto& e : once) a.push_back(e.first);
    for (const auto& e : twice) b.push_back(e.first);
    EXPECT_EQ(a, b);
    EXPECT_EQ(orv::rasterOwner(dir + "/c.img").input, dir + "/c.tif");
}

// A list run made again replaces its own project document and the rows'
// outputs without a question.
TEST_F(Outputs, AListRunMadeAgainAsksNothing) {
    for (const char* name : {"raster list", "vector list"}) {
        SCOPED_TRACE(name);
        const Road r = road(name);
        const std::string dir = tmp.file(name);
        fs::create_directories(dir);
        r.make(dir);
        run(r, dir);
        ASSERT_TRUE(orv::carriesKmlMark(dir + "/Default.kml")) << dialogs.messages.join("\n").toStdString();
        run(r, dir);
        EXPECT_EQ(w->lastDocument, dir + "/Default.kml") << dialogs.messages.join("\n").toStdString();
        for (const auto& box : dialogs.shown) EXPECT_TRUE(box.text.contains("successfully")) << box.text.toStdString();
    }
}

// Before a crop, what can be known of its road is checked: the pyramid
// folder of a window whose size makes a pyramid, and the document; a
// refusal is shown and nothing is written in the folder, not even for a
// while.
TEST_F(Outputs, ACropIsRefusedBeforeItIsCut) {
    const Road r = road("crop");
    const std::string inputs = tmp.file("crop inputs");
    fs::create_directories(inputs);
    r.make(inputs);
    for (const char* name : {"c", "c.kml"}) {
        SCOPED_TRACE(name);
        const std::string dir = freshFolder(inputs);
        fs::create_directories(dir + "/" + name);
        orvtest::writeFile(dir + "/" + name + "/mine.txt", "the user's own folder\n");
        const Tree before = tree(dir);
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        const timespec changed = st.st_mtim;
        run(r, dir);
        ASSERT_FALSE(dialogs.shown.isEmpty()) << "a refusal without a message";
        EXPECT_TRUE(names(dialogs.shown.back().text, dir + "/" + name)) << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(tree(dir), before);
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mtim.tv_sec == changed.tv_sec && st.st_mtim.tv_nsec == changed.tv_nsec)
            << "the crop wrote into the folder before the refusal";
    }
}

// Checks that refuse come before the first file, and a run that fails
// halfway (a full disk, at once or in the middle of the tools' work) takes
// back what it wrote and leaves the earlier output: the folder is byte for
// byte as it was.
TEST_F(Outputs, RefusalsAndFailuresLeaveTheFolderAsItWas) {
    const std::string longBase(240, 'l');
    const struct Case {
        const char* name;
        Road road;
        bool earlierRun;       // an earlier output of the same input stands
        long long sizeLimit;   // -1: no limit
        const char* says;      // in the message
    } cases[] = {
        {"extent beyond the poles",
         {"", [](const std::string& dir) { orvtest::makeGeoTiff(dir + "/far.tif", 2048, 2048, 3, 10, 50, 0.481, 0.481, 4326); },
          [this](const std::string& dir) { openRaster(dir + "/far.tif"); }, {}},
         false, -1, "latitude -935"},
        {"extent beyond the poles, single overlay",
         {"", [](const std::string& dir) { orvtest::makeGeoTiff(dir + "/far.tif", 1024, 1024, 3, 10, 50, 0.96, 0.96, 4326); },
          [this](const std::string& dir) { openRaster(dir + "/far.tif"); }, {}},
         false, -1, "far.tif is not in degrees"},
        {"a long name, pyramid",
         {"", [&](const std::string& dir) { orvtest::makeGeoTiff(dir + "/" + longBase + ".tif", 2048, 2048, 3, 10, 50, 0.001, 0.001, 4326); },
          [&](const std::string& dir) { openRaster(dir + "/" + longBase + ".tif"); }, {}},
         false, -1, "longer than the folder can hold"},
        {"a long name, slicer",
         {"", [&](const std::string& dir) { orvtest::makeGeoTiff(dir + "/" + longBase + ".tif", 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326); },
          [&](const std::string& dir) { openRaster(dir + "/" + longBase + ".tif"); }, {}},
         false, -1, "longer than the folder can hold"},
        {"full disk, pyramid", road("pyramid 2048"), true, 0, ""},
        {"full disk halfway, pyramid", road("pyramid 2048"), true, 3000, ""},
        {"full disk halfway, slicer", road("slicer"), true, 3000, ""},
        {"full disk, reprojection", road("reprojection"), true, 0, ""},
        {"full disk halfway, reprojection", road("reprojection"), true, 200000, ""},
        {"full disk, crop", road("crop"), true, 0, ""},
        {"full disk halfway, crop", road("crop"), true, 3000, ""},
        {"full disk, single overlay", road("single overlay"), true, 0, ""},
        {"full disk, vector by classes", road("vector by classes"), true, 300, ""},
        {"full disk, GPS", road("GPS"), true, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file("case" + std::to_string(++n));
        fs::create_directories(dir);
        c.road.make(dir);
        if (c.earlierRun) {
            run(c.road, dir);
            ASSERT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
        }
        const Tree before = tree(dir);
        run(c.road, dir, c.sizeLimit);
        EXPECT_TRUE(w->lastDocument.empty()) << "a failed run reported as done";
        ASSERT_FALSE(dialogs.shown.isEmpty()) << "a failure without a message";
        EXPECT_TRUE(dialogs.messages.join("\n").contains(c.says)) << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(tree(dir), before) << dialogs.messages.join("\n").toStdString();
    }
}

// Tree without the work folders of other runs.
Tree ownTree(const std::string& dir) {
    Tree t = tree(dir);
    for (auto it = t.begin(); it != t.end();) it = it->first.find(".orv-work") != std::string::npos ? t.erase(it) : std::next(it);
    return t;
}

// A run killed halfway (a child process that set the earlier pyramid and
// its document aside through the guard, and was killed) is undone by the
// next run in the folder, whatever its input: the earlier outputs are back,
// the work folder is gone, and a message says what was put back.
TEST_F(Outputs, ARunKilledHalfwayIsUndoneByTheNextRun) {
    const Road pyramid = road("pyramid 2048"), overlay = road("single overlay");
    const std::string dir = ranOnce(pyramid, "killed");
    ASSERT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
    const Tree before = tree(dir);
    std::unique_ptr<orv::OutputGuard> guard;
    {
        orvtest::ForkedChild killed([&] {
            guard = std::make_unique<orv::OutputGuard>();
            guard->setAside(dir + "/p.kml");
            guard->setAside(dir + "/p");
        },
                                    orvtest::ForkedChild::Then::Killed);
        ASSERT_TRUE(killed.ok());
    }
    ASSERT_FALSE(fs::exists(dir + "/p.kml"));
    overlay.make(dir);
    run(overlay, dir);
    EXPECT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
    const Tree now = tree(dir);
    for (const auto& [name, bytes] : before) {
        const auto at = now.find(name);
        EXPECT_TRUE(at != now.end() && at->second == bytes) << name;
    }
    for (const auto& [name, bytes] : now) EXPECT_EQ(name.find(".orv-work"), std::string::npos) << name;
    bool told = false;
    for (const auto& box : dialogs.shown)
        told |= names(box.text, dir + "/p.kml") && names(box.text, dir + "/p") && box.text.contains("put back");
    EXPECT_TRUE(told) << dialogs.messages.join("\n").toStdString();
}

// Two instances: while another run writes a raster's outputs (a child
// process that took them through the guard and goes on), a run that would
// write them is refused before it writes anything, naming the output and
// the other run: the same raster's document, and the chunk folder that
// another raster's run changes. Once that run has ended, the run goes
// through.
TEST_F(Outputs, ASecondRunOfTheSameOutputsAtTheSameTimeIsRefused) {
    for (const char* name : {"pyramid 2048", "slicer"}) {
        SCOPED_TRACE(name);
        const Road r = road(name);
        const std::string dir = ranOnce(r, std::string("twice ") + name);
        ASSERT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
        // The pyramid's document; the slicer's chunk folder, which a run of
        // another raster under the same project name changes in place.
        std::string taken = w->lastDocument;
        bool folder = false;
        for (const auto& [n, bytes] : tree(dir))
            if (fs::path(n).filename() == ".orv-chunk-folder") taken = dir + "/" + fs::path(n).parent_path().string(), folder = true;
        std::unique_ptr<orv::OutputGuard> guard;
        orvtest::ForkedChild other([&] {
            guard = std::make_unique<orv::OutputGuard>();
            if (folder) guard->keepFolder(taken);
            else guard->setAside(taken);
        },
                                   orvtest::ForkedChild::Then::Waits, [&] { guard->rollback(); });
        ASSERT_TRUE(other.ok());
        const Tree during = ownTree(dir);
        run(r, dir);
        EXPECT_TRUE(w->lastDocument.empty()) << "a run beside another one reported as done";
        const QString said = dialogs.messages.join("\n");
        EXPECT_TRUE(names(said, taken) && said.contains("Another run of this program is writing")) << said.toStdString();
        EXPECT_EQ(ownTree(dir), during);
        other.release();
        run(r, dir);
        EXPECT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
    }
}

// The document a run opens for the user is opened once the run has ended,
// on every road: the earlier outputs are no longer kept aside and no work
// folder is left, so that the program ending while the document is shown
// (or while a message says no program could open it) leaves the new
// outputs in place.
TEST_F(Outputs, TheResultIsOpenedOnceTheRunHasEnded) {
    for (const char* name : {"pyramid 2048", "slicer", "single overlay", "reprojection", "crop", "vector",
                             "vector by classes", "GPS", "raster list", "vector list"}) {
        SCOPED_TRACE(name);
        const Road r = road(name);
        const std::string dir = ranOnce(r, std::string("opened ") + name);
        ASSERT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
        int opened = 0;
        std::vector<std::string> aside;
        opener.onOpen = [&](const QString&) {
            ++opened;
            for (const auto& [n, bytes] : tree(dir))
                if (n.find(".orv-work") != std::string::npos) aside.push_back(n);
        };
        Road again = r;
        again.load = [&](const std::string& d) {
            r.load(d);
            w->Check3->setChecked(true);
        };
        run(again, dir);
        opener.onOpen = nullptr;
        EXPECT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
        EXPECT_GT(opened, 0);
        EXPECT_TRUE(aside.empty()) << "opened while the run still kept " << (aside.empty() ? "" : aside.front() + " .. " + aside.back());
    }
}

// A path longer than GDAL can handle (its tools then leave out world
// files and .aux.xml files as if all went well) is refused before the
// first file is written, naming it.
TEST_F(Outputs, APathLongerThanGdalCanHandleIsRefusedFirst) {
    for (const char* name : {"single overlay", "reprojection", "pyramid 2048"}) {
        SCOPED_TRACE(name);
        const Road r = road(name);
        const std::string dir = orvtest::deepFolder(tmp.file(name), 2010);
        fs::create_directories(dir);
        r.make(dir);
        const Tree before = tree(dir);
        run(r, dir);
        EXPECT_TRUE(w->lastDocument.empty());
        EXPECT_TRUE(dialogs.messages.join("\n").contains("longer than GDAL can handle"))
            << dialogs.messages.join("\n").toStdString();
        EXPECT_EQ(tree(dir), before);
    }
}

// A write-protected output of the same input is not replaced without a
// word: the question says it is write-protected; No keeps the folder as
// it was, Yes replaces it and the new file keeps its permission bits.
TEST_F(Outputs, AWriteProtectedOutputIsAskedAboutAndStaysProtected) {
    const Road r = road("single overlay");
    const std::string dir = ranOnce(r, "protected");
    ASSERT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
    const std::string raster = dir + "/o_.tif";
    ASSERT_TRUE(fs::exists(raster));
    ASSERT_EQ(::chmod(raster.c_str(), 0444), 0);
    const Tree before = tree(dir);
    run(r, dir);
    EXPECT_EQ(tree(dir), before);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(names(dialogs.shown.front().text, raster) && dialogs.shown.front().text.contains("write-protected"))
        << dialogs.messages.join("\n").toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(raster.c_str(), &st), 0);
    const ino_t earlier = st.st_ino;
    for (int i = 0; i < 8; ++i) dialogs.answers.push_back(orv::MsgAnswer::Yes);
    run(r, dir);
    dialogs.answers.clear();
    EXPECT_FALSE(w->lastDocument.empty()) << dialogs.messages.join("\n").toStdString();
    ASSERT_EQ(::stat(raster.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, earlier) << "not replaced";
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A file changed after it was opened or added is refused by the run before
// anything is written, naming the file and what changed: in the main
// window (a single raster on each of its roads, a single vector, the rows
// of both lists) and in the translator's batch tabs (raster and vector
// rows, the DEM). A file written again as it was still runs.
TEST_F(Outputs, AnInputChangedAfterItWasReadIsRefused) {
    struct CloseTranslator {
        ~CloseTranslator() { delete orv::Gtransform::instance(); }
    } closeTranslator;
    auto translator = [this] {
        if (!orv::Gtransform::instance()) w->Command43_Click();
        return orv::Gtransform::instance();
    };
    auto pick = [&](const char* source, const char* target) {
        orv::Gtransform* t = translator();
        t->picker->Text2->setText(source);
        t->picker->Command2_Click();
        t->picker->Text2->setText(target);
        t->picker->Command3_Click();
    };
    // Everything the run said: its boxes and the translator's logs.
    auto said = [this] {
        QString all = dialogs.messages.join("\n");
        if (orv::Gtransform* t = orv::Gtransform::instance())
            for (const QPlainTextEdit* log : {t->rasterTab->RasterErrLog, t->vectorTab->Text17, t->demTab->Text20})
                all += "\n" + log->toPlainText();
        return all.toStdString();
    };
    auto geoTiff = [](const char* file, int width, int height, int bands, double west, double north, int epsg) {
        return [=](const std::string& dir) {
            const double px = epsg == 4326 ? 0.001 : 10;
            orvtest::makeGeoTiff(dir + "/" + file, width, height, bands, west, north, px, px, epsg);
        };
    };
    // The shapefile saved again by ogr2ogr in another system.
    auto resaved = [](const char* base, int epsg) {
        return [=](const std::string& dir) {
            const std::string aside = dir + " resaved";
            fs::create_directories(aside);
            ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-t_srs", "EPSG:" + std::to_string(epsg),
                                           aside + "/" + base + ".shp", dir + "/" + base + ".shp"}),
                      0);
            for (const auto& e : fs::directory_iterator(aside))
                fs::copy_file(e.path(), fs::path(dir) / e.path().filename(), fs::copy_options::overwrite_existing);
        };
    };
    auto transformRun = [this](const std::string&) {
        StyleDialogAnswerer styles;
        transform();
    };
    auto rasterTabAdd = [&](const char* file) {
        return [=](const std::string& dir) {
            pick("32633", "32633");
            orv::RasterTab* tab = translator()->rasterTab;
            tab->Combo4->setCurrentIndex(tab->Combo4->findText("GeoTIFF  (*.tif)"));
            dialogs.files.push_back({q(dir + "/" + file), 12});
            tab->Command14_Click();
            ASSERT_EQ(tab->List14->count(), 1) << said();
        };
    };
    auto rasterTabRun = [&](const std::string&) { translator()->rasterTab->Command11_Click(); };
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make, load, change, start;
        const char* file;  // the input the refusal names
        const char* says;  // what changed; nullptr: nothing did, the run goes on
        const char* since; // "opened" or "added"
    } cases[] = {
        {"pyramid 2048, replaced by one at 30 E 20 N", road("pyramid 2048").make, road("pyramid 2048").load,
         geoTiff("p.tif", 2048, 2048, 3, 30, 20, 4326), transformRun, "p.tif", "its extent is now west 30, south 17.952",
         "opened"},
        {"crop, replaced by a smaller raster", road("crop").make, road("crop").load,
         geoTiff("c.tif", 700, 700, 3, 10, 50, 4326), transformRun, "c.tif",
         "it is now 700 x 700 pixels (it was 2048 x 2048)", "opened"},
        {"reprojection, replaced by one in another system", road("reprojection").make, road("reprojection").load,
         geoTiff("r.tif", 2000, 1500, 3, 500000, 5000000, 32634), transformRun, "r.tif", "(EPSG 32634)", "opened"},
        {"single overlay, replaced by one of one band", road("single overlay").make, road("single overlay").load,
         geoTiff("o.tif", 400, 300, 1, 500000, 5000000, 32633), transformRun, "o.tif", "it now has 1 band (it had 3)",
         "opened"},
        {"single overlay, written again as it was", road("single overlay").make, road("single overlay").load,
         road("single overlay").make, transformRun, "o.tif", nullptr, ""},
        {"vector, saved again in EPSG 3857", road("vector").make, road("vector").load, resaved("roads", 3857),
         transformRun, "roads.shp", "(EPSG 3857)", "opened"},
        {"raster list, a row replaced", road("raster list").make, road("raster list").load,
         geoTiff("a.tif", 1100, 600, 3, 30, 20, 4326), transformRun, "a.tif", "its extent is now west 30", "added"},
        {"vector list, a row saved again in EPSG 3857", road("vector list").make, road("vector list").load,
         resaved("utm", 3857), transformRun, "utm.shp", "(EPSG 3857)", "added"},
        {"translator raster row, replaced after Add", geoTiff("t.tif", 60, 40, 1, 500000, 4000000, 32633),
         rasterTabAdd("t.tif"), geoTiff("t.tif", 60, 40, 1, 600000, 4100000, 32633), rasterTabRun, "t.tif",
         "its extent is now west 600000", "added"},
        {"translator raster row, written again as it was", geoTiff("t.tif", 60, 40, 1, 500000, 4000000, 32633),
         rasterTabAdd("t.tif"), geoTiff("t.tif", 60, 40, 1, 500000, 4000000, 32633), rasterTabRun, "t.tif", nullptr,
         ""},
        {"translator vector row, saved again in EPSG 3857", road("vector").make,
         [&](const std::string& dir) {
             pick("32633", "4326");
             orv::VectorTab* tab = translator()->vectorTab;
             tab->Combo1->setEditText("ESRI Shape (*.SHP)");
             dialogs.files.push_back({q(dir + "/roads.shp")});
             tab->Command7_Click();
             ASSERT_EQ(tab->List1->count(), 1) << said();
         },
         resaved("roads", 3857), [&](const std::string&) { translator()->vectorTab->Command10_Click(); }, "roads.shp",
         "(EPSG 3857)", "added"},
        {"translator DEM, replaced by a smaller one", geoTiff("dem.tif", 60, 40, 1, 500000, 4000000, 32633),
         [&](const std::string& dir) {
             pick("32633", "32633");
             orv::DemTab* d = translator()->demTab;
             d->Combo12->setCurrentIndex(d->Combo12->findText("Keyhole Markup Language (*.KML)"));
             dialogs.files.push_back({q(dir + "/dem.tif"), 12});
             d->Command28_Click();
             d->Text23->setText("50");
             ASSERT_EQ(d->Text16->text(), q(dir + "/dem.tif")) << said();
         },
         geoTiff("dem.tif", 30, 20, 1, 500000, 4000000, 32633),
         [&](const std::string&) { translator()->demTab->Command27_Click(); }, "dem.tif",
         "it is now 30 x 20 pixels (it was 60 x 40)", "opened"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp.file("changed" + std::to_string(++n));
        fs::create_directories(dir);
        c.make(dir);
        w->mnuFileClose_Click();
        if (orv::Gtransform* t = orv::Gtransform::instance()) delete t;
        c.load(dir);
        c.change(dir);
        const Tree before = tree(dir);
        dialogs.shown.clear();
        dialogs.messages.clear();
        w->lastDocument.clear();
        c.start(dir);
        const std::string path = dir + "/" + c.file;
        if (!c.says) {
            EXPECT_EQ(said().find("has changed"), std::string::npos) << said();
            EXPECT_TRUE(tree(dir) != before) << "the run wrote nothing: " << said();
            continue;
        }
        EXPECT_NE(said().find("The file " + path + " has changed since it was " + c.since + ": "), std::string::npos)
            << said();
        EXPECT_NE(said().find(c.says), std::string::npos) << said();
        // Compared whole, not printed: a run's tiles would fill the log.
        EXPECT_TRUE(tree(dir) == before) << said();
        EXPECT_TRUE(w->lastDocument.empty());
    }
}

} // namespace

