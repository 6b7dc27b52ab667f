/*
 * Runs the KML super overlay writers for 1024, 2048 and 4096 pixel pyramids on tiles laid out in
 * temporary folders, then reads back what they left on disk. A test first builds the chunks and
 * tiles, then fills a SuperOverlayInput, calls a writer, and compares the result, the texts and
 * the remaining files. SingleRun prepares the case of one loaded raster, while chunkWithPyramid
 * and folderInput prepare a folder of chunks. The tiles must exist before the writer runs, because
 * a missing tile makes it stop. Whole trees go through checkSuperOverlay, while exact texts are
 * covered by golden files and by searches for particular lines.
 */
#include "superoverlay/superoverlay.h"
#include "intake/imagefolder.h"
#include "intake/outputmark.h"

#include "fakes.h"
#include "kmlcheck.h"
#include "pyramid_fixture.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace orv;
using orvtest::TempDir;

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again: "\n" to "\r\n" ends after one pass over the text. `from` must not be empty, as
// an empty string is found at every position and the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// Counts through all subfolders and by the exact extension ".kml", so ".KML" is not counted. The
// folder must exist, since the iterator's constructor throws otherwise.
int countKml(const std::string& dir) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".kml") ++n;
    return n;
}

// A loaded raster "name" in projdir with its pyramid cut under projdir/name.
struct SingleRun {
    // Holds the folder that every path below points into, so the documents have to be read while
    // the SingleRun is still alive.
    TempDir tmp{"orv-so"};
    std::string projdir;
    sotest::TestPyramid pyr;
    SuperOverlayInput in;

    // Creates only the project folder. The tiles come from a separate makeTiles(run.pyr), which
    // lets a test change `pyr` first, as the size tests do with fileExt. `top` goes both to the
    // pyramid and to the input, so the tiles' georeferencing and the boxes in the documents start
    // from the same extent.
    SingleRun(int size, const std::string& quality, sotest::Extent top, const std::string& folder = "proj",
              const std::string& name = "map") {
        projdir = tmp.path() + "/" + folder;
        fs::create_directories(projdir);
        pyr.size = size;
        pyr.root = projdir + "/" + name;
        pyr.base = name;
        pyr.top = top;
        in.singlemode = true;
        in.projdir = projdir;
        in.imagename = name;
        in.north = top.north;
        in.south = top.south;
        in.east = top.east;
        in.west = top.west;
        in.quality = quality;
    }
    // The root document lies beside the pyramid folder and not in it: with the default names,
    // proj/map.kml next to proj/map/.
    std::string rootDoc() const { return projdir + "/" + in.imagename + ".kml"; }
};

// `size` must be one that has a writer: superOverlayWriterFor gives a null pointer for others,
// such as 512, and it is called here without a test.
SuperOverlayResult runSize(int size, const SuperOverlayInput& in) { return superOverlayWriterFor(size)(in); }

// North, south, east, west. Each side is 10 degrees, which stays exact when halved down the
// pyramid (5, 2.5, 1.25, 0.625), so expected coordinates can be written as short exact decimals.
const sotest::Extent kGolden{50, 40, 20, 10};

// A slicer chunk in R (edge x edge pixels, upper-left corner west/50, world
// file beside it) with its pyramid cut under R, tiles georeferenced from
// the extent GDAL reads for the chunk.
void chunkWithPyramid(const std::string& R, const std::string& file, int size, int edge, double west, bool georef = true) {
    // The chunk has to be on disk first, because the extent of the pyramid is read back from it
    // below.
    sotest::makeChunk(R + "/" + file, edge, west, 50, 0.001);
    sotest::TestPyramid s;
    s.size = size;
    s.root = R;
    // The tiles take the chunk's name without its extension: "area2-1.JPG" gives tiles named from
    // "area2-1".
    s.base = fs::path(file).stem().string();
    // Taken from GDAL and not computed from `west` and the pixel size, so the tiles are compared
    // with the extent GDAL itself sees, rounding included.
    s.top = sotest::gdalExtent(R + "/" + file);
    s.georef = georef;
    sotest::makeTiles(s);
}

// Leaves north, south, east and west unset, as the box of a folder run comes from the chunks.
// "big" names the root document, big.kml, and with a running number the images in it: big0, big1.
SuperOverlayInput folderInput(const std::string& R, const std::string& projdir) {
    SuperOverlayInput in;
    in.singlemode = false;
    in.root = R;
    in.projdir = projdir;
    in.imagename = "big";
    in.quality = "HIGH";
    return in;
}

} // namespace

