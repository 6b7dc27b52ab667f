/*
 * Checks the catalogue file made for the tests against the tools it describes: PROJ's registry for
 * coordinate systems, GDAL for raster formats and gpsbabel for GPS formats. Much of what is
 * expected is worked out at run time from the installed libraries and programs, so the catalogue
 * must match that installation; a few well-known rows are pinned to literals as anchors. The
 * closing tests cover files that cannot be read and the order in which the default path is chosen.
 * That path is state of the whole process, so the last test also has to undo its own settings.
 */
#include "catalogue/catalogue.h"
#include "catalogue/formats.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "testutil.h"

#include <gdal.h>
#include <proj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

using orv::Catalogue;
using orv::ProjRow;

namespace {

// A catalogue that fails to open answers its queries with empty results and does not throw.
// Callers therefore assert ok() first; otherwise the loops over rows would run zero times and
// pass.
Catalogue built() { return Catalogue(ORV_TEST_CATALOGUE); }

// Keeps the order of the rows, so comparing two code lists compares their order as well as their
// content.
std::vector<int> codes(const std::vector<ProjRow>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.epsg);
    return out;
}

} // namespace

TEST(Catalogue, ProjHoldsTheRegistrySystemsInEpsgOrder) {
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();
    auto rows = cat.projByEpsg();
    // The lower bound keeps the per-row loop below from passing on a nearly empty table.
    ASSERT_GT(rows.size(), 5000u);
    ASSERT_LE(rows.size(), 32767u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const ProjRow& a, const ProjRow& b) { return a.epsg < b.epsg; }));
    // is_sorted accepts equal neighbours, so duplicates need their own check. In a sorted list
    // equal codes stand side by side, which is why looking at adjacent pairs is enough.
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end(), [](const ProjRow& a, const ProjRow& b) { return a.epsg == b.epsg; }),
              rows.end());
    EXPECT_EQ(codes(cat.projStored()), codes(rows));

    // Every row is a projected or geographic 2D system that PROJ's registry
    // holds and does not mark deprecated; geographic rows carry their own
    // name as PROJCS and no method.
    PJ_CONTEXT* ctx = proj_context_create();
    // The expected codes are read from PROJ itself and kept by type, so that a row's type can be
    // looked up from its code alone.
    std::set<int> projected, geographic;
    for (auto [type, set] : {std::pair{PJ_TYPE_PROJECTED_CRS, &projected}, std::pair{PJ_TYPE_GEOGRAPHIC_2D_CRS, &geographic}}) {
        // The final 0 leaves deprecated codes out. A deprecated system in the catalogue is then in
        // neither set and fails below.
        PROJ_STRING_LIST list = proj_get_codes_from_database(ctx, "EPSG", type, 0);
        // The list ends with a null pointer and is itself null on failure, hence the two
        // conditions.
        for (auto p = list; p && *p; ++p) set->insert(std::atoi(*p));
        proj_string_list_destroy(list);
    }
    proj_context_destroy(ctx);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.epsg);
        EXPECT_FALSE(r.projcs.empty());
        EXPECT_FALSE(r.geogcs.empty());
        EXPECT_EQ(r.projcs1, "");  // no second names are kept
        if (geographic.count(r.epsg)) {
            EXPECT_EQ(r.projcs, r.geogcs);
            EXPECT_EQ(r.projection, "");
        } else {
            // Reached by every code that is not geographic, so a code unknown to both sets fails
            // here.
            EXPECT_TRUE(projected.count(r.epsg));
            EXPECT_FALSE(r.projection.empty());
            // Method names are stored with underscores, as in Transverse_Mercator; the group
            // filter relies on this when it maps its blank-separated labels to methods.
            EXPECT_EQ(r.projection.find(' '), std::string::npos);
        }
    }
    // Nearly all of the registry makes it in; only systems without a PROJ.4
    // form are left out.
    EXPECT_GT(rows.size() * 100, (projected.size() + geographic.size()) * 95);

    // An empty projection stands for a geographic system, whose projcs then equals its geogcs, as
    // in the 4326 entry.
    struct Named { int epsg; const char* projcs; const char* geogcs; const char* datum; const char* projection; };
    for (const Named& n : {Named{4326, "WGS 84", "WGS 84", "WGS_1984", ""},
                           Named{32633, "WGS 84 / UTM zone 33N", "WGS 84", "WGS_1984", "Transverse_Mercator"},
                           Named{3857, "WGS 84 / Pseudo-Mercator", "WGS 84", "WGS_1984", "Mercator_1SP"},
                           Named{2100, "GGRS87 / Greek Grid", "GGRS87", "Greek_Geodetic_Reference_System_1987",
                                 "Transverse_Mercator"}}) {
        auto r = cat.projSeek(n.epsg);
        ASSERT_TRUE(r) << n.epsg;
        EXPECT_EQ(r->projcs, n.projcs);
        EXPECT_EQ(r->geogcs, n.geogcs);
        EXPECT_EQ(r->datum, n.datum);
        EXPECT_EQ(r->projection, n.projection);
    }
    EXPECT_FALSE(cat.projSeek(4979));  // geographic 3D
    EXPECT_FALSE(cat.projSeek(0));
}

