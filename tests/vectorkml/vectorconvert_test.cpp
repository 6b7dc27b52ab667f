// Vector files to styled KML through the real ogr2ogr: single symbol and classes.
#include "vectorkml/vectorconvert.h"

#include "fakes.h"
#include "testutil.h"
#include "vkml_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vkmltest;

namespace {

// Names come back sorted and without subfolders, so two listings taken before and after a run
// compare equal exactly when the run added, removed or renamed no file.
QStringList folderFiles(const std::string& dir) {
    return QDir(QString::fromStdString(dir)).entryList(QDir::Files, QDir::Name);
}

// The fixture: one folder with the geometries in EPSG 32633 (a shapefile
// holds one geometry family, so three files).
struct Fixture {
    orvtest::TempDir dir{"vkml"};
    Fixture() {
        makeShapefile(dir.file("points.shp"), "point",
                      {{"p1", "10", "POINT (500000 5000000)"}, {"p3d", "30", "POINT Z (500500 5000500 5)"}});
        makeShapefile(dir.file("lines.shp"), "line",
                      {{"l1", "15", "LINESTRING (500000 5001000,501000 5001500)"},
                       {"m3", "20",
                        "MULTILINESTRING ((500000 5002000,500100 5002100),(500200 5002000,500300 5002100),"
                        "(500400 5002000,500500 5002100))"}});
        makeShapefile(dir.file("polys.shp"), "polygon",
                      {{"holes", "40",
                        "POLYGON ((500000 5003000,502000 5003000,502000 5005000,500000 5005000,500000 5003000),"
                        "(500100 5003100,500200 5003100,500200 5003200,500100 5003100),"
                        "(501000 5004000,501100 5004000,501100 5004100,501000 5004000))"},
                       {"two", "50",
                        "MULTIPOLYGON (((503000 5003000,504000 5003000,504000 5004000,503000 5003000)),"
                        "((505000 5003000,506000 5003000,506000 5004000,505000 5003000)))"}});
    }
};

// A job with the settings the tests share; a test overrides what it varies. The extent is in
// metres of EPSG 32633 and encloses the fixture's geometries, which run from 500000 to 506000 in x
// and from 5000000 to 5005000 in y. NAME and H are the columns that makeShapefile writes.
orv::VectorKmlJob jobFor(const std::string& dir, const std::string& base, const std::string& ext = "shp") {
    orv::VectorKmlJob j;
    j.dataset.projdir = dir;
    j.dataset.imagename = base;
    j.dataset.completerfilename = base + "." + ext;
    j.dataset.epsgcode = "32633";
    j.dataset.xmin = "499000";
    j.dataset.ymin = "4999000";
    j.dataset.xmax = "507000";
    j.dataset.ymax = "5006000";
    j.style.nameField = "NAME";
    j.style.enable3D = true;
    j.style.heightField = "H";
    j.style.altitudeMode = "Absolute";
    j.style.useRegion = true;
    return j;
}

// Gives the number in the first element of that name. A missing tag gives NaN, and because a
// comparison with NaN is false, a range check on the result fails instead of passing on a default
// of zero.
double tagValue(const std::string& text, const std::string& tag) {
    auto m = QRegularExpression(QString::fromStdString("<" + tag + ">([^<]*)</" + tag + ">"))
                 .match(QString::fromStdString(text));
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

} // namespace

TEST(VectorSingle, EveryGeometryWithHeightsFromAttributeAndRegion) {
    Fixture fx;
    // A neighbour whose name is the base plus one letter. The points run must neither use it as a
    // scratch name nor clear it away, so its text is compared again after each case.
    orvtest::writeFile(fx.dir.file("pointst.kml"), "the user's own file");
    // The names and heights have one entry for each placemark read back, not for each source row:
    // m3 has three lines and becomes three placemarks, and two becomes two. inner counts the holes
    // over the whole document.
    struct Case {
        const char* base;
        std::vector<std::string> names;
        std::vector<double> heights;
        int inner;
    } cases[] = {
        {"points", {"p1", "p3d"}, {10, 30}, 0},
        {"lines", {"l1", "m3", "m3", "m3"}, {15, 20, 20, 20}, 0},
        {"polys", {"holes", "two", "two"}, {40, 50, 50}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // Taken anew for each case, because the folder already holds the results of the cases
        // before it.
        const QStringList before = folderFiles(fx.dir.path());
        orvtest::RecordingOpener opener;
        auto j = jobFor(fx.dir.path(), c.base);
        j.openResult = true;
        auto r = orv::Command41_Click(j);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(r.output, fx.dir.file(std::string(c.base) + ".kml"));
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened[0].toStdString(), r.output);
        // nothing but the result was added to the folder
        QStringList after = folderFiles(fx.dir.path());
        // Taking out the one expected file must leave the earlier listing, so a leftover temporary
        // file or a second document fails the comparison.
        after.removeOne(QString(c.base) + ".kml");
        EXPECT_EQ(after, before);
        EXPECT_EQ(orvtest::readFile(fx.dir.file("pointst.kml")), "the user's own file");

        ASSERT_TRUE(wellFormed(r.output));
        const std::string text = orvtest::readFile(r.output);
        EXPECT_EQ(countOf(text, "<Folder>"), 1);
        EXPECT_EQ(countOf(text, "<Style id=\"FEATURES\">"), 1);
        EXPECT_EQ(countOf(text, "<Style id=\"PFEATURES\">"), 1);
        // No icon picked: the one the picker shows, not the palette folder.
        EXPECT_EQ(countOf(text, "/mapfiles/kml/pal3/icon55.png</href>"), 1);
        EXPECT_EQ(countOf(text, "<innerBoundaryIs>"), c.inner);
        const double n = tagValue(text, "north"), s = tagValue(text, "south"), e = tagValue(text, "east"),
                     w = tagValue(text, "west");
        // Easting 500000 in UTM zone 33 is longitude 15, and the job's extent reaches 1 km west
        // and 7 km east of it, about 14.99 to 15.09 degrees. Its northings lie near latitude 45.2.
        // Bounds left in metres or with the axes swapped would fall outside these limits.
        ASSERT_TRUE(n > s && e > w && n < 46 && s > 45 && w > 14.9 && e < 15.2) << n << " " << s << " " << e << " " << w;
        auto feats = readKml(r.output);
        ASSERT_EQ(feats.size(), c.names.size());
        for (size_t i = 0; i < feats.size(); ++i) {
            EXPECT_EQ(feats[i].name, c.names[i]);
            // Every vertex is checked, hole rings included, since a height set on the outer ring
            // alone would leave the polygon uneven.
            for (size_t v = 0; v < feats[i].z.size(); ++v) {
                EXPECT_DOUBLE_EQ(feats[i].z[v], c.heights[i]);
                EXPECT_TRUE(feats[i].x[v] >= w && feats[i].x[v] <= e && feats[i].y[v] >= s && feats[i].y[v] <= n);
            }
        }
    }
}

TEST(VectorSingle, RegionHoldsEveryVertexOfAProjectedLayer) {
    // Far from the central meridian a UTM extent's western edge bows west
    // of its south-west corner: the Region comes from the whole extent.
    orvtest::TempDir dir("vkml region");
    // Points a and c share easting 263000, which is 237 km west of the central meridian. At a,
    // near latitude 45, that is about longitude 12.0; at c, near 59.5, the meridians are closer
    // together and it is about 10.8. A Region built from the south-west and north-east corners
    // alone would therefore leave c outside.
    makeShapefile(dir.file("wide.shp"), "point",
                  {{"a", "1", "POINT (263000 4987000)"},
                   {"b", "2", "POINT (667000 6650000)"},
                   {"c", "3", "POINT (263000 6600000)"}});
    makeShapefile(dir.file("one.shp"), "point", {{"a", "1", "POINT (500000 5000000)"}});
    struct Case {
        const char* base;
        const char* xmin; const char* ymin; const char* xmax; const char* ymax;
        bool region;  // a one-point extent has no area: no Region
    } cases[] = {
        {"wide", "263000", "4987000", "667000", "6650000", true},
        {"one", "500000", "5000000", "500000", "5000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto j = jobFor(dir.path(), c.base);
        // The extent replaces the one from jobFor and matches the layer exactly, so the points lie
        // on its border and no margin hides a Region that is too small.
        j.dataset.xmin = c.xmin;
        j.dataset.ymin = c.ymin;
        j.dataset.xmax = c.xmax;
        j.dataset.ymax = c.ymax;
        j.style.enable3D = false;
        auto r = orv::convertVectorSingle(j);
        ASSERT_TRUE(r.ok) << r.message;
        const std::string text = orvtest::readFile(r.output);
        ASSERT_EQ(countOf(text, "<Region>"), c.region ? 1 : 0);
        // Without a Region there are no bounds to read, and the tag values would be NaN.
        if (!c.region) continue;
        const double n = tagValue(text, "north"), s = tagValue(text, "south"), e = tagValue(text, "east"),
                     w = tagValue(text, "west");
        auto feats = readKml(r.output);
        ASSERT_EQ(feats.size(), 3u);
        for (const auto& f : feats) {
            // The layer holds single points, so index 0 is the whole geometry of a feature.
            ASSERT_EQ(f.x.size(), 1u);
            EXPECT_TRUE(f.x[0] >= w && f.x[0] <= e && f.y[0] >= s && f.y[0] <= n)
                << f.name << ": " << f.x[0] << " " << f.y[0] << " outside " << w << " " << s << " " << e << " " << n;
        }
    }
}

TEST(VectorSingle, FolderAndFileNamesWithShellCharacters) {
    Fixture fx;
    // In a command line read by a shell, $HOME and the backquotes would be expanded, and the
    // semicolon, ampersand and quotes would split or end the argument. The run succeeds only if
    // the path reaches ogr2ogr as one unchanged argument.
    const std::string odd = fx.dir.file("it's $HOME; `x` & \"y\"");
    ASSERT_EQ(orvtest::runProgram({"mkdir", odd}), 0);
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", odd + "/a b'c.shp", fx.dir.file("points.shp")}), 0);
    auto j = jobFor(odd, "a b'c");
    auto r = orv::Command41_Click(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.output, odd + "/a b'c.kml");
    EXPECT_EQ(readKml(r.output).size(), 2u);
    // The apostrophe must survive in the file name yet be written as an entity in the document, so
    // the path and the XML text need separate treatment.
    EXPECT_NE(orvtest::readFile(r.output).find("<Folder><name>a b&apos;c</name>"), std::string::npos);
}

// Only the argument list is built here, so the paths need not exist. With no name field and no
// EPSG code, both the reprojection and the NameField option drop out, leaving the format, the
// target and the source.
TEST(VectorSingle, CommandArguments) {
    auto j = jobFor("/data/my folder", "roads");
    j.style.nameField = "";
    j.dataset.epsgcode = "";
    std::string err;
    EXPECT_EQ(orv::singleSymbolArgs(j, "/tmp/p.kml", err),
              (std::vector<std::string>{"-f", "KML", "/tmp/p.kml", "/data/my folder/roads.shp"}));
    j.crop = {true, "10", "20", "30", "40"};
    j.dataset.epsgcode = "4326";
    // The semicolon and the spaces stay inside one list element, so the text after them remains
    // part of the field name.
    j.style.nameField = "NAME; rm -rf";
    EXPECT_EQ(orv::singleSymbolArgs(j, "/tmp/p.kml", err),
              (std::vector<std::string>{"-f", "KML", "-spat", "10", "20", "30", "40", "-s_srs", "EPSG:4326", "-t_srs",
                                        "WGS84", "/tmp/p.kml", "/data/my folder/roads.shp", "-dsco",
                                        "NameField=NAME; rm -rf"}));
    // A crop bound that is not a number refuses the whole command: the list comes back empty and
    // the reason is in err. Dropping just the crop would convert more than was asked for.
    j.crop.xmax = "thirty";
    EXPECT_TRUE(orv::singleSymbolArgs(j, "/tmp/p.kml", err).empty());
    EXPECT_NE(err.find("crop window"), std::string::npos);
}

TEST(VectorSingle, FailuresAndNameClash) {
    Fixture fx;
    // Lives to the end of the test, so the checks on it cover the failing runs as well as the
    // last, successful one.
    orvtest::RecordingOpener opener;
    // a file ogr2ogr cannot read: the failure is reported, no result appears
    orvtest::writeFile(fx.dir.file("bad.shp"), "not a shapefile");
    auto bad = orv::Command41_Click(jobFor(fx.dir.path(), "bad"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.message.empty());
    EXPECT_FALSE(orvtest::fileExists(fx.dir.file("bad.kml")));
    // a result of an earlier run does not make a failing run a success
    orvtest::writeFile(fx.dir.file("bad.kml"), "earlier");
    EXPECT_FALSE(orv::Command41_Click(jobFor(fx.dir.path(), "bad")).ok);
    EXPECT_FALSE(orvtest::fileExists(fx.dir.file("run.bat")));
    auto missing = orv::Command41_Click(jobFor(fx.dir.path(), "none"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(opener.opened.isEmpty());

    // an input that is itself <base>.kml is not overwritten
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "KML", fx.dir.file("lines.kml"), fx.dir.file("lines.shp")}), 0);
    const std::string input = orvtest::readFile(fx.dir.file("lines.kml"));
    // With the extension kml, the source and the usual result would both be lines.kml, so the
    // result goes to lines_styled.kml. KML coordinates are already longitude and latitude, so no
    // source EPSG is given, and the Region is off because the extent from jobFor is in metres.
    auto j = jobFor(fx.dir.path(), "lines", "kml");
    j.dataset.epsgcode = "";
    j.style.useRegion = false;
    auto r = orv::Command41_Click(j);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.output, fx.dir.file("lines_styled.kml"));
    EXPECT_EQ(orvtest::readFile(fx.dir.file("lines.kml")), input);
    // One placemark for l1 and three for the parts of m3.
    EXPECT_EQ(readKml(r.output).size(), 4u);
    EXPECT_TRUE(opener.opened.isEmpty()); // the open switch was off
}

TEST(WhereClause, CriteriaAndCounting) {
    Fixture fx;
    makeShapefile(fx.dir.file("towns.shp"), "point",
                  {{"O'Brien", "5", "POINT (500000 5000000)"},
                   {"Paris", "15", "POINT (500100 5000100)"},
                   {"Rome", "25", "POINT (500200 5000200)"}});
    // The field text carries a name, a colon and a type, and the type decides how the value is
    // written. A String value is quoted with inner quotes doubled, so O'Brien becomes 'O''Brien'
    // and a value that looks like SQL stays one literal. A Real value is written bare and must be
    // a number, so "1; DROP" is refused; LIKE on a Real field is refused too.
    struct Case {
        const char* field;
        const char* op;
        const char* value;
        const char* want;   // criterion; empty: refused
        long long count;
    } cases[] = {
        {"NAME: String (80.0)", "=", "O'Brien", "\"NAME\" = 'O''Brien'", 1},
        {"H: Real (24.15)", ">", "12", "\"H\" > 12", 2},
        {"H: Real (24.15)", "<=", "5", "\"H\" <= 5", 1},
        {"NAME: String (80.0)", "<>", "x' OR 1=1 --", "\"NAME\" <> 'x'' OR 1=1 --'", 3},
        {"NAME: String (80.0)", "=", "Nowhere", "\"NAME\" = 'Nowhere'", 0},
        {"H: Real (24.15)", ">", "1; DROP", "", 0},
        {"H: Real (24.15)", "LIKE", "1", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string err;
        const std::string crit = orv::whereCriterion(c.field, c.op, c.value, err);
        EXPECT_EQ(crit, c.want);
        // An empty criterion means refusal, so it must come with a reason and must not go on to
        // the count, where it would no longer restrict anything.
        if (crit.empty()) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        // A count of zero is still ok, as the Nowhere row shows; ok tells only whether the query
        // could be run.
        auto n = orv::countMatching(fx.dir.file("towns.shp"), "towns", crit);
        ASSERT_TRUE(n.ok) << n.error;
        EXPECT_EQ(n.count, c.count);
    }
    // a statement OGR cannot read is an error, not "no match"
    auto broken = orv::countMatching(fx.dir.file("towns.shp"), "towns", "\"NOFIELD\" = 1");
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(broken.error.empty());
    EXPECT_FALSE(orv::countMatching(fx.dir.file("missing.shp"), "missing", "1 = 1").ok);
}

TEST(VectorClasses, TwoClassesMasterAndCleanFolder) {
    Fixture fx;
    makeShapefile(fx.dir.file("towns.shp"), "point",
                  {{"O'Brien", "5", "POINT (500000 5000000)"},
                   {"Paris", "15", "POINT (500100 5000100)"},
                   {"Rome", "25", "POINT (500200 5000200)"}});
    // Files of the user's with names that a class run might pick for its scratch layer. They are
    // not real shapefiles, so any use of them as one would show up.
    for (const char* ext : {"shp", "shx", "dbf", "prj"}) orvtest::writeFile(fx.dir.file(std::string("t123.") + ext), "mine");
    orvtest::writeFile(fx.dir.file("towns_i.txt"), "mine");
    const QStringList before = folderFiles(fx.dir.path());

    auto j = jobFor(fx.dir.path(), "towns");
    j.style.geometryType = "Point";
    j.style.classesMode = true;
    j.style.classCount = "5"; // more than the rows filled
    j.projname = "Proj";
    std::string err;
    // classFromStyle takes the colour and opacity as they stand at the call, so changing the style
    // afterwards gives the second class another colour and leaves the first as it was. The opacity
    // of 50 carries over to both.
    j.style.iconColor = 0x0000FF;
    j.style.iconOpacity = "50";
    j.style.classes.push_back(orv::classFromStyle(j.style, orv::GeomKind::Point,
                                                  orv::whereCriterion("H: Real (24.15)", ">", "12", err), "NAME",
                                                  "icon12.png"));
    j.style.iconColor = 0x00FF00;
    j.style.classes.push_back(orv::classFromStyle(j.style, orv::GeomKind::Point,
                                                  orv::whereCriterion("NAME: String (80.0)", "=", "O'Brien", err),
                                                  "NAME", "icon3.png"));
    orvtest::RecordingOpener opener;
    auto r = orv::Command41_Click(j);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.classDocuments.size(), 2u);
    EXPECT_EQ(r.output, fx.dir.file("towns.kml"));
    ASSERT_EQ(opener.opened.size(), 1); // the master is opened whatever the switch says

    // the user's t123 files and layer text are untouched; only the documents were added
    for (const char* ext : {"shp", "shx", "dbf", "prj"})
        EXPECT_EQ(orvtest::readFile(fx.dir.file(std::string("t123.") + ext)), "mine");
    QStringList after = folderFiles(fx.dir.path());
    // Each document must be present to be taken out: the master under the plain base name, and the
    // class documents numbered from 1.
    for (const char* f : {"towns.kml", "towns1.kml", "towns2.kml"}) EXPECT_TRUE(after.removeOne(f)) << f;
    EXPECT_EQ(after, before);

    // H > 12 picks Paris with 15 and Rome with 25, while O'Brien with 5 is left to the second
    // class, which selects by name.
    const std::vector<std::vector<std::string>> wantNames{{"Paris", "Rome"}, {"O'Brien"}};
    const char* icons[] = {"icon12.png", "icon3.png"};
    // KML writes colours as alpha, blue, green, red. An opacity of 50 percent is 127.5 of 255,
    // rounded to 128 or hex 80, so 0x0000FF becomes 800000FF, a half-transparent red.
    const char* colours[] = {"<color>800000FF</color>", "<color>8000FF00</color>"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(wellFormed(r.classDocuments[i]));
        auto feats = readKml(r.classDocuments[i]);
        ASSERT_EQ(feats.size(), wantNames[i].size());
        for (size_t k = 0; k < feats.size(); ++k) EXPECT_EQ(feats[k].name, wantNames[i][k]);
        const std::string text = orvtest::readFile(r.classDocuments[i]);
        EXPECT_NE(text.find(std::string("pal3/") + icons[i] + "</href>"), std::string::npos);
        EXPECT_NE(text.find(colours[i]), std::string::npos);
        EXPECT_NE(text.find(" <Folder><name>towns</name>"), std::string::npos);
        // A class of one point has no area to give a Region.
        EXPECT_EQ(countOf(text, "<Region>"), wantNames[i].size() > 1 ? 1 : 0);
    }
    ASSERT_TRUE(wellFormed(r.output));
    const std::string master = orvtest::readFile(r.output);
    EXPECT_EQ(countOf(master, "<NetworkLink>"), 2);
    EXPECT_NE(master.find("<name>Proj2</name>"), std::string::npos);
    EXPECT_EQ(countOf(master, "<Region>"), 1);
    auto hrefs = QRegularExpression("<href>([^<]*)</href>").globalMatch(QString::fromStdString(master));
    int links = 0;
    while (hrefs.hasNext()) {
        // The links are file URLs, so they are decoded to local paths before the comparison, and
        // they must come in the order of the class documents.
        const QString local = QUrl(hrefs.next().captured(1)).toLocalFile();
        EXPECT_EQ(local.toStdString(), r.classDocuments[links++]);
        EXPECT_TRUE(orvtest::fileExists(local.toStdString()));
    }
    // Without this count, a master that had no href at all would pass the loop unchecked.
    EXPECT_EQ(links, 2);

    // A class document of the user's: every document of the run is asked
    // about before anything is written; kept, the run writes none of them.
    orvtest::writeFile(fx.dir.file("towns2.kml"), "the user's second class");
    const auto beforeAsk = orvtest::folderContents(fx.dir.path());
    std::vector<std::string> asked;
    j.replaceDocument = [&](const std::string& p, const std::string&) {
        asked.push_back(p);
        return false;
    };
    EXPECT_EQ(orv::vectorDocuments(j), (std::vector<std::string>{fx.dir.file("towns.kml"), fx.dir.file("towns1.kml"),
                                                                  fx.dir.file("towns2.kml")}));
    auto kept = orv::Command41_Click(j);
    EXPECT_FALSE(kept.ok);
    // An empty message sets the user's No apart from a failure, which carries a text to show.
    EXPECT_EQ(kept.message, "");
    EXPECT_EQ(asked, std::vector<std::string>{fx.dir.file("towns2.kml")});
    EXPECT_EQ(orvtest::folderContents(fx.dir.path()), beforeAsk);

    // no class added: refused with a message, nothing written
    j.style.classes.clear();
    auto none = orv::convertVectorClasses(j);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.message.empty());
}
