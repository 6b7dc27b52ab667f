/*
 * Checks how the names and EPSG code of a coordinate system are resolved to a row of the
 * catalogue. The inputs go to MatchEpsgCode as four strings in the order projection, projected
 * name, geographic name and code. The result reports the code found, the kind of match and the row
 * itself. One test reaches the matcher through a real raster open, while the others feed it
 * hand-written names, either against the catalogue file or against a small vector of rows whose
 * order is known. The last test covers the string helpers on their own.
 */
#include "intake/epsgmatch.h"
#include "intake/rasteropen.h"
#include "testutil.h"

#include <gtest/gtest.h>

using orv::EpsgMatchInput;
using orv::EpsgMatchKind;
using orv::MatchEpsgCode;

namespace {

// Tests that need the real data check ok() first, so an unreadable catalogue shows up as its own
// error and not as a row of failed matches.
orv::Catalogue catalogue() { return orv::Catalogue(ORV_TEST_CATALOGUE); }

} // namespace

TEST(EpsgMatch, GeoTiffsComeOutWithTheirCode) {
    // The whole road: the raster open reads the names and the code through
    // GDAL and matches them against the catalogue.
    orv::Catalogue cat = catalogue();
    ASSERT_TRUE(cat.ok()) << cat.error();
    orvtest::TempDir dir("open");
    // 4326 is the one geographic system here and the rest are projected, which is why the name
    // comparison below treats it apart.
    for (int epsg : {4326, 32633, 2100, 27700, 3857}) {
        SCOPED_TRACE(epsg);
        const std::string path = dir.file("g" + std::to_string(epsg) + ".tif");
        orvtest::makeGeoTiff(path, 8, 8, 1, 0.0, 8.0, 1.0, 1.0, epsg);
        orv::DatasetInfo info;
        auto r = orv::openRaster(path, info, &cat);
        ASSERT_EQ(r.status, orv::RasterOpenStatus::Loaded) << r.message;
        EXPECT_EQ(info.epsgcode, std::to_string(epsg));
        EXPECT_EQ(r.match.kind, EpsgMatchKind::AuthorityCode);
        EXPECT_TRUE(r.match.setsPicker());
        ASSERT_TRUE(r.match.row);
        // DatasetInfo keeps its names with a leading space and the catalogue does not, so the
        // space is added before comparing. For 4326 the row's projcs is held against info.geogcs,
        // because a geographic row keeps its system name in projcs.
        EXPECT_EQ(" " + r.match.row->projcs, epsg == 4326 ? info.geogcs : info.projcs);

        // Without the code the names alone find the same system: the
        // catalogue holds the names GDAL gives.
        auto byName = MatchEpsgCode({info.projection, info.projcs, info.geogcs, ""}, cat);
        EXPECT_EQ(byName.code, std::to_string(epsg));
        EXPECT_EQ(byName.kind, EpsgMatchKind::MethodAndSystem);
        if (epsg == 32633) {
            // The row's projection is passed through pickerGroup before comparing, so the expected
            // text is the group's name with a space, not the underscored GDAL spelling.
            EXPECT_EQ(orv::pickerGroup(byName.row->projection), "Transverse Mercator");
            EXPECT_EQ(byName.row->geogcs, "WGS 84");
        }
    }
    // The function also takes an "EPSG:n" string in place of WKT, and its fields come without the
    // leading space that DatasetInfo has.
    orv::CrsNames utm = orv::crsNamesFromWkt("EPSG:32633");
    EXPECT_EQ(utm.projection, "Transverse_Mercator");
    EXPECT_EQ(utm.projcs, "WGS 84 / UTM zone 33N");
    EXPECT_EQ(utm.geogcs, "WGS 84");
    EXPECT_EQ(utm.datum, "WGS_1984");
    EXPECT_EQ(utm.epsgCode, "32633");
}