TEST(Catalogue, EveryTransIsAcceptedByProj) {
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();
    auto rows = cat.projByEpsg();
    PJ_CONTEXT* ctx = proj_context_create();
    // PROJ's own messages are silenced because a refused definition is reported below with its
    // code and text.
    proj_log_level(ctx, PJ_LOG_NONE);
    int refused = 0;
    for (const auto& r : rows) {
        auto trans = cat.epsgTrans(r.epsg);
        ASSERT_TRUE(trans) << "EPSG row missing for " << r.epsg;
        // Without +type=crs PROJ reads such a string as a coordinate operation, and the type
        // checks below would not see a coordinate system.
        std::string def = *trans + " +type=crs";
        PJ* pj = proj_create(ctx, def.c_str());
        if (!pj) {
            ADD_FAILURE() << r.epsg << ": " << *trans;
            // The eleventh refusal ends the loop, so a fault common to all rows does not print
            // thousands of failures.
            if (++refused > 10) break;
            continue;
        }
        // A definition with +towgs84 comes back as a bound system wrapped around the real one, so
        // both branches accept that type beside their own.
        PJ_TYPE t = proj_get_type(pj);
        if (r.projection.empty())
            EXPECT_TRUE(t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_BOUND_CRS) << r.epsg;
        else
            EXPECT_TRUE(t == PJ_TYPE_PROJECTED_CRS || t == PJ_TYPE_BOUND_CRS) << r.epsg;
        proj_destroy(pj);
    }
    proj_context_destroy(ctx);
    EXPECT_EQ(*cat.epsgTrans(4326), "+proj=longlat +datum=WGS84 +no_defs");
    EXPECT_NE(cat.epsgTrans(32633)->find("+proj=utm +zone=33"), std::string::npos);
    EXPECT_FALSE(cat.epsgTrans(1));
}

