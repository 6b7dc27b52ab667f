// The raster road end to end at the logic level: a generated GeoTIFF opened
// as the main window opens it, sent by the route Transform takes to the real
// cutters (the real gdal_translate), written by the real super-overlay
// writers and checked whole by the structural checker. Each pyramid is cut
// once and written twice, at HIGH and then at LOW over the same tiles.
#include "catalogue/catalogue.h"
#include "common/paths.h"
#include "intake/rasteropen.h"
#include "kmlcheck.h"
#include "testutil.h"
#include "tilecheck.h"
#include "tiles/rasterroute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

using namespace orv;
namespace fs = std::filesystem;

namespace {

DatasetInfo openLoaded(const std::string& path) {
    const Catalogue cat(ORV_TEST_CATALOGUE);
    DatasetInfo info;
    const RasterOpenResult r = openRaster(path, info, &cat);
    EXPECT_EQ(r.status, RasterOpenStatus::Loaded) << r.message;
    EXPECT_EQ(info.epsgcode, "4326");
    return info;
}

int countKml(const std::string& dir) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".kml") ++n;
    return n;
}

// The checker over a written super-overlay. Most tiles of a real run have no
// world file; GDAL reads their georeferencing from the ".aux.xml" side file
// gdal_translate leaves, and every tile must have it, so that each LatLonBox
// is compared with its tile's extent.
void expectSound(const std::string& rootDocument, int size, const std::string& quality, int nodeDocuments) {
    SCOPED_TRACE(quality);
    orvtest::KmlCheckOptions o;
    o.pyramidSize = size;
    o.quality = quality;
    o.requireGeoreference = true;
    const orvtest::KmlCheckReport rep = orvtest::checkSuperOverlay(rootDocument, o);
    EXPECT_TRUE(rep.ok()) << rep.summary();
    EXPECT_EQ(rep.documents, nodeDocuments + 1);
    EXPECT_EQ(rep.nodeDocuments, nodeDocuments);
    EXPECT_EQ(rep.overlays, nodeDocuments);
    EXPECT_EQ(rep.georeferencedTiles, nodeDocuments);
    EXPECT_TRUE(orvtest::xmllintAccepts(rootDocument));
}

struct RoadCase {
    int size;
    const char* format;
    const char* ext;
    int bands;
    double west, north, pixelX, pixelY;
    int nodeDocuments;
    const char* success;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.size << " " << c.format; }

} // namespace

class RasterRoad : public testing::TestWithParam<RoadCase> {};

// A square raster in EPSG 4326 goes to its cutter and the writer of its
// size; the documents at HIGH and at LOW pass the checker over every node.
TEST_P(RasterRoad, CutOnceWrittenAtHighAndLow) {
    const RoadCase c = GetParam();
    // A folder name that XML, URLs and the shell each read their own way.
    orvtest::TempDir d("orv road & #1 100% 'x'");
    const std::string src = d.file("area.tif");
    orvtest::makeGeoTiff(src, c.size, c.size, c.bands, c.west, c.north, c.pixelX, c.pixelY, 4326);
    const DatasetInfo info = openLoaded(src);

    SuperOverlayInput settings = superOverlayInputFrom(info);
    settings.quality = "HIGH";
    SliceHooks hooks;
    hooks.cut.writer = superOverlayWriter(settings);
    const RouteResult r =
        cutLoadedRaster(info, TileOutput{c.format, c.ext, false, ""}, "Road", hooks);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.sliced);
    EXPECT_EQ(r.size, c.size);
    EXPECT_EQ(r.statlab, c.success);
    EXPECT_EQ(orvtest::readFile(d.file("area/Tgroup1.txt")), std::string(c.ext) + "\r\n");

    const std::string root = d.file("area.kml");
    expectSound(root, c.size, "HIGH", c.nodeDocuments);

    settings.quality = "LOW";
    const SuperOverlayResult low = superOverlayWriterFor(c.size)(settings);
    ASSERT_TRUE(low.ok) << low.message;
    EXPECT_EQ(low.rootDocument, root);
    EXPECT_EQ(low.nodeDocuments, c.nodeDocuments);
    expectSound(root, c.size, "LOW", c.nodeDocuments);
    // The second run rewrote the same documents and wrote none beside them.
    EXPECT_EQ(countKml(d.path()), c.nodeDocuments + 1);
}

// Extents that are no binary fractions, pixels that are not square, both
// sides of the prime meridian and of the equator; the formats a one-band and
// a three-band raster are cut to.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RasterRoad,
    testing::Values(RoadCase{2048, "JPEG", "jpg", 3, 23.123, 38.2, 0.000293, 0.000217, 85,
                             "KML files were written successfully..."},
                    RoadCase{1024, "GTiff", "tif", 1, -3.71, 40.42, 0.00031, 0.00029, 21,
                             "KML files was written successfully..."},
                    RoadCase{4096, "JPEG", "jpg", 3, 151.1, -33.7, 0.000113, 0.000097, 341,
                             "KML files were written successfully..."}),
    [](const testing::TestParamInfo<RoadCase>& i) { return "Size" + std::to_string(i.param.size); });