TEST(EpsgMatch, NameOnlyCases) {
    orv::Catalogue cat = catalogue();
    ASSERT_TRUE(cat.ok()) << cat.error();
    struct Case {
        const char* what;
        EpsgMatchInput in;
        const char* code;
        EpsgMatchKind kind;
    };
    // The name test has to bridge underscores, the slash and letter case: " WGS_1984_UTM_Zone_33N"
    // must meet "WGS 84 / UTM zone 33N". Only WGS_1984 has its year shortened, so
    // GGRS_1987_Greek_Grid finds nothing. A name that already has the EPSG form must match
    // exactly, letter case included.
    const Case cases[] = {
        {"ESRI projected name on WGS 84",
         {" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984", ""}, "32633", EpsgMatchKind::NameTest},
        {"ESRI name in other letter case",
         {" Transverse_Mercator", " wgs_1984_utm_zone_33n", " GCS_WGS_1984", ""}, "32633", EpsgMatchKind::NameTest},
        {"ESRI name of a southern zone",
         {" Transverse_Mercator", " WGS_1984_UTM_Zone_33S", " GCS_WGS_1984", ""}, "32733", EpsgMatchKind::NameTest},
        {"ESRI name unlike its EPSG name is not found",
         {" Transverse_Mercator", " GGRS_1987_Greek_Grid", " GCS_GGRS_1987", ""}, "", EpsgMatchKind::None},
        {"EPSG names", {" Transverse_Mercator", " OSGB36 / British National Grid", " OSGB36", ""}, "27700",
         EpsgMatchKind::MethodAndSystem},
        {"EPSG name in other letter case fails the exact test",
         {" Transverse_Mercator", " osgb36 / british national grid", " OSGB36", ""}, "", EpsgMatchKind::None},
        {"geographic WGS 84 by its EPSG name", {"", "", " WGS 84", ""}, "4326", EpsgMatchKind::MethodAndSystem},
        {"geographic ESRI name is left to the WGS 84 rule", {"", "", " GCS_WGS_1984", ""}, "", EpsgMatchKind::None},
        {"unknown system", {" Transverse_Mercator", " My Own Grid", " My Datum", ""}, "", EpsgMatchKind::None},
        {"code the catalogue lacks falls back to the names",
         {" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984", "4979"}, "32633", EpsgMatchKind::NameTest},
        {"a code that is no number is ignored", {"", "", " WGS 84", "abc"}, "4326", EpsgMatchKind::MethodAndSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = MatchEpsgCode(c.in, cat);
        EXPECT_EQ(m.code, c.code);
        EXPECT_EQ(m.kind, c.kind);
        // The row is present exactly when a kind other than None is reported, so code that has
        // checked the kind may read the row.
        EXPECT_EQ(m.row.has_value(), m.kind != EpsgMatchKind::None);
    }
    // A match by the name test still yields a code, but setsPicker() is false for it, unlike for
    // an authority code.
    EXPECT_FALSE(MatchEpsgCode({" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984", ""}, cat).setsPicker());
}

TEST(EpsgMatch, FirstStoredRowWinsAndNameTestComesFirst) {
    // Stored order, not code order, decides; within a row the name test is
    // tried before the method and system test.
    std::vector<orv::ProjRow> rows = {
        {900, "Other / Grid", "", "Other", "D", "Transverse_Mercator"},
        {500, "Local / Grid A", "Grid_A", "Local", "D", "Transverse_Mercator"},
        {100, "Local / Grid A", "", "Local", "D", "Transverse_Mercator"},
    };
    // Rows 500 and 100 carry the same names, and 500 wins because it is stored earlier although
    // its code is higher. The input keeps its slash, so it is matched as MethodAndSystem and not
    // by the name test.
    auto m = MatchEpsgCode({" Transverse_Mercator", " Local / Grid A", " Local", ""}, rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::MethodAndSystem);
    m = MatchEpsgCode({" Transverse_Mercator", " Grid_A", " Local", ""}, rows);  // second name
    EXPECT_EQ(m.code, "500");
    // The name test looks at the projected name alone: "Local_Grid_A" meets "Local / Grid A"
    // although "Elsewhere" is not the row's geographic name.
    m = MatchEpsgCode({" Transverse_Mercator", " Local_Grid_A", " Elsewhere", ""}, rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::NameTest);
    // A code is looked up ahead of any names, so 100 is reached past the earlier row 500.
    m = MatchEpsgCode({"", "", " Local", "100"}, rows);
    EXPECT_EQ(m.code, "100");
    EXPECT_EQ(m.kind, EpsgMatchKind::AuthorityCode);
    EXPECT_EQ(MatchEpsgCode({" Transverse_Mercator", " Local / Grid A", " Local", ""}, std::vector<orv::ProjRow>{}).kind,
              EpsgMatchKind::None);
}

TEST(EpsgMatch, MissingCatalogueMatchesNothing) {
    orvtest::TempDir dir("nocat");
    // No data.dat is written to the new directory. Even a plain 4326 then gives an empty code,
    // since a code counts only once a catalogue row confirms it.
    orv::Catalogue cat(dir.file("data.dat"));
    auto m = MatchEpsgCode({"", "", " WGS 84", "4326"}, cat);
    EXPECT_EQ(m.kind, EpsgMatchKind::None);
    EXPECT_EQ(m.code, "");
}

TEST(EpsgMatch, NormalisedNameAndWgs84Rule) {
    struct Case { const char* in; const char* out; };
    // Underscores become spaces, outer blanks go, and every WGS_1984 turns into "WGS 84" whatever
    // its letter case: "_WGS_1984_WGS_1984_" ends as "WGS 84 WGS 84". A slash and the case of the
    // other words are kept.
    for (const Case& c : {Case{" WGS_1984_UTM_Zone_33N", "WGS 84 UTM Zone 33N"},
                          Case{"wgs_1984_Web_Mercator", "WGS 84 Web Mercator"},
                          Case{"_WGS_1984_WGS_1984_", "WGS 84 WGS 84"},
                          Case{" WGS 84 / UTM zone 33N ", "WGS 84 / UTM zone 33N"},
                          Case{"", ""}}) {
        EXPECT_EQ(orv::normalisedProjcs(c.in), c.out) << c.in;
    }
    // The rule holds for a blank projected name together with exactly GCS_WGS_1984, outer blanks
    // aside. Letter case counts, and "WGS 84" is not covered because the catalogue finds that name
    // itself.
    EXPECT_TRUE(orv::Wgs84Rule("", " GCS_WGS_1984"));
    EXPECT_TRUE(orv::Wgs84Rule(" ", "GCS_WGS_1984 "));
    EXPECT_FALSE(orv::Wgs84Rule(" WGS_1984_UTM_Zone_33N", " GCS_WGS_1984"));
    EXPECT_FALSE(orv::Wgs84Rule("", " WGS 84"));
    EXPECT_FALSE(orv::Wgs84Rule("", " gcs_wgs_1984"));

    orv::CrsNames none = orv::crsNamesFromWkt("");
    EXPECT_EQ(none.geogcs, "");
    EXPECT_EQ(none.epsgCode, "");
    // Text that GDAL cannot read must give empty fields, just as an empty string does.
    orv::CrsNames junk = orv::crsNamesFromWkt("this is no coordinate system");
    EXPECT_EQ(junk.projcs, "");
    EXPECT_EQ(junk.epsgCode, "");
}