TEST(Catalogue, DatumShiftsFollowProjsPreferredHelmertStep) {
    // A system whose own definition lacks a datum shift carries the shift of
    // the operation PROJ prefers to WGS 84: a point goes where cs2cs puts it
    // with the authority codes, not some hundred metres away.
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();
    struct Case {
        int epsg;
        double x, y;
        const char* towgs84;  // the parameters, rotations position-vector
    } cases[] = {
        // OSGB36 to WGS 84 (6), a position-vector step.
        {27700, 530000, 180000, "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489"},
        // AGD66 to WGS 84 (18), a coordinate-frame step: rotations turn sign.
        {20255, 700000, 5500000, "+towgs84=-117.808,-51.536,137.784,0.303,0.446,0.234,-0.29"},
        // TM75 to WGS 84 (2) on an ellipsoid given by its axes.
        {29903, 300000, 250000, "+towgs84=482.5,-130.6,564.6,-1.042,-0.214,-0.631,8.15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epsg);
        auto trans = cat.epsgTrans(c.epsg);
        ASSERT_TRUE(trans);
        // Only the shift is searched for, so the projection parameters around it may be written in
        // any form.
        EXPECT_NE(trans->find(c.towgs84), std::string::npos) << *trans;
        orvtest::TempDir tmp("shift");
        // One line in the order x y, for instance 530000 180000. These three systems have easting
        // as their first axis, which is the order cs2cs expects when it is given authority codes.
        orvtest::writeFile(tmp.file("in.txt"), orv::fmtG15(c.x) + " " + orv::fmtG15(c.y) + "\n");
        std::string out;
        ASSERT_EQ(orvtest::runProgram({"cs2cs", "-f", "%.10f", "EPSG:" + std::to_string(c.epsg), "EPSG:4326",
                                       tmp.file("in.txt")}, &out), 0);
        double lat = 0, lon = 0;
        std::istringstream in(out);
        ASSERT_TRUE(in >> lat >> lon) << out;  // EPSG:4326 is latitude first
        // The stored definition goes through the program's own transform, while cs2cs worked from
        // the codes alone. Here x is the longitude and y the latitude, the reverse of the order
        // read from cs2cs.
        orv::PointResult p = orv::transformPoint(*trans, orv::kWgs84Definition, c.x, c.y);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_NEAR(p.x, lon, 2e-5);  // about 1.5 m
        // A degree of latitude is about 111 km, so 2e-5 allows roughly 2.2 m, far below the error
        // a missing datum shift would cause.
        EXPECT_NEAR(p.y, lat, 2e-5);
    }
    // Definitions that carry their datum stay as GDAL writes them; a null
    // shift (ETRS89) adds nothing.
    EXPECT_EQ(*cat.epsgTrans(4326), "+proj=longlat +datum=WGS84 +no_defs");
    // Compared whole: a shift appended beside +datum would make the text differ.
    EXPECT_EQ(*cat.epsgTrans(32633), "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs");
    EXPECT_EQ(cat.epsgTrans(3035)->find("+towgs84"), std::string::npos);
}

TEST(Catalogue, PickerListsAndFilters) {
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();

    auto geogcs = cat.distinctGeogcs();
    std::set<std::string> seen;
    for (const auto& g : geogcs) {
        EXPECT_FALSE(g.empty());
        // Names are compared in lower case because the datum filter ignores case: two spellings of
        // one name would be two entries selecting the same rows.
        EXPECT_TRUE(seen.insert(orv::toLower(g)).second) << g;
    }
    auto tm = cat.transverseMercatorGeogcs();
    EXPECT_NE(std::find(tm.begin(), tm.end(), "WGS 84"), tm.end());
    // Strictly fewer, since some geographic systems in the list have no Transverse Mercator system
    // built on them.
    EXPECT_LT(tm.size(), geogcs.size());

    // The label has a blank where the stored method has an underscore, so this also checks the
    // mapping from one to the other.
    auto utm = cat.groupRows("Transverse Mercator", "WGS 84");
    ASSERT_FALSE(utm.empty());
    for (const auto& r : utm) {
        EXPECT_EQ(r.projection, "Transverse_Mercator");
        EXPECT_EQ(r.geogcs, "WGS 84");
    }
    auto utmCodes = codes(utm);
    EXPECT_NE(std::find(utmCodes.begin(), utmCodes.end(), 32633), utmCodes.end());
    EXPECT_EQ(codes(cat.groupRows("Transverse Mercator", "wgs 84")), utmCodes);  // case ignored as Jet does

    // This entry names one system and not a method, so it gives a single row.
    EXPECT_EQ(codes(cat.groupRows("Geodetic Lat/Lon - WGS 84", "")), std::vector<int>{4326});
    // The second argument is no existing datum, yet every row comes back in EPSG order: this entry
    // ignores the datum text.
    EXPECT_EQ(codes(cat.groupRows("Select All", "anything")), codes(cat.projByEpsg()));

    // Every method group lists exactly the rows of its method.
    for (const auto& group : orv::ProjectionGroups()) {
        // The first two entries are not methods, and Transverse Mercator was checked above
        // together with a datum.
        if (group == "Select All" || group == "Geodetic Lat/Lon - WGS 84" || group == "Transverse Mercator") continue;
        std::string method = group;
        std::replace(method.begin(), method.end(), ' ', '_');
        // A group without rows passes this loop unnoticed, which is why two groups are required to
        // be non-empty below. Both sides are lowered because only the letters matter here, not
        // their case.
        for (const auto& r : cat.groupRows(group, "")) EXPECT_EQ(orv::toLower(r.projection), orv::toLower(method)) << group;
    }
    EXPECT_FALSE(cat.groupRows("Lambert Conformal Conic 2SP", "").empty());
    EXPECT_FALSE(cat.groupRows("Polar Stereographic", "").empty());

    // Typed texts are values, never SQL.
    EXPECT_TRUE(cat.groupRows("No such method", "").empty());
    // Pasted into a query, this text would close the quote and make the condition true for all
    // rows. Taken as a value it equals no datum name, so nothing is found.
    EXPECT_TRUE(cat.groupRows("Transverse Mercator", "O'Brien' OR '1'='1").empty());
    // The odd texts must not have left the catalogue in an error state either.
    EXPECT_TRUE(cat.ok());
}

TEST(Catalogue, RasterRowsFollowTheListAndTheInstalledGdal) {
    // Read/Write means the real gdal_translate writes the format; a format
    // GDAL lacks keeps its row with every flag off.
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();
    // Drivers can be looked up by name only after they are registered.
    GDALAllRegister();
    orvtest::TempDir dir("rw");
    const std::string src = dir.file("src.tif");
    // 121 pixels of 1/121 degree make a small image of one degree on each side.
    orvtest::makeGeoTiff(src, 121, 121, 1, 22.0, 41.0, 1.0 / 121, 1.0 / 121, 4326);
    auto rows = cat.rasterRows();
    const auto& list = orv::RasterFormatFilter();
    ASSERT_EQ(rows.size(), list.size());
    int writable = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.driver + " " + r.description);
        // Keys count from 1 in list order, so key 13 is list[12]. Inserting a format in the middle
        // of the list moves all later keys.
        EXPECT_EQ(r.key, static_cast<int>(i) + 1);
        EXPECT_EQ(r.description, list[i].name);
        EXPECT_EQ(r.ext, list[i].ext);
        EXPECT_TRUE(r.terrian == "0" || r.terrian == "1");
        GDALDriverH drv = GDALGetDriverByName(r.driver.c_str());
        if (!drv) {
            EXPECT_EQ(r.rw, "");
            EXPECT_EQ(r.warp, "0");
            EXPECT_EQ(r.int16, "0");
            continue;
        }
        // Create builds a file from nothing, CreateCopy only from an existing dataset.
        // gdal_translate can use either, so a driver with neither can only be read.
        bool create = GDALGetMetadataItem(drv, GDAL_DCAP_CREATE, nullptr) != nullptr;
        bool copy = GDALGetMetadataItem(drv, GDAL_DCAP_CREATECOPY, nullptr) != nullptr;
        if (!create && !copy) {
            EXPECT_EQ(r.rw, "Read");
            continue;
        }
        const std::string out = dir.file("out_" + r.driver + "." + r.ext);
        int rc = orvtest::runProgram({"gdal_translate", "-q", "-ot", orv::simplestRasterType(drv), "-of", r.driver, src, out});
        // The exit code decides, not the driver's claim: a driver that declares creation but fails
        // on this image must be listed as Read.
        EXPECT_EQ(r.rw, rc == 0 ? "Read/Write" : "Read");
        if (r.rw != "Read/Write") continue;
        ++writable;
        // A zero exit code is not enough; the written file must also open again.
        GDALDatasetH ds = GDALOpen(out.c_str(), GA_ReadOnly);
        EXPECT_NE(ds, nullptr);
        if (ds) GDALClose(ds);
        // Warping needs a target that can be filled piece by piece, so a CreateCopy-only driver is
        // Read/Write and still has warp 0.
        EXPECT_EQ(r.warp, create ? "1" : "0");
        EXPECT_EQ(r.int16, orv::rasterCreationTypes(drv).count("Int16") ? "1" : "0");
    }
    // Guards against an installation where nearly every driver is absent and the loop above checks
    // next to nothing.
    EXPECT_GE(writable, 20);
    // A pinned key, so that a change of order in the list shows here even though rows and list
    // still agree with each other.
    auto tif = cat.rasterSeek(13);
    ASSERT_TRUE(tif);
    EXPECT_EQ(tif->driver, "GTiff");
    EXPECT_EQ(tif->rw, "Read/Write");
    EXPECT_EQ(cat.rasterSeek(1)->terrian, "1");
    // Keys have no gaps, so the first one past the end must find nothing.
    EXPECT_FALSE(cat.rasterSeek(39));
}