// The documents of a 2048 run at HIGH, byte for byte against documents
// written out by hand from the document tables.
TEST(SuperOverlay2048, GoldenDocuments) {
    // Has to exist before the writer runs: its constructor registers it as the Opener, so the
    // request made through openWhenDone is recorded here.
    orvtest::RecordingOpener opener;
    SingleRun run(2048, "HIGH", kGolden);
    sotest::makeTiles(run.pyr);
    run.in.openWhenDone = true;
    const SuperOverlayResult r = writeSuperOverlay2048(run.in);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.status, "KML files were written successfully...");
    // One document per tile: 2048 pixels are halved three times to reach 256, which gives 1 + 4 +
    // 16 + 64 = 85.
    EXPECT_EQ(r.nodeDocuments, 85);
    EXPECT_EQ(r.rootDocument, run.rootDoc());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toStdString(), run.rootDoc());

    const std::string golden = std::string(ORV_SOURCE_DIR) + "/tests/superoverlay/golden2048/";
    const std::string R = run.pyr.root;
    const std::pair<std::string, std::string> docs[] = {
        {"root.kml", run.rootDoc()},
        {"map.kml", R + "/kml/map.kml"},
        {"map_2.kml", R + "/kml/map_2.kml"},
        {"map_2_3.kml", R + "/Tgroup1/Sgroup1/kml/map_2_3.kml"},
        {"map_2_3_1.kml", R + "/Tgroup1/Sgroup2/kml/map_2_3_1.kml"},
    };
    for (const auto& [g, written] : docs) {
        SCOPED_TRACE(g);
        // The golden files hold "@R@" where a path to the pyramid belongs, as the temporary folder
        // is not known beforehand.
        const std::string expected = replaceAll(orvtest::readFile(golden + g), "@R@", R);
        // Without this an empty golden text would match an empty document and the comparison would
        // prove nothing.
        ASSERT_FALSE(expected.empty());
        // The root document, written beside the data, carries the mark.
        EXPECT_EQ(orvtest::readFile(written), g == "root.kml" ? withKmlMark(expected) : expected);
    }
    // The 85 node documents and the root document.
    EXPECT_EQ(countKml(run.projdir), 86);
}

// The checker over whole runs of every size and quality, on an extent that
// is no binary fraction; every tile carries the georeferencing of its window.
struct SizeCase {
    int size;
    const char* quality;      // Combo4 as shown
    const char* schedule;     // the schedule it stands for
    // Tiles in the pyramid, four times as many on each further level: 1 + 4 + 16 = 21 for 1024, 85
    // with 64 more for 2048, 341 with 256 more for 4096.
    int nodes;
    const char* fileExt;      // tiles stored under another extension
};

class SuperOverlaySizes : public testing::TestWithParam<SizeCase> {};

TEST_P(SuperOverlaySizes, CheckerAcceptsWholeRun) {
    const SizeCase c = GetParam();
    SingleRun run(c.size, c.quality, sotest::Extent{38.2, 37.9, 23.456789, 23.123});
    // Must be set before makeTiles, which writes the tiles from the values in `pyr`.
    run.pyr.fileExt = c.fileExt;
    sotest::makeTiles(run.pyr);
    const SuperOverlayResult r = runSize(c.size, run.in);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.nodeDocuments, c.nodes);
    // The 1024 writer words its status with "was", the other two with "were"; both texts are
    // compared in full.
    EXPECT_EQ(r.status, c.size == 1024 ? "KML files was written successfully..." : "KML files were written successfully...");
    EXPECT_EQ(r.runningBox.north, 38.2);
    EXPECT_EQ(r.runningBox.west, 23.123);

    orvtest::KmlCheckOptions o;
    o.pyramidSize = c.size;
    // The checker gets the schedule expected, not the quality text handed to the writer; the two
    // differ for "High".
    o.quality = c.schedule;
    const auto rep = orvtest::checkSuperOverlay(run.rootDoc(), o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.nodeDocuments, c.nodes);
    // `documents` counts the root document too, `nodeDocuments` does not.
    EXPECT_EQ(rep.documents, c.nodes + 1);
    EXPECT_EQ(rep.georeferencedTiles, c.nodes);
    EXPECT_EQ(countKml(run.projdir), c.nodes + 1); // nothing written beside the tree
    EXPECT_TRUE(orvtest::xmllintAccepts(run.rootDoc()));
}

