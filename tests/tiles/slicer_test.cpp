/*
 * Checks how a raster that fits no single pyramid is sliced into overlapping square chunks, from
 * the grid arithmetic up to complete runs with the real cutter and writer. Command3_Click picks
 * the chunk size, cuts the chunks into a project folder and passes them in one job to the cutter,
 * whose writer makes the documents and then deletes the chunks. Some tests put a recording or
 * counting cutter in the hooks to look at the job alone; others wrap or use the real writer and
 * run the structural checker over the result. The sharing of one chunk folder by several rasters
 * is tested by comparing snapshots of the whole folder.
 */
#include "tiles/rasterroute.h"
#include "tiles/slicer.h"
#include "common/paths.h"
#include "kmlcheck.h"
#include "testutil.h"
#include "tilecheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace orv;

namespace {
// Leaves projname unset, so a test that does not set it gets the default project name. The sizes
// travel as text and are taken from the caller, not read from the file.
SliceJob sliceJob(const std::string& path, int w, int h, const std::string& format, const std::string& bands) {
    SliceJob j;
    j.Projectimage = path;
    j.xsize = std::to_string(w);
    j.ysize = std::to_string(h);
    j.out.format = format;
    j.out.ext = format == "PNG" ? "png" : format == "GTiff" ? "tif" : "jpg";
    j.out.bands = bands;
    return j;
}
} // namespace

TEST(Slicer, Grid) {
    // The chunk must fit in both directions, so the shorter side decides: 800 is below 1024 and
    // gives 0, which means the raster cannot be sliced.
    EXPECT_EQ(chunkSize(3000, 800), 0);
    EXPECT_EQ(chunkSize(1024, 3000), 1024);
    // The largest size that fits wins: the shorter side is 4096, so 4096 is taken although 1024
    // and 2048 fit as well.
    EXPECT_EQ(chunkSize(8192, 4096), 4096);
    std::vector<std::string> got;
    for (const auto& c : chunkGrid(1024, 3000, 1024, "p", "png"))
        got.push_back(c.name + "@" + std::to_string(c.x) + "," + std::to_string(c.y));
    // Names are column-row, counted from 1. A third chunk at 2048 would end at 3072, past the 3000
    // rows, so it is moved back to 3000 - 1024 = 1976 and overlaps the second.
    EXPECT_EQ(got, (std::vector<std::string>{"p1-1.png@0,0", "p1-2.png@0,1024", "p1-3.png@0,1976"}));
    // An exact multiple gets no extra chunk: 8192 / 4096 gives two columns, and there is one row.
    EXPECT_EQ(chunkGrid(8192, 4096, 4096, "p", "jpg").size(), 2u);
}

TEST(Slicer, TooSmallLeavesNoChunkFolder) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("pic.tif"), 3000, 800, 3, 10, 50, 0.001, 0.001, 4326);
    bool cut = false;
    SliceHooks hooks;
    hooks.cutter = [&](int, const CutJob&, const CutHooks&) {
        cut = true;
        return CutResult{};
    };
    SliceResult r = Command3_Click(sliceJob(d.file("pic.tif"), 3000, 800, "JPEG", " 3"), hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "This image is too small to be sliced, the image has to be at least (1024x1024 pixels)");
    EXPECT_EQ(r.projname, "MyProject");
    EXPECT_FALSE(cut);
    // The letter after the project name goes with the chunk size (B for 2048 and C for 1024 in the
    // tests below), so each possible folder is looked for.
    for (const char* l : {"A", "B", "C"}) EXPECT_FALSE(orvtest::fileExists(d.file(std::string("MyProject") + l)));
}