TEST(Catalogue, GpsRowsFollowTheListAndTheInstalledGpsbabel) {
    Catalogue cat = built();
    ASSERT_TRUE(cat.ok()) << cat.error();
    auto rows = cat.gpxRows();
    const auto& list = orv::GpsFormatFilter();
    ASSERT_EQ(rows.size(), list.size());
    std::string listing;
    // Asks the installed gpsbabel for its format listing, which is parsed into a map from command
    // to capability letters.
    ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-^3"}, &listing), 0);
    auto caps = orv::gpsbabelFileFormats(listing);
    ASSERT_GT(caps.size(), 50u);

    orvtest::TempDir dir("gpx");
    const std::string gpx = dir.file("in.gpx");
    orvtest::writeFile(gpx,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"40.5\" lon=\"22.25\"><ele>10</ele><name>POINT1</name></wpt>\n"
        "<wpt lat=\"40.75\" lon=\"22.5\"><ele>12</ele><name>POINT2</name></wpt>\n"
        "</gpx>\n");
    int known = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(std::to_string(r.id) + " " + r.command);
        EXPECT_EQ(r.id, static_cast<int>(i) + 1);
        EXPECT_EQ(r.fileFormat, list[i].name);
        EXPECT_EQ(r.extension, list[i].ext);
        auto it = caps.find(r.command);
        // Six letters in pairs of read and write, for waypoints, tracks and routes. "rw----" gives
        // wwrite and readable Yes, twrite and rwrite No. A command gpsbabel lacks gets six dashes,
        // so every flag must be No.
        std::string f = it == caps.end() ? "------" : it->second;
        if (it != caps.end()) ++known;
        auto yes = [](bool b) { return std::string(b ? "Yes" : "No"); };
        EXPECT_EQ(r.wwrite, yes(f[1] == 'w'));
        EXPECT_EQ(r.twrite, yes(f[3] == 'w'));
        EXPECT_EQ(r.rwrite, yes(f[5] == 'w'));
        EXPECT_EQ(r.readable, yes(f[0] == 'r' || f[2] == 'r' || f[4] == 'r'));

        // The real tool writes waypoints in every format said to take them,
        // and reads them back where the format is said to be readable.
        if (r.wwrite == "Yes") {
            // The row id in the name keeps the outputs apart where two rows share an extension.
            std::string out = dir.file("out" + std::to_string(r.id) + "." + r.extension);
            EXPECT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-i", "gpx", "-f", gpx, "-o", r.command, "-F", out}), 0);
            // The tool may report success without writing anything, so the content is checked too.
            EXPECT_FALSE(orvtest::readFile(out).empty());
            if (r.readable == "Yes") {
                std::string back = out + ".gpx";
                EXPECT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-i", r.command, "-f", out, "-o", "gpx", "-F", back}), 0);
                EXPECT_NE(orvtest::readFile(back).find("<wpt"), std::string::npos);
            }
        }
    }
    // Rows with unknown commands pass the loop with every flag at No; this makes sure that most
    // rows were compared with real capabilities.
    EXPECT_GE(known, 45);
    auto gpxRow = cat.gpxSeek(41);
    ASSERT_TRUE(gpxRow);
    EXPECT_EQ(gpxRow->command, "gpx");
    EXPECT_EQ(gpxRow->readable, "Yes");
    EXPECT_EQ(cat.gpxSeek(54)->command, "magellanx");
    EXPECT_EQ(cat.gpxSeek(55)->command, "magellan");
    EXPECT_FALSE(cat.gpxSeek(93));
}