// The quality counts only in its exact spelling: "High" is expected to give the LOW schedule, not
// the HIGH one. That row also stores its tiles as png.
INSTANTIATE_TEST_SUITE_P(All, SuperOverlaySizes,
                         testing::Values(SizeCase{1024, "HIGH", "HIGH", 21, ""}, SizeCase{1024, "LOW", "LOW", 21, ""},
                                         SizeCase{2048, "HIGH", "HIGH", 85, ""}, SizeCase{2048, "LOW", "LOW", 85, ""},
                                         SizeCase{2048, "High", "LOW", 85, "png"},
                                         SizeCase{4096, "HIGH", "HIGH", 341, ""}, SizeCase{4096, "LOW", "LOW", 341, ""}));

// Folder mode over the slicer's chunks: the box comes from the outer corner
// of each chunk's upper-left pixel, as GDAL reads the chunk; the chunks and
// their ".wld" files go afterwards, nothing else does.
class SuperOverlayFolder : public testing::TestWithParam<int> {};

TEST_P(SuperOverlayFolder, ChunkBoxesMatchGdalAndChunksAreRemoved) {
    const int size = GetParam();
    TempDir tmp("orv-so");
    const std::string projdir = tmp.path() + "/proj";
    const std::string R = projdir + "/DefaultB";
    fs::create_directories(R);
    const double px = 0.001;
    chunkWithPyramid(R, "area1-1.jpg", size, size, 10);
    // Starts where the first chunk ends, so the two boxes join without a gap: at 1024 the first
    // runs from 10 to 11.024 and the second from there to 12.048. The upper-case extension shows
    // that the chunk is found whatever its case.
    chunkWithPyramid(R, "area2-1.JPG", size, size, 10 + size * px);
    // One world file with CR LF line ends.
    const std::string wld = R + "/area1-1.wld";
    // Rewritten only after the pyramid was made, so the changed line ends concern the run of the
    // writer and not the cutting of the tiles.
    orvtest::writeFile(wld, replaceAll(orvtest::readFile(wld), "\n", "\r\n"));
    // A file that is no part of a chunk and has to survive the clean-up.
    orvtest::writeFile(R + "/notes.txt", "keep");
    // The sidecar file GDAL keeps beside an image; it is expected to go together with its chunk.
    orvtest::writeFile(R + "/area2-1.JPG.aux.xml", "<PAMDataset/>");

    // Folders given with a final "/" give no "//" in any link.
    const SuperOverlayInput in = folderInput(R + "/", projdir + "/");
    const SuperOverlayResult r = runSize(size, in);
    ASSERT_TRUE(r.ok) << r.message;
    const int nodes = size == 1024 ? 21 : size == 2048 ? 85 : 341;
    // Both chunks have a full pyramid of their own, so the counts double: 42 documents for 1024.
    EXPECT_EQ(r.nodeDocuments, 2 * nodes);
    EXPECT_NEAR(r.runningBox.west, 10, 1e-12);
    // After the run the box covers both chunks. The sums of pixel steps on this side may differ in
    // their last digits, hence the wider tolerance than for the west edge, which is the first
    // chunk's own.
    EXPECT_NEAR(r.runningBox.east, 10 + 2 * size * px, 1e-9);
    EXPECT_NEAR(r.runningBox.south, 50 - size * px, 1e-9);

    orvtest::KmlCheckOptions o;
    o.pyramidSize = size;
    const auto rep = orvtest::checkSuperOverlay(projdir + "/big.kml", o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.nodeDocuments, 2 * nodes);
    EXPECT_EQ(rep.georeferencedTiles, 2 * nodes);
    const std::string root = orvtest::readFile(projdir + "/big.kml");
    // The images are numbered from 0 in the order of the listing, and the number is put right
    // behind the image name.
    EXPECT_NE(root.find("<name>big0</name>"), std::string::npos);
    EXPECT_NE(root.find("<name>big1</name>"), std::string::npos);

    for (const char* gone : {"area1-1.jpg", "area2-1.JPG", "area1-1.wld", "area2-1.wld", "area2-1.JPG.aux.xml"})
        EXPECT_FALSE(orvtest::fileExists(R + "/" + gone)) << gone;
    EXPECT_TRUE(orvtest::fileExists(R + "/notes.txt"));
    // The tile list belongs to the pyramid and stays, although it lies in the same folder as the
    // deleted chunks.
    EXPECT_TRUE(orvtest::fileExists(R + "/Tgroup1.txt"));
}