// A 5000 x 3000 raster is sliced into 2048-pixel chunks at x 0, 2048, 2952
// and y 0, 952. Before the writer deletes the chunks, each chunk is checked
// against its source window (extent as GDAL reads it) and each tile of its
// pyramid against the source window its quadrant path names (pixels); then
// the real writer runs at HIGH, the chunks are put back and it runs again at
// LOW, and both runs pass the checker.
TEST(RasterRoad, SlicedRunChecksEachChunkBeforeItGoes) {
    orvtest::TempDir d("orv road");
    const std::string src = d.file("area.tif");
    const double west = -0.5, north = 0.1, px = 0.0001, py = 0.00009;
    orvtest::makeGeoTiff(src, 5000, 3000, 3, west, north, px, py, 4326);
    const DatasetInfo info = openLoaded(src);
    EXPECT_FALSE(info.pyr1024 || info.pyr2048 || info.pyr4096);

    const std::vector<std::string> names = {"area1-1.png", "area2-1.png", "area3-1.png",
                                            "area1-2.png", "area2-2.png", "area3-2.png"};
    const int xs[] = {0, 2048, 2952, 0, 2048, 2952}, ys[] = {0, 0, 0, 952, 952, 952};
    const int nodes = 6 * 85;
    const std::string root = d.file("area.kml");

    SuperOverlayInput high = superOverlayInputFrom(info), low = high;
    high.quality = "HIGH";
    low.quality = "LOW";
    const PyramidWriter writeHigh = superOverlayWriter(high), writeLow = superOverlayWriter(low);
    const std::string keep = d.file("keep");
    int writes = 0, tilesChecked = 0;

    SliceHooks hooks;
    hooks.cut.writer = [&](const PyramidWriteRequest& w) {
        ++writes;
        EXPECT_EQ(w.size, 2048);
        EXPECT_FALSE(w.singlemode);
        EXPECT_TRUE(w.deleteImages);
        EXPECT_EQ(w.images, names);
        auto folder = [&](int level) {
            return level < 2 ? w.paths.group1dir : level == 2 ? w.paths.sub1dir : w.paths.sub2dir;
        };
        fs::create_directories(keep);
        for (size_t i = 0; i < names.size() && i < w.images.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const std::string chunk = joinPath(w.root, names[i]);
            orvtest::GeoExtent e;
            EXPECT_TRUE(orvtest::georeferencedExtent(chunk, e));
            EXPECT_NEAR(e.west, west + xs[i] * px, 1e-9);
            EXPECT_NEAR(e.north, north - ys[i] * py, 1e-9);
            EXPECT_NEAR(e.east, west + (xs[i] + 2048) * px, 1e-9);
            EXPECT_NEAR(e.south, north - (ys[i] + 2048) * py, 1e-9);
            const std::string base = tileBaseName(names[i]);
            tilesChecked += tilecheck::expectPyramidMatches(src, 2048, base, "png", folder, 3, xs[i], ys[i]);
            // The chunks and their side files, to be put back for the second run.
            for (const std::string& f : {names[i], base + ".wld", names[i] + ".aux.xml"})
                if (orvtest::fileExists(joinPath(w.root, f))) fs::copy_file(joinPath(w.root, f), joinPath(keep, f));
        }
        const WriteOutcome h = writeHigh(w);
        EXPECT_TRUE(h.ok) << h.message;
        expectSound(root, 2048, "HIGH", nodes);
        for (const std::string& n : names) EXPECT_FALSE(orvtest::fileExists(joinPath(w.root, n))) << n;
        for (auto& e : fs::directory_iterator(keep)) fs::copy_file(e.path(), joinPath(w.root, e.path().filename().string()),
                                                                fs::copy_options::overwrite_existing);
        return writeLow(w);
    };
    const RouteResult r = cutLoadedRaster(info, TileOutput{"PNG", "png", false, ""}, "Road", hooks);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.sliced);
    EXPECT_EQ(r.statlab, "KML files were written successfully...");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(tilesChecked, nodes);
    EXPECT_EQ(r.slice.chunksize, 2048);
    ASSERT_EQ(r.slice.chunks.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r.slice.chunks[i].name, names[i]);
        EXPECT_EQ(r.slice.chunks[i].x, xs[i]);
        EXPECT_EQ(r.slice.chunks[i].y, ys[i]);
    }

    expectSound(root, 2048, "LOW", nodes);
    // The second run deleted the chunks again; the source and the pyramid stay.
    const std::string R = r.slice.tilesdirr;
    EXPECT_EQ(R, d.file("RoadB"));
    for (const std::string& n : names)
        for (const std::string& f : {n, tileBaseName(n) + ".wld", n + ".aux.xml"})
            EXPECT_FALSE(orvtest::fileExists(joinPath(R, f))) << f;
    EXPECT_TRUE(orvtest::fileExists(src));
    EXPECT_TRUE(orvtest::fileExists(joinPath(R, "Tgroup1/Sgroup2/area3-2_3_3_3.png")));
    EXPECT_EQ(countKml(d.path()), nodes + 1);
}
