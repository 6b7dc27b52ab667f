// Choosing the DEM: description, catalogue match, notice and result path.
#include "demfixture.h"
#include "testutil.h"
#include "workbench/batch/deminput.h"
#include "workbench/batch/translatorlists.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(DemInput, TargetTextsGiveTheirExtensions) {
    // The lookup is case-sensitive: the lower-case spelling of the shapefile text gives "", just
    // as unrelated text does. "Text File (*.txt)" gives "csv", not "txt", so two texts share one
    // extension and the extension can't be mapped back to a single text.
    const std::pair<const char*, const char*> cases[] = {
        {"ESRI Shape (*.SHP)", "shp"},          {"MapInfo datasets (*.TAB)", "tab"},
        {"MapInfo (*.MIF)", "mif"},             {"Geography Markup Language (*.GML)", "gml"},
        {"Keyhole Markup Language (*.KML)", "kml"}, {"Keyhole Markup Language Zipped (*.KMZ)", "kmz"},
        {"Text File (*.txt)", "csv"},           {"Comma Separated Value (*.CSV)", "csv"},
        {"AutoCAD DXF (*.DXF)", "dxf"},         {"Microstation DGN (*.DGN)", "dgn"},
        {"esri shape (*.shp)", ""},             {"anything", ""},
    };
    for (const auto& [text, ext] : cases) EXPECT_EQ(targetFormatExtension(text), ext) << text;
    // Ten of the texts above resolve to an extension but the list holds six, so the lookup also
    // accepts formats the list does not offer.
    EXPECT_EQ(demTargetFormats().size(), 6u);
    for (const std::string& f : demTargetFormats()) EXPECT_FALSE(targetFormatExtension(f).empty()) << f;

    // An empty return means the selection may go on. Either missing value alone gives the same
    // message.
    EXPECT_EQ(demInputPrecheck("", "ESRI Shape (*.SHP)"), kDemNeedCrsAndFormat);
    EXPECT_EQ(demInputPrecheck("WGS 84 / UTM zone 33N", ""), kDemNeedCrsAndFormat);
    EXPECT_EQ(demInputPrecheck("WGS 84 / UTM zone 33N", "ESRI Shape (*.SHP)"), "");
}

TEST(DemInput, DescribesTheDemAndMatchesItsCodeInTheLog) {
    orvtest::TempDir dir;
    const std::string dem = dir.file("hill.tif");
    demtest::makeDem(dem);
    const Catalogue cat(ORV_TEST_CATALOGUE);
    // 13 is the key of the GeoTIFF filter entry, not a band or a row index.
    const DemInputResult r = openDem(dem, 13, "Keyhole Markup Language Zipped (*.KMZ)", &cat);
    ASSERT_EQ(r.status, DemInputStatus::Loaded) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.inputPath, dem);
    EXPECT_EQ(r.outputPath, dir.file("Output/hill.kmz"));
    // The panel values are compared as exact text: the two sizes come without a leading blank, the
    // other filled fields with one.
    EXPECT_EQ(r.panel.xsize, "100");
    EXPECT_EQ(r.panel.ysize, "80");
    EXPECT_EQ(r.panel.bands, " 1");
    EXPECT_EQ(r.panel.xmin, " 500000");
    // East edge: 500000 + 100 columns * 10 m = 501000.
    EXPECT_EQ(r.panel.xmax, " 501000");
    EXPECT_EQ(r.panel.ymax, " 5000000");
    // South edge: 5000000 - 80 rows * 10 m = 4999200.
    EXPECT_EQ(r.panel.ymin, " 4999200");
    EXPECT_EQ(r.panel.pixelx, " 10");
    // The fixture's geotransform stores the row step as -10; the panel shows it without the sign.
    EXPECT_EQ(r.panel.pixely, " 10");
    EXPECT_EQ(r.panel.projcs, " WGS 84 / UTM zone 33N");
    EXPECT_EQ(r.epsgCode, "32633");
    ASSERT_FALSE(r.logLines.empty());
    EXPECT_NE(r.logLines.front().find("EPSG 32633"), std::string::npos) << r.logLines.front();
    // A default DemSpec declares no no-data value, so none may be reported.
    EXPECT_FALSE(r.hasNoData);

    // An unknown target text leaves the result path ending in ".".
    EXPECT_EQ(openDem(dem, 13, "Something else", &cat).outputPath, dir.file("Output/hill."));
}