INSTANTIATE_TEST_SUITE_P(All, SuperOverlayFolder, testing::Values(1024, 2048, 4096));

// Failures are reported before anything is written: no root document (an
// older one stays as it was), no node document, nothing deleted or opened.
struct FailCase {
    const char* name;
    int size;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the folder
    // reaches them as R.
    void (*spoil)(const std::string& R);
    const char* message; // expected text, "@R@" for the root folder; or a part of it
    // True compares the whole message, false only looks for `message` somewhere in it.
    bool exact;
};

// Each row damages one thing in a folder that is otherwise complete. The missing world file has
// three rows because each size words that message in its own way; the exact texts are compared
// letter for letter, so a changed wording in a writer has to be changed here too.
const FailCase kFailures[] = {
    {"NoWorldFile2048", 2048, [](const std::string& R) { fs::remove(R + "/area1-1.wld"); },
     "The Reference Worldfiles [@R@/area1-1.jgw or @R@/area1-1.wld] do not exits. ORV cannot continue unless all the "
     "tiles have their associated worldfiles! ORv will now stop the conversion!",
     true},
    {"NoWorldFile1024", 1024, [](const std::string& R) { fs::remove(R + "/area1-1.wld"); },
     "The Reference Worldfiles @R@/area1-1.jgw or @R@/area1-1.wld do not exits. ORV cannot continue unless all the "
     "tiles have their associated worldfiles! ORv will now stop the conversion!",
     true},
    {"NoWorldFile4096", 4096, [](const std::string& R) { fs::remove(R + "/area1-1.wld"); },
     "The Reference Worldfile @R@/area1-1.jgw does not exits. ORV cannot continue unless all the tiles have their "
     "associated worldfiles! ORv will now stop the conversion!",
     true},
    {"BrokenWorldFile", 2048, [](const std::string& R) { orvtest::writeFile(R + "/area1-1.wld", "0.001\n0\n0\n-0.001\nten\n50\n"); },
     "does not hold six numbers", false},
    {"MissingTile", 2048, [](const std::string& R) { fs::remove(R + "/Tgroup1/Sgroup1/area1-1_3_2.jpg"); },
     "Tiles are missing, no KML file was written: @R@/Tgroup1/Sgroup1/area1-1_3_2.jpg", true},
    {"MissingTileList", 2048, [](const std::string& R) { fs::remove(R + "/Tgroup1.txt"); }, "Tgroup1.txt cannot be read", false},
    {"MissingKmlFolder", 2048, [](const std::string& R) { fs::remove_all(R + "/Tgroup1/Sgroup2/kml"); },
     "Sgroup2/kml does not exist", false},
    {"NoImages", 2048, [](const std::string& R) { fs::remove(R + "/area1-1.jpg"); }, "holds no image", false},
};

class SuperOverlayFailures : public testing::TestWithParam<FailCase> {};

TEST_P(SuperOverlayFailures, ReportedAndNothingWritten) {
    const FailCase c = GetParam();
    orvtest::RecordingOpener opener;
    TempDir tmp("orv-so");
    const std::string projdir = tmp.path() + "/proj";
    const std::string R = projdir + "/DefaultB";
    fs::create_directories(R);
    // The chunk has 1024 pixels a side whatever the pyramid size, as these runs are meant to stop
    // before any document is written.
    chunkWithPyramid(R, "area1-1.jpg", c.size, 1024, 10, false);
    orvtest::writeFile(projdir + "/big.kml", "earlier document");
    // Comes after the pyramid is complete and before the writer runs, so the damage is the only
    // difference from a good folder.
    c.spoil(R);
    // Asked after the damage, since the NoImages row removes the chunk itself. What is tested
    // below is that the writer changed nothing, not that the chunk exists.
    const bool chunkThere = orvtest::fileExists(R + "/area1-1.jpg");

    SuperOverlayInput in = folderInput(R, projdir);
    // Set so that the empty list of opened documents at the end says something: opening was asked
    // for and still did not happen.
    in.openWhenDone = true;
    const SuperOverlayResult r = runSize(c.size, in);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, "...");
    const std::string expected = replaceAll(c.message, "@R@", R);
    if (c.exact)
        EXPECT_EQ(r.message, expected);
    else
        EXPECT_NE(r.message.find(expected), std::string::npos) << r.message;
    EXPECT_TRUE(r.rootDocument.empty());
    EXPECT_EQ(orvtest::readFile(projdir + "/big.kml"), "earlier document");
    // Counts under R only, because the earlier big.kml lies one folder higher and is still there.
    EXPECT_EQ(countKml(R), 0);
    EXPECT_EQ(orvtest::fileExists(R + "/area1-1.jpg"), chunkThere);
    EXPECT_TRUE(opener.opened.isEmpty());
}

