#include "intake/epsgmatch.h"
#include "testutil.h"

#include <gdal.h>

#include <gtest/gtest.h>

using orv::EpsgMatchInput;
using orv::EpsgMatchKind;
using orv::MatchEpsgCode;

namespace {

orv::Catalogue catalogue() { return orv::Catalogue(ORV_TEST_CATALOGUE); }

// The names and code GDAL reports for a generated GeoTIFF in that system.
orv::CrsNames geoTiffNames(const orvtest::TempDir& dir, int epsg) {
    std::string path = dir.file("r" + std::to_string(epsg) + ".tif");
    orvtest::makeGeoTiff(path, 8, 8, 1, 0.0, 8.0, 1.0, 1.0, epsg);
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr);
    std::string wkt = ds && GDALGetProjectionRef(ds) ? GDALGetProjectionRef(ds) : "";
    if (ds) GDALClose(ds);
    return orv::crsNamesFromWkt(wkt);
}

EpsgMatchInput input(const orv::CrsNames& n, bool withCode) {
    // The open shows each name after one blank.
    return {" " + n.projection, n.projcs.empty() ? "" : " " + n.projcs, " " + n.geogcs, withCode ? n.epsgCode : ""};
}

} // namespace

TEST(EpsgMatch, GeoTiffsComeOutWithTheirCode) {
    GDALAllRegister();
    orv::Catalogue cat = catalogue();
    ASSERT_TRUE(cat.ok()) << cat.error();
    orvtest::TempDir dir("epsg");
    for (int epsg : {4326, 32633, 2100, 27700, 3857}) {
        SCOPED_TRACE(epsg);
        orv::CrsNames n = geoTiffNames(dir, epsg);
        EXPECT_EQ(n.epsgCode, std::to_string(epsg));

        auto m = MatchEpsgCode(input(n, true), cat);
        EXPECT_EQ(m.kind, EpsgMatchKind::AuthorityCode);
        EXPECT_EQ(m.code, std::to_string(epsg));
        ASSERT_TRUE(m.row);
        EXPECT_EQ(m.row->projcs, epsg == 4326 ? n.geogcs : n.projcs);
        EXPECT_TRUE(m.setsPicker());

        // Without the code the catalogue's names alone find the same system:
        // they are the names GDAL gives.
        auto byName = MatchEpsgCode(input(n, false), cat);
        EXPECT_EQ(byName.code, std::to_string(epsg));
        EXPECT_NE(byName.kind, EpsgMatchKind::None);
    }
    orv::CrsNames utm = geoTiffNames(dir, 32633);
    EXPECT_EQ(utm.projection, "Transverse_Mercator");
    EXPECT_EQ(utm.projcs, "WGS 84 / UTM zone 33N");
    EXPECT_EQ(utm.geogcs, "WGS 84");
    EXPECT_EQ(utm.datum, "WGS_1984");
    auto m = MatchEpsgCode(input(utm, false), cat);
    EXPECT_EQ(m.kind, EpsgMatchKind::MethodAndSystem);
    EXPECT_EQ(orv::pickerGroup(m.row->projection), "Transverse Mercator");
    EXPECT_EQ(m.row->geogcs, "WGS 84");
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
        EXPECT_EQ(m.row.has_value(), m.kind != EpsgMatchKind::None);
    }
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
    auto m = MatchEpsgCode({" Transverse_Mercator", " Local / Grid A", " Local", ""}, rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::MethodAndSystem);
    m = MatchEpsgCode({" Transverse_Mercator", " Grid_A", " Local", ""}, rows);  // second name
    EXPECT_EQ(m.code, "500");
    m = MatchEpsgCode({" Transverse_Mercator", " Local_Grid_A", " Elsewhere", ""}, rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::NameTest);
    m = MatchEpsgCode({"", "", " Local", "100"}, rows);
    EXPECT_EQ(m.code, "100");
    EXPECT_EQ(m.kind, EpsgMatchKind::AuthorityCode);
    EXPECT_EQ(MatchEpsgCode({" Transverse_Mercator", " Local / Grid A", " Local", ""}, std::vector<orv::ProjRow>{}).kind,
              EpsgMatchKind::None);
}

TEST(EpsgMatch, MissingCatalogueMatchesNothing) {
    orvtest::TempDir dir("nocat");
    orv::Catalogue cat(dir.file("data.dat"));
    auto m = MatchEpsgCode({"", "", " WGS 84", "4326"}, cat);
    EXPECT_EQ(m.kind, EpsgMatchKind::None);
    EXPECT_EQ(m.code, "");
}

TEST(EpsgMatch, NormalisedNameAndWgs84Rule) {
    struct Case { const char* in; const char* out; };
    for (const Case& c : {Case{" WGS_1984_UTM_Zone_33N", "WGS 84 UTM Zone 33N"},
                          Case{"wgs_1984_Web_Mercator", "WGS 84 Web Mercator"},
                          Case{"_WGS_1984_WGS_1984_", "WGS 84 WGS 84"},
                          Case{" WGS 84 / UTM zone 33N ", "WGS 84 / UTM zone 33N"},
                          Case{"", ""}}) {
        EXPECT_EQ(orv::normalisedProjcs(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(orv::Wgs84Rule("", " GCS_WGS_1984"));
    EXPECT_TRUE(orv::Wgs84Rule(" ", "GCS_WGS_1984 "));
    EXPECT_FALSE(orv::Wgs84Rule(" WGS_1984_UTM_Zone_33N", " GCS_WGS_1984"));
    EXPECT_FALSE(orv::Wgs84Rule("", " WGS 84"));
    EXPECT_FALSE(orv::Wgs84Rule("", " gcs_wgs_1984"));

    orv::CrsNames none = orv::crsNamesFromWkt("");
    EXPECT_EQ(none.geogcs, "");
    EXPECT_EQ(none.epsgCode, "");
    orv::CrsNames junk = orv::crsNamesFromWkt("this is no coordinate system");
    EXPECT_EQ(junk.projcs, "");
    EXPECT_EQ(junk.epsgCode, "");
}