TEST(Slicer, ChunksCoverTheSourceAndOnlyThemAreHandedOn) {
    orvtest::TempDir d;
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 5000, 3000, 1, 10, 50, 0.001, 0.001, 4326);
    SliceHooks hooks;
    CutJob seen;
    int seenSize = 0;
    std::vector<std::vector<int>> chunkSums;
    std::vector<std::string> statuses;
    hooks.cut.status = [&](const std::string& s) { statuses.push_back(s); };
    hooks.cutter = [&](int size, const CutJob& job, const CutHooks&) {
        seen = job;
        seenSize = size;
        // The checksums are taken at the moment of the hand-over, when the chunks must already be
        // complete. The folder is read from root2048 because 5000 x 3000 gives chunks of 2048.
        for (const auto& n : job.images) chunkSums.push_back(tilecheck::fileChecksums(joinPath(job.paths.root2048, n)));
        CutResult r;
        r.ok = true;
        r.out = job.out;
        r.statlab = "KML files were written successfully...";
        return r;
    };
    SliceJob job = sliceJob(src, 5000, 3000, "JPEG", " 1");
    job.projname = "";
    DatasetInfo described;
    SliceResult r = Command3_Click(job, hooks, &described);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.chunksize, 2048);
    EXPECT_EQ(r.tilesdirr, d.file("MyProjectB"));
    EXPECT_FALSE(orvtest::fileExists(d.file("MyProjectA")));
    EXPECT_FALSE(orvtest::fileExists(d.file("MyProjectC")));
    // One band not cut to PNG: GTiff chunks and GTiff tiles.
    EXPECT_EQ(r.out.format, "GTiff");
    EXPECT_EQ(r.out.ext, "tif");

    const std::vector<std::string> names = {"pic1-1.tif", "pic2-1.tif", "pic3-1.tif",
                                            "pic1-2.tif", "pic2-2.tif", "pic3-2.tif"};
    // The last column starts at 5000 - 2048 = 2952 and the second row at 3000 - 2048 = 952. The
    // order is row by row, as in names, and the loops below rely on the same index in all three
    // lists.
    const int xs[] = {0, 2048, 2952, 0, 2048, 2952}, ys[] = {0, 0, 0, 952, 952, 952};
    EXPECT_EQ(seenSize, 2048);
    EXPECT_FALSE(seen.singlemode);
    EXPECT_TRUE(seen.deleteImages);
    EXPECT_EQ(seen.paths.root2048, d.file("MyProjectB"));
    EXPECT_EQ(seen.images, names);
    EXPECT_EQ(seen.out.bands, " 1");
    // The description passed back is that of a chunk, not of the 5000 x 3000 source.
    EXPECT_EQ(described.xsize, "2048");
    EXPECT_EQ(described.pyr2048, 1);
    // Each chunk's status as its cut starts, in order.
    std::vector<std::string> chunkStatuses;
    // Other status texts may come in between, so only those with the chunk prefix are kept before
    // the order is compared.
    for (const std::string& s : statuses)
        if (s.rfind("Transforming image ", 0) == 0) chunkStatuses.push_back(s);
    EXPECT_EQ(chunkStatuses, (std::vector<std::string>{"Transforming image 1 of 6... ", "Transforming image 2 of 6... ",
                                                       "Transforming image 3 of 6... ", "Transforming image 4 of 6... ",
                                                       "Transforming image 5 of 6... ", "Transforming image 6 of 6... "}));

    GDALDatasetH ds = GDALOpen(src.c_str(), GA_ReadOnly);
    ASSERT_EQ(chunkSums.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r.chunks[i].x, xs[i]);
        EXPECT_EQ(r.chunks[i].y, ys[i]);
        // Equal checksums show that chunk i holds the pixels of the 2048 x 2048 source window at
        // its offset, with no resampling or shift.
        EXPECT_EQ(chunkSums[i], tilecheck::windowChecksums(ds, xs[i], ys[i], 2048, 2048, 1)) << names[i];
    }
    GDALClose(ds);

    // A second run cuts into the chunk folder the first one made, in place
    // of the first run's chunks; a file that is none of the raster's stays.
    orvtest::writeFile(d.file("MyProjectB/left over.txt"), "not a file of this raster");
    // It looks like a tile of this raster, but the grid has only 3 columns and 2 rows, so no chunk
    // 9-9 exists and the clean-up must not take the file by its pattern alone.
    orvtest::writeFile(d.file("MyProjectB/pic9-9_1.tif"), "named after a chunk the raster does not have");
    // Emptied so that the count below is that of the second run alone: six chunks again, not
    // twelve.
    chunkSums.clear();
    SliceResult again = Command3_Click(job, hooks);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.tilesdirr, d.file("MyProjectB"));
    EXPECT_EQ(chunkSums.size(), names.size());
    EXPECT_TRUE(orvtest::fileExists(d.file("MyProjectB/left over.txt")));
    EXPECT_TRUE(orvtest::fileExists(d.file("MyProjectB/pic9-9_1.tif")));

    // A folder of that name which this program did not make is refused and
    // left as it was.
    std::filesystem::remove_all(d.file("MyProjectB"));
    ::mkdir(d.file("MyProjectB").c_str(), 0755);
    // The folder is made by hand and so carries no mark file, which is what sets it apart from the
    // folder just removed.
    orvtest::writeFile(d.file("MyProjectB/mine.txt"), "the user's own file");
    SliceResult refused = Command3_Click(job, hooks);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("not made by this program"), std::string::npos) << refused.message;
    EXPECT_EQ(orvtest::readFile(d.file("MyProjectB/mine.txt")), "the user's own file");
}