// GoogleTest takes these names into the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, SuperOverlayFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// Names and paths with XML's special characters stay well-formed, and a
// web address gives the same documents with or without its final "/",
// none of them with "//" in a link.
TEST(SuperOverlay2048, EscapedNamesAndWebAddresses) {
    {
        // The special characters stand as they are in the folder and file names; only the text
        // inside the documents has to be escaped, as the "a&amp;b0" below shows.
        SingleRun run(2048, "LOW", kGolden, "Maps & <Plans>", "a&b");
        sotest::makeTiles(run.pyr);
        const SuperOverlayResult r = writeSuperOverlay2048(run.in);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(orvtest::xmllintAccepts(run.rootDoc()));
        EXPECT_TRUE(orvtest::xmllintAccepts(run.pyr.root + "/Tgroup1/Sgroup2/kml/a&b_4_4_4.kml"));
        orvtest::KmlCheckOptions o;
        o.quality = "LOW";
        const auto rep = orvtest::checkSuperOverlay(run.rootDoc(), o);
        EXPECT_TRUE(rep.ok()) << rep.summary();
        EXPECT_EQ(rep.nodeDocuments, 85);
        EXPECT_NE(orvtest::readFile(run.rootDoc()).find("<name>a&amp;b0</name>"), std::string::npos);
    }
    // Keeps the level-1 document of the first address for comparison with that of the second.
    // Empty means that the first pass is still running.
    std::string withSlash;
    for (const char* address : {"file:///srv/tiles/", "file:///srv/tiles"}) {
        // A new run for each address, so the second pass does not find documents of the first.
        SingleRun run(2048, "HIGH", kGolden);
        sotest::makeTiles(run.pyr);
        run.in.webHosting = true;
        run.in.webAddress = address;
        const SuperOverlayResult r = writeSuperOverlay2048(run.in);
        ASSERT_TRUE(r.ok) << r.message;
        const std::string root = orvtest::readFile(run.rootDoc());
        EXPECT_NE(root.find("<href>file:///srv/tiles/kml/map.kml</href>"), std::string::npos) << root;
        const std::string level1 = orvtest::readFile(run.pyr.root + "/kml/map_2.kml");
        // Documents number the quadrants from 1, tiles from 0. So map_2.kml shows the tile
        // map_1.jpg, and its first child document is map_2_1.kml.
        EXPECT_NE(level1.find("<href>file:///srv/tiles/Tgroup1/Sgroup1/kml/map_2_1.kml</href>"), std::string::npos);
        EXPECT_NE(level1.find("<href>file:///srv/tiles/Tgroup1/map_1.jpg</href>"), std::string::npos);
        orvtest::KmlCheckOptions o;
        o.webAddress = address;
        // The local folder that stands behind the web address, given along with the address the
        // links begin with.
        o.webRoot = run.pyr.root;
        const auto rep = orvtest::checkSuperOverlay(run.rootDoc(), o);
        EXPECT_TRUE(rep.ok()) << rep.summary();
        if (withSlash.empty())
            withSlash = level1;
        else
            EXPECT_EQ(level1, withSlash);
    }
    {
        // Hosting asked for without an address: the local folders are linked.
        SingleRun run(2048, "HIGH", kGolden);
        sotest::makeTiles(run.pyr);
        // webAddress stays unset, and the root link must then begin with the local pyramid folder.
        run.in.webHosting = true;
        const SuperOverlayResult r = writeSuperOverlay2048(run.in);
        ASSERT_TRUE(r.ok);
        EXPECT_NE(orvtest::readFile(run.rootDoc()).find("<href>" + run.pyr.root + "/kml/map.kml</href>"), std::string::npos);
    }
}