TEST(Catalogue, MissingOrBrokenFileIsReportedByPath) {
    orvtest::TempDir dir("cat");
    // The folder is missing as well as the file, so nothing can be created there by accident.
    const std::string missing = dir.file("nowhere/data.dat");
    const std::string garbage = dir.file("garbage.dat");
    orvtest::writeFile(garbage, std::string(4096, 'x'));
    const std::string empty = dir.file("empty.dat");
    orvtest::writeFile(empty, "");
    // Three ways to fail: no file, 4096 bytes of nonsense, and a file of length zero. All must end
    // in the same state, with an error naming the path and every query empty.
    for (const std::string& path : {missing, garbage, empty}) {
        SCOPED_TRACE(path);
        Catalogue cat(path);
        EXPECT_FALSE(cat.ok());
        EXPECT_NE(cat.error().find(path), std::string::npos) << cat.error();
        EXPECT_TRUE(cat.projByEpsg().empty());
        EXPECT_TRUE(cat.projStored().empty());
        EXPECT_TRUE(cat.distinctGeogcs().empty());
        EXPECT_TRUE(cat.transverseMercatorGeogcs().empty());
        EXPECT_TRUE(cat.rasterRows().empty());
        EXPECT_TRUE(cat.gpxRows().empty());
        EXPECT_TRUE(cat.groupRows("Select All", "").empty());
        EXPECT_TRUE(cat.groupRows("Mercator 1SP", "").empty());
        EXPECT_FALSE(cat.projSeek(4326));
        EXPECT_FALSE(cat.epsgTrans(4326));
        EXPECT_FALSE(cat.rasterSeek(1));
        EXPECT_FALSE(cat.gpxSeek(1));
    }
    EXPECT_FALSE(orvtest::fileExists(missing));  // a reader never creates the file
    // Opening must not write to the file either: the empty one still has no bytes.
    EXPECT_EQ(orvtest::readFile(empty), "");
}

TEST(Catalogue, DefaultPathIsBesideTheProgram) {
    // The test program lives beside data.dat, as the programs do.
    ::unsetenv("ORV_CATALOGUE");
    // With neither a variable nor a set path, the file beside the program is used.
    EXPECT_EQ(Catalogue::defaultPath(), ORV_TEST_CATALOGUE);
    EXPECT_TRUE(Catalogue().ok());
    ::setenv("ORV_CATALOGUE", "/somewhere/else.dat", 1);
    EXPECT_EQ(Catalogue::defaultPath(), "/somewhere/else.dat");
    // The variable is still set at this point, so this shows that a path set in code wins over the
    // environment.
    Catalogue::setDefaultPath("/chosen/data.dat");
    EXPECT_EQ(Catalogue::defaultPath(), "/chosen/data.dat");
    Catalogue::setDefaultPath("");
    ::unsetenv("ORV_CATALOGUE");
    // With both settings undone the lookup is back at its starting point, which later tests in the
    // same process depend on.
    EXPECT_EQ(Catalogue::defaultPath(), ORV_TEST_CATALOGUE);
}