namespace {
// A real slice of path (PNG tiles, the default project name) with the real
// cutter and writer; the root document named after the raster beside it.
SliceResult realSlice(const std::string& dir, const std::string& path, int w, int h) {
    const ProjDirParts parts = GetProjDir(path);
    // No quality is set here, and expectWhole checks the documents as LOW, so these runs also pin
    // down the default.
    SuperOverlayInput settings;
    settings.projdir = dir;
    settings.imagename = parts.imagename;
    SliceHooks hooks;
    hooks.cut.writer = superOverlayWriter(settings);
    return Command3_Click(sliceJob(path, w, h, "PNG", " 3"), hooks);
}

// The names of the files that differ between two snapshots of a folder.
std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
    // Names found in both were compared above; this loop adds only the new ones, so no file is
    // listed twice.
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

// Every link of the root document resolves, every tile where its box says.
void expectWhole(const std::string& root) {
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 1024;
    o.quality = "LOW";
    o.requireGeoreference = true;
    const orvtest::KmlCheckReport rep = orvtest::checkSuperOverlay(root, o);
    EXPECT_TRUE(rep.ok()) << root << ": " << rep.summary();
    // A 2048 x 1024 raster gives two chunks of 1024, and each pyramid has 1 + 4 + 16 = 21 nodes.
    EXPECT_EQ(rep.nodeDocuments, 2 * 21) << root;
}
} // namespace

// Two rasters of one folder share the chunk folder: each run replaces only
// its own raster's files, and a second run of a raster gives the files of
// the first. A folder marked by the one-line mark of earlier versions holds
// one raster's chunks, which stay as well.
TEST(Slicer, RastersOfOneFolderShareTheChunkFolder) {
    for (const bool oldMark : {false, true}) {
        SCOPED_TRACE(oldMark ? "one-line mark of an earlier version" : "mark listing the rasters");
        orvtest::TempDir d;
        orvtest::makeGeoTiff(d.file("a.tif"), 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326);
        orvtest::makeGeoTiff(d.file("b.tif"), 2048, 1024, 3, 20, 40, 0.001, 0.001, 4326);
        const std::string chunks = d.file("MyProjectC");
        const std::string mark = joinPath(chunks, kChunkFolderMark);
        ASSERT_TRUE(realSlice(d.path(), d.file("a.tif"), 2048, 1024).ok);
        // Written after the first run, so that the run of b finds a folder with tiles of a but a
        // mark that names a in the single-line form.
        if (oldMark) orvtest::writeFile(mark, "chunk folder of " + d.file("a.tif") + "\n");
        orvtest::writeFile(joinPath(chunks, "notes.txt"), "the user's notes");

        const SliceResult b = realSlice(d.path(), d.file("b.tif"), 2048, 1024);
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(b.tilesdirr, chunks);
        expectWhole(d.file("a.kml"));
        expectWhole(d.file("b.kml"));

        // Taken once both rasters are in place: the repeated run of a must then reproduce its own
        // files and leave those of b untouched, byte for byte.
        auto before = orvtest::folderContents(d.path());
        ASSERT_TRUE(realSlice(d.path(), d.file("a.tif"), 2048, 1024).ok);
        expectWhole(d.file("a.kml"));
        expectWhole(d.file("b.kml"));
        auto after = orvtest::folderContents(d.path());
        if (oldMark) { // now the mark lists both rasters
            const std::string rel = "MyProjectC/" + std::string(kChunkFolderMark);
            EXPECT_NE(after[rel].find(d.file("b.tif")), std::string::npos) << after[rel];
            // The mark is left out of the comparison in this round only. In the other round it
            // stays in, so a repeated run must not change the list of rasters either.
            after.erase(rel);
            before.erase(rel);
        }
        EXPECT_EQ(differences(before, after), std::vector<std::string>{});
        EXPECT_EQ(orvtest::readFile(joinPath(chunks, "notes.txt")), "the user's notes");
    }
}

// Chunks of two rasters with one name ("a" cut into eleven columns and
// "a1" both have a chunk "a11-1") would overwrite each other's tiles: the
// second run is refused before it writes anything.
TEST(Slicer, ChunkOfAnotherRastersNameIsRefused) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("a1.tif"), 1024, 1024, 1, 10, 50, 0.001, 0.001, 4326);
    // Ten columns cover 10240 pixels, and the one pixel more forces an eleventh, whose first chunk
    // is "a" + "11-1". The only chunk of a1.tif is "a1" + "1-1", which spells the same name.
    orvtest::makeGeoTiff(d.file("a.tif"), 10241, 1024, 1, 10, 50, 0.001, 0.001, 4326);
    SliceHooks hooks;
    int cuts = 0;
    // Writes no documents and deletes nothing, so the chunk of the first run is still in the
    // folder when the second run starts.
    hooks.cutter = [&](int, const CutJob&, const CutHooks&) {
        ++cuts;
        CutResult r;
        r.ok = true;
        return r;
    };
    ASSERT_TRUE(Command3_Click(sliceJob(d.file("a1.tif"), 1024, 1024, "GTiff", " 1"), hooks).ok);
    const auto before = orvtest::folderContents(d.path());
    const SliceResult r = Command3_Click(sliceJob(d.file("a.tif"), 10241, 1024, "GTiff", " 1"), hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(d.file("a1.tif")), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("a11-1"), std::string::npos) << r.message;
    // Only the first run reached the cutter; the clash was found before any chunk was handed on.
    EXPECT_EQ(cuts, 1);
    EXPECT_EQ(differences(before, orvtest::folderContents(d.path())), std::vector<std::string>{});
}