TEST(SuperOverlay4096, WebLinksUseTheTgroup2Prefix) {
    SingleRun run(4096, "HIGH", kGolden);
    sotest::makeTiles(run.pyr);
    run.in.webHosting = true;
    run.in.webAddress = "file:///srv/tiles/";
    const SuperOverlayResult r = writeSuperOverlay4096(run.in);
    ASSERT_TRUE(r.ok) << r.message;
    // In a 4096 pyramid the level-0 document lies in Tgroup2/kml, where the 2048 writer uses the
    // kml folder directly under the root.
    EXPECT_NE(orvtest::readFile(run.rootDoc()).find("<href>file:///srv/tiles/Tgroup2/kml/map.kml</href>"), std::string::npos);
    // Each number in the document's name is one higher than in its tile's name: map_2_3_4_1.kml
    // shows map_1_2_3_0.jpg.
    const std::string leaf = orvtest::readFile(run.pyr.root + "/Tgroup1/Sgroup2/kml/map_2_3_4_1.kml");
    EXPECT_NE(leaf.find("<name>map_1_2_3_0</name>"), std::string::npos);
    EXPECT_NE(leaf.find("<href>file:///srv/tiles/Tgroup1/Sgroup2/map_1_2_3_0.jpg</href>"), std::string::npos);
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 4096;
    o.webAddress = "file:///srv/tiles/";
    o.webRoot = run.pyr.root;
    const auto rep = orvtest::checkSuperOverlay(run.rootDoc(), o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
}

// Two images whose document names collide ("pic" level 1 and "pic_1" level 0)
// are refused before anything is written.
TEST(SuperOverlay2048, CollidingChunkNamesAreRefused) {
    TempDir tmp("orv-so");
    const std::string projdir = tmp.path() + "/proj";
    const std::string R = projdir + "/DefaultB";
    fs::create_directories(R);
    // Both images would write kml/pic_1.kml: "pic" for its first quadrant on level 1, and "pic_1"
    // for its whole image on level 0.
    for (const char* name : {"pic.png", "pic_1.png"}) chunkWithPyramid(R, name, 2048, 64, 10, false);
    SuperOverlayInput in = folderInput(R, projdir);
    // Names the images outright instead of leaving them to the folder listing.
    in.images = std::vector<std::string>{"pic.png", "pic_1.png"};
    const SuperOverlayResult r = writeSuperOverlay2048(in);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("same document"), std::string::npos) << r.message;
    // Counts from the project folder, so a root document would be noticed as well.
    EXPECT_EQ(countKml(projdir), 0);
    EXPECT_TRUE(orvtest::fileExists(R + "/pic.png"));
}

TEST(SuperOverlay, FolderListingAndModeTest) {
    TempDir tmp("orv-so");
    for (const char* n : {"b.TIF", "a.jpg", "c.Png", "d.txt", "e.img", "f.jp2", "g.gif", "h.tfw"})
        orvtest::writeFile(tmp.file(n), "x");
    // Extensions match in any case and the names come back sorted, though the files were written
    // in another order. The text file and the world file h.tfw are left out.
    EXPECT_EQ(listFolderImages(tmp.path()),
              (std::vector<std::string>{"a.jpg", "b.TIF", "c.Png", "e.img", "f.jp2", "g.gif"}));
    // Of these three calls only this one is single mode: it has no root folder and names an image
    // file. Giving a root folder or leaving the image file empty turns it off.
    EXPECT_TRUE(singleModeFor4096("", "/p", "/p/a.tif", "a"));
    EXPECT_FALSE(singleModeFor4096("/p/DefaultA", "/p", "/p/a.tif", "a"));
    EXPECT_FALSE(singleModeFor4096("", "/p", "", "a"));
    // Null is the answer for a size without a writer, so callers have to test the pointer before
    // they call it.
    EXPECT_EQ(superOverlayWriterFor(512), nullptr);
}

