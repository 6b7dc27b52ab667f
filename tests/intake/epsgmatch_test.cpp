#include "common/numtext.h"
#include "intake/epsgmatch.h"
#include "testutil.h"

#include <gtest/gtest.h>

using orv::EpsgMatchInput;
using orv::EpsgMatchKind;
using orv::MatchEpsgCode;

namespace {

orv::Catalogue catalogue() { return orv::Catalogue(ORV_TEST_CATALOGUE); }

// The input as the open forms it from the captions it read.
EpsgMatchInput names(const char* projection, const char* projcs, const char* geogcs, const char* code = "") {
    return {projection, projcs, geogcs, *projcs ? orv::normaliseProjcs(projcs) : "", code};
}

} // namespace

TEST(EpsgMatch, GeoTiffsComeOutWithTheirCode) {
    // The whole road: the raster open reads the names and the code through
    // GDAL and the catalogue match gives the code.
    orv::Catalogue cat = catalogue();
    ASSERT_TRUE(cat.ok()) << cat.error();
    orvtest::TempDir dir("epsg");
    for (int epsg : {4326, 32633, 2100, 27700, 3857}) {
        SCOPED_TRACE(epsg);
        const std::string path = dir.file("r" + std::to_string(epsg) + ".tif");
        orvtest::makeGeoTiff(path, 8, 8, 1, 0.0, 8.0, 1.0, 1.0, epsg);
        orv::DatasetInfo info;
        orv::CrsNames read;
        orv::EpsgMatch m;
        auto r = orv::openRaster(path, info, [&](const orv::CrsNames& n) {
            read = n;
            m = MatchEpsgCode(orv::epsgMatchInput(n), cat);
            return m.code;
        });
        ASSERT_EQ(r.status, orv::RasterOpenStatus::Loaded) << r.message;
        EXPECT_EQ(info.epsgcode, std::to_string(epsg));
        EXPECT_EQ(m.kind, EpsgMatchKind::AuthorityCode);
        ASSERT_TRUE(m.row);
        EXPECT_EQ(" " + m.row->projcs, epsg == 4326 ? read.geogcs : read.projcs);
        EXPECT_TRUE(m.setsPicker());

        // Without the code the catalogue's names alone find the same system:
        // they are the names GDAL gives.
        EpsgMatchInput in = orv::epsgMatchInput(read);
        in.epsgCode.clear();
        auto byName = MatchEpsgCode(in, cat);
        EXPECT_EQ(byName.code, std::to_string(epsg));
        EXPECT_EQ(byName.kind, EpsgMatchKind::MethodAndSystem);
        EXPECT_EQ(byName.row->projection, epsg == 4326 ? "" : orv::trim(read.projection));
    }
    auto m = MatchEpsgCode(names(" Transverse_Mercator", " WGS 84 / UTM zone 33N", " WGS 84"), cat);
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
         names(" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984"), "32633", EpsgMatchKind::NameTest},
        {"ESRI name in other letter case",
         names(" Transverse_Mercator", " wgs_1984_utm_zone_33n", " GCS_WGS_1984"), "32633", EpsgMatchKind::NameTest},
        {"ESRI name of a southern zone",
         names(" Transverse_Mercator", " WGS_1984_UTM_Zone_33S", " GCS_WGS_1984"), "32733", EpsgMatchKind::NameTest},
        {"ESRI name unlike its EPSG name is not found",
         names(" Transverse_Mercator", " GGRS_1987_Greek_Grid", " GCS_GGRS_1987"), "", EpsgMatchKind::None},
        {"EPSG names", names(" Transverse_Mercator", " OSGB36 / British National Grid", " OSGB36"), "27700",
         EpsgMatchKind::MethodAndSystem},
        {"EPSG name in other letter case fails the exact test",
         names(" Transverse_Mercator", " osgb36 / british national grid", " OSGB36"), "", EpsgMatchKind::None},
        {"geographic WGS 84 by its EPSG name", names("", "", " WGS 84"), "4326", EpsgMatchKind::MethodAndSystem},
        {"geographic ESRI name is left to the WGS 84 rule", names("", "", " GCS_WGS_1984"), "", EpsgMatchKind::None},
        {"unknown system", names(" Transverse_Mercator", " My Own Grid", " My Datum"), "", EpsgMatchKind::None},
        {"code the catalogue lacks falls back to the names",
         names(" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984", "4979"), "32633", EpsgMatchKind::NameTest},
        {"a code that is no number is ignored", names("", "", " WGS 84", "abc"), "4326", EpsgMatchKind::MethodAndSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = MatchEpsgCode(c.in, cat);
        EXPECT_EQ(m.code, c.code);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.row.has_value(), m.kind != EpsgMatchKind::None);
    }
    EXPECT_FALSE(MatchEpsgCode(names(" Transverse_Mercator", " WGS_1984_UTM_Zone_33N", " GCS_WGS_1984"), cat).setsPicker());
}

TEST(EpsgMatch, FirstStoredRowWinsAndNameTestComesFirst) {
    // Stored order, not code order, decides; within a row the name test is
    // tried before the method and system test.
    std::vector<orv::ProjRow> rows = {
        {900, "Other / Grid", "", "Other", "D", "Transverse_Mercator"},
        {500, "Local / Grid A", "Grid_A", "Local", "D", "Transverse_Mercator"},
        {100, "Local / Grid A", "", "Local", "D", "Transverse_Mercator"},
    };
    auto m = MatchEpsgCode(names(" Transverse_Mercator", " Local / Grid A", " Local"), rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::MethodAndSystem);
    m = MatchEpsgCode(names(" Transverse_Mercator", " Grid_A", " Local"), rows);  // second name
    EXPECT_EQ(m.code, "500");
    m = MatchEpsgCode(names(" Transverse_Mercator", " Local_Grid_A", " Elsewhere"), rows);
    EXPECT_EQ(m.code, "500");
    EXPECT_EQ(m.kind, EpsgMatchKind::NameTest);
    m = MatchEpsgCode(names("", "", " Local", "100"), rows);
    EXPECT_EQ(m.code, "100");
    EXPECT_EQ(m.kind, EpsgMatchKind::AuthorityCode);
    EXPECT_EQ(MatchEpsgCode(names(" Transverse_Mercator", " Local / Grid A", " Local"), std::vector<orv::ProjRow>{}).kind,
              EpsgMatchKind::None);
}

TEST(EpsgMatch, MissingCatalogueMatchesNothing) {
    orvtest::TempDir dir("nocat");
    orv::Catalogue cat(dir.file("data.dat"));
    auto m = MatchEpsgCode(names("", "", " WGS 84", "4326"), cat);
    EXPECT_EQ(m.kind, EpsgMatchKind::None);
    EXPECT_EQ(m.code, "");
}