TEST(Slicer, RefusalsBeforeSlicing) {
    orvtest::TempDir d;
    orvtest::makeGeoTiff(d.file("two.tif"), 1500, 1100, 2, 10, 50, 0.001, 0.001, 4326);
    SliceHooks hooks;
    // The result is a default one, as none of these runs should get as far as the cutter.
    hooks.cutter = [](int, const CutJob&, const CutHooks&) { return CutResult{}; };
    for (const char* format : {"JPEG", "GTiff"}) {
        SliceResult r = Command3_Click(sliceJob(d.file("two.tif"), 1500, 1100, format, " 2"), hooks);
        EXPECT_FALSE(r.ok) << format;
        EXPECT_NE(r.message.find("2 bands"), std::string::npos) << r.message;
        EXPECT_FALSE(orvtest::fileExists(d.file("MyProjectC"))) << format;
    }
    // A source the tool cannot read: the chunk folder is removed again.
    SliceResult r = Command3_Click(sliceJob(d.file("gone.tif"), 1500, 1100, "PNG", " 3"), hooks);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("gdal_translate"), std::string::npos) << r.message;
    EXPECT_FALSE(orvtest::fileExists(d.file("MyProjectC")));
}

TEST(Slicer, RealRunCutsEveryChunkIntoItsPyramid) {
    orvtest::TempDir d;
    const std::string src = d.file("pic.tif");
    orvtest::makeGeoTiff(src, 1500, 1100, 3, 0, 50, 0.001, 0.001, 4326);  // west edge on the prime meridian
    std::vector<PyramidWriteRequest> writes;
    SuperOverlayInput settings;
    settings.projdir = d.path();
    settings.imagename = "pic";
    const PyramidWriter real = superOverlayWriter(settings);
    SliceHooks hooks;
    std::string folder;
    int tilesChecked = 0;
    hooks.cut.writer = [&](const PyramidWriteRequest& w) {
        writes.push_back(w);
        // The chunks are still there for the writer: check each pyramid.
        for (const auto& n : w.images) {
            const std::string base = n.substr(0, n.rfind('.'));
            // Each pyramid is compared with its own chunk, so no window offset is passed. All
            // levels of a 1024 pyramid lie in one folder, hence a lambda that ignores the level.
            tilesChecked += tilecheck::expectPyramidMatches(joinPath(w.root, n), 1024, base, w.tileExt,
                                                            [&](int) { return w.paths.sub1dir; }, 3);
        }
        // Then the real writer, which deletes the chunks.
        return real(w);
    };
    SliceJob job = sliceJob(src, 1500, 1100, "PNG", " 3");
    job.projname = "Tiles";
    SliceResult r = Command3_Click(job, hooks);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.tilesdirr, d.file("TilesC"));
    EXPECT_EQ(r.statlab, "KML files was written successfully...");
    // The writer is called once for all chunks together, not once per chunk, so that one root
    // document can link to them all.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].size, 1024);
    EXPECT_EQ(writes[0].root, d.file("TilesC"));
    EXPECT_EQ(writes[0].images, (std::vector<std::string>{"pic1-1.png", "pic2-1.png", "pic1-2.png", "pic2-2.png"}));
    EXPECT_TRUE(writes[0].deleteImages);
    EXPECT_EQ(tilesChecked, 4 * 21);
    orvtest::KmlCheckOptions o;
    o.pyramidSize = 1024;
    o.quality = "LOW";
    o.requireGeoreference = true;
    const orvtest::KmlCheckReport rep = orvtest::checkSuperOverlay(d.file("pic.kml"), o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.nodeDocuments, 4 * 21);
    // Deleting the chunks must spare the tiles, whose names begin with the chunk's name.
    EXPECT_TRUE(orvtest::fileExists(d.file("TilesC/Tgroup1/Sgroup1/pic2-2_3_1.png")));
    for (const auto& n : writes[0].images) EXPECT_FALSE(orvtest::fileExists(d.file("TilesC/" + n))) << n;
    EXPECT_TRUE(orvtest::fileExists(src));
    // The overlap again comes from the last chunk being moved back: 1500 - 1024 = 476 for the
    // second column and 1100 - 1024 = 76 for the second row, which starts at index 2.
    EXPECT_EQ(r.chunks[1].x, 476);
    EXPECT_EQ(r.chunks[2].y, 76);
}