// Lines in which the 1024 and 4096 documents differ from the 2048 ones,
// blanks included.
TEST(SuperOverlaySizesText, LinesOfTheOtherSizes) {
    const std::string crlf = "\r\n";
    // Joins the lines with CR LF, the last one included, so a search finds them only as an
    // unbroken run with nothing behind any line. The first line is not tied to a line start, so
    // further blanks in front of it would go unnoticed.
    auto lines = [&](std::initializer_list<const char*> ls) {
        std::string s;
        for (const char* l : ls) s += std::string(l) + crlf;
        return s;
    };
    {
        SingleRun run(1024, "HIGH", kGolden);
        sotest::makeTiles(run.pyr);
        ASSERT_TRUE(writeSuperOverlay1024(run.in).ok);
        const std::string R = run.pyr.root;
        // A level-2 document: no links, its name follows its Region, no fades.
        const std::string doc = orvtest::readFile(R + "/Tgroup1/Sgroup1/kml/map_2_3.kml");
        EXPECT_NE(doc.find(lines({"<minFadeExtent>0</minFadeExtent>", "<maxFadeExtent>0</maxFadeExtent>", " </Lod>",
                                  "  </Region>", "<name>map_1_2</name>", "<GroundOverlay>", "<drawOrder>28</drawOrder>",
                                  "<Icon>"})),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("<href>" + R + "/Tgroup1/Sgroup1/map_1_2.jpg</href>"), std::string::npos);
        // Level-0 and level-1 tiles are in Sgroup1 too.
        EXPECT_NE(orvtest::readFile(R + "/kml/map.kml").find("<href>" + R + "/Tgroup1/Sgroup1/map.jpg</href>"),
                  std::string::npos);
        // For 1024 the root document's Region has 0 here even at HIGH, while the 4096 one below
        // has 384.
        EXPECT_NE(orvtest::readFile(run.rootDoc()).find(lines({"        <Lod>", "       <minLodPixels>0</minLodPixels>"})),
                  std::string::npos);
    }
    {
        SingleRun run(4096, "HIGH", kGolden);
        sotest::makeTiles(run.pyr);
        ASSERT_TRUE(writeSuperOverlay4096(run.in).ok);
        const std::string R = run.pyr.root;
        // The root document's own Region follows the quality.
        EXPECT_NE(orvtest::readFile(run.rootDoc())
                      .find(lines({"        <Lod>", "            <minLodPixels>384</minLodPixels>",
                                   "            <maxLodPixels>-1</maxLodPixels>",
                                   "            <minFadeExtent>0</minFadeExtent>"})),
                  std::string::npos);
        // The level-0 document fades.
        EXPECT_NE(orvtest::readFile(R + "/Tgroup2/kml/map.kml")
                      .find(lines({"            <minLodPixels>384</minLodPixels>", "<maxLodPixels>-1</maxLodPixels>",
                                   "<minFadeExtent>384</minFadeExtent>", "<maxFadeExtent>1536</maxFadeExtent>", "</Lod>"})),
                  std::string::npos);
        // A kind D link of a level-3 document.
        const std::string l3 = orvtest::readFile(R + "/Tgroup1/Sgroup1/kml/map_2_3_4.kml");
        // The box follows from the tile path 1, 2, 3, 0 in the 10 degree extent. Quadrant 1 starts
        // at 15/50, 2 moves 2.5 south to 15/47.5, 3 moves 1.25 east and south to 16.25/46.25, and
        // 0 stays there with a side of 0.625. That gives east 16.875 and south 45.625.
        EXPECT_NE(l3.find(lines({"<NetworkLink>", "   <name>map_2_3_4_1</name>", "       <Region>",
                                 "           <LatLonAltBox>", "           <north>46.25</north>",
                                 "           <south>45.625</south>", "           <east>16.875</east>",
                                 "           <west>16.25</west>", "           <minAltitude>0.000000</minAltitude>",
                                 "           <maxAltitude>0.000000</maxAltitude>", "           </LatLonAltBox>",
                                 "           <Lod>", "               <minLodPixels>316</minLodPixels>",
                                 "               <maxLodPixels>-1</maxLodPixels>", "<minFadeExtent>384</minFadeExtent>",
                                 "<maxFadeExtent>1536</maxFadeExtent>", "           </Lod>", "        </Region>",
                                 "       <Link>"})),
                  std::string::npos)
            << l3;
        // The link leads from Sgroup1, where the level-3 document lies, to Sgroup2, which holds
        // level 4.
        EXPECT_NE(l3.find("           <href>" + R + "/Tgroup1/Sgroup2/kml/map_2_3_4_1.kml</href>"), std::string::npos);
        // A level-4 document.
        const std::string l4 = orvtest::readFile(R + "/Tgroup1/Sgroup2/kml/map_2_3_4_1.kml");
        EXPECT_NE(l4.find(lines({" <Lod>", "     <minLodPixels>316</minLodPixels>", "     <maxLodPixels>-1</maxLodPixels>",
                                 "<minFadeExtent>384</minFadeExtent>", "<maxFadeExtent>1536</maxFadeExtent>", " </Lod>",
                                 "  </Region>", "<name>map_1_2_3_0</name>", "<GroundOverlay>",
                                 "<drawOrder>30</drawOrder>"})),
                  std::string::npos)
            << l4;
        // Level-2 documents lie in Tgroup1's kml folder, linked through Tgroup1.
        EXPECT_NE(orvtest::readFile(R + "/Tgroup2/kml/map_2.kml")
                      .find("           <href>" + R + "/Tgroup1/kml/map_2_3.kml</href>"),
                  std::string::npos);
    }
}