TEST(DemInput, SeveralBandsNoticeFollowsTheFormatsTerrainFlag) {
    orvtest::TempDir dir;
    const std::string rgb = dir.file("rgb.tif");
    demtest::DemSpec spec;
    spec.bands = 3;
    demtest::makeDem(rgb, spec);
    const Catalogue cat(ORV_TEST_CATALOGUE);
    // Entry 13 (GeoTIFF) is no elevation format: the notice, then the path.
    DemInputResult r = openDem(rgb, 13, "ESRI Shape (*.SHP)", &cat);
    // The notice does not stop the load: a non-empty message can come with Loaded, so success has
    // to be read from the status.
    EXPECT_EQ(r.status, DemInputStatus::Loaded);
    EXPECT_EQ(r.message, kDemSeveralBands);
    EXPECT_EQ(r.outputPath, dir.file("Output/rgb.shp"));
    // Entry 1 (ASCII grid) is one: no notice.
    EXPECT_EQ(openDem(rgb, 1, "ESRI Shape (*.SHP)", &cat).message, "");
    // One band: no notice.
    const std::string one = dir.file("one.tif");
    demtest::makeDem(one);
    EXPECT_EQ(openDem(one, 13, "ESRI Shape (*.SHP)", &cat).message, "");
}

TEST(DemInput, BadFilesAreRefusedWithEmptyPaths) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("junk.tif"), "this is no raster");
    DemInputResult r = openDem(dir.file("junk.tif"), 13, "ESRI Shape (*.SHP)", nullptr);
    EXPECT_EQ(r.status, DemInputStatus::CannotOpen);
    EXPECT_NE(r.message.find("junk.tif"), std::string::npos);
    // Both paths come back empty on a refusal, so nothing of the failed choice is left to convert.
    EXPECT_EQ(r.inputPath, "");
    EXPECT_EQ(r.outputPath, "");

    // This is a readable DEM, so the blank in its name is the only cause of the refusal.
    demtest::makeDem(dir.file("my dem.tif"));
    r = openDem(dir.file("my dem.tif"), 13, "ESRI Shape (*.SHP)", nullptr);
    EXPECT_EQ(r.status, DemInputStatus::BlankInName);
    EXPECT_EQ(r.message, "Please Do not use spaces in the file name!");

    // Without a coordinate system the description is still written.
    demtest::DemSpec spec;
    spec.epsg = 0;
    demtest::makeDem(dir.file("plain.tif"), spec);
    r = openDem(dir.file("plain.tif"), 13, "ESRI Shape (*.SHP)", nullptr);
    EXPECT_EQ(r.status, DemInputStatus::Loaded);
    // With no system the text is fully empty, without the leading blank of a filled field. The
    // extent needs only the geotransform, so it is still given.
    EXPECT_EQ(r.panel.projcs, "");
    EXPECT_EQ(r.panel.xmax, " 501000");

    // A georeference that cannot place the DEM is refused at the open.
    orvtest::writeVrtWithGeoTransform(dir.file("nan.vrt"), "plain.tif", 64, "nan, 30, 0, 4000000, 0, -30");
    // The VRT draws on the plain.tif made above, which opened without trouble, so the nan west
    // origin is what gets it refused.
    r = openDem(dir.file("nan.vrt"), 13, "ESRI Shape (*.SHP)", nullptr);
    EXPECT_EQ(r.status, DemInputStatus::CannotOpen);
    // The status is the same as for the junk file; only the message tells the two causes apart.
    EXPECT_NE(r.message.find("cannot be placed"), std::string::npos) << r.message;
    EXPECT_EQ(r.inputPath, "");
}