// Tiles cut by the real gdal_translate from a 1024 GeoTIFF, each the source
// window its quadrant path names, with a world file: every LatLonBox equals
// the extent GDAL reads for the tool's tile.
TEST(SuperOverlay1024, TilesCutByGdalTranslate) {
    TempDir tmp("orv-so");
    const std::string projdir = tmp.path() + "/proj";
    const std::string R = projdir + "/src";
    fs::create_directories(projdir);
    const double west = 23.123, north = 38.2, px = 0.000293;
    orvtest::makeGeoTiff(projdir + "/src.tif", 1024, 1024, 3, west, north, px, px, 4326);
    // makeTiles is not used here, as the tiles come from gdal_translate, so the folders and the
    // tile list are made by hand. The list holds the extension of the tiles cut below.
    sotest::makeFolders(1024, R);
    orvtest::writeFile(R + "/Tgroup1.txt", "png\r\n");
    // Cuts the tile for quadrant path `q` from the window of `size` pixels at x/y, then its four
    // children. It is a std::function because a lambda cannot call itself by name. A failed
    // ASSERT_EQ leaves only the current call; the callers go on with the next quadrant.
    std::function<void(std::vector<int>, int, int, int)> cut = [&](std::vector<int> q, int x, int y, int size) {
        std::string name = "src";
        for (int d : q) name += "_" + std::to_string(d);
        ASSERT_EQ(orvtest::runProgram({"gdal_translate", "-q", "-of", "PNG", "-co", "WORLDFILE=YES", "-srcwin",
                                       std::to_string(x), std::to_string(y), std::to_string(size), std::to_string(size),
                                       "-outsize", "256", "256", projdir + "/src.tif",
                                       R + "/Tgroup1/Sgroup1/" + name + ".png"}),
                  0);
        // Two quadrant numbers mark level 2, the last one: its window is 256 pixels, the size of a
        // tile, so nothing is scaled down there. This makes 1 + 4 + 16 = 21 tiles.
        if (q.size() == 2) return;
        for (int d = 0; d < 4; ++d) {
            // A copy, so that the four children each extend the parent's path and not each
            // other's.
            auto c = q;
            c.push_back(d);
            // Odd quadrants lie in the right half, 2 and 3 in the lower half. Path 1, 2: from 0/0
            // with 1024, quadrant 1 gives 512/0 with 512, then quadrant 2 gives 512/256 with 256.
            cut(c, x + (d % 2) * size / 2, y + (d / 2) * size / 2, size / 2);
        }
    };
    cut({}, 0, 0, 1024);

    SuperOverlayInput in;
    in.projdir = projdir;
    in.imagename = "src";
    in.west = west;
    in.north = north;
    // Reckoned from the same corner and pixel size as the GeoTIFF: 1024 * 0.000293 = 0.300032, so
    // east is 23.423032 and south 37.899968.
    in.east = west + 1024 * px;
    in.south = north - 1024 * px;
    in.quality = "HIGH";
    const SuperOverlayResult r = writeSuperOverlay1024(in);
    ASSERT_TRUE(r.ok) << r.message;
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 1024;
    const auto rep = orvtest::checkSuperOverlay(projdir + "/src.kml", o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.nodeDocuments, 21);
    // Every tile must have been compared with its georeferencing; a lower count would mean that
    // some world files were not found and the check passed without them.
    EXPECT_EQ(rep.georeferencedTiles, 21);
}
