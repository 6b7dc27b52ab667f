// The vector queue: Add's checks, the ogrinfo inspection, crop windows and
// the editing of the current row.
#include "common/numtext.h"
#include "testutil.h"
#include "vector_fixture.h"
#include "workbench/batch/batchjob.h"
#include "workbench/batch/vectorjobs.h"
#include "intake/rasteropen.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;
using namespace orv::wb;

// The lookup is by exact text: "esri shape (*.shp)" gives no extension although it differs from
// the known entry by letter case alone. An empty result stands for a text that is not known.
TEST(VectorJobs, TargetTextsAndAddChecks) {
    struct Case { const char* text; const char* ext; };
    // The extension is not always the one shown in brackets: "Text File (*.txt)" and the CSV entry
    // both give "csv", so a text cannot be recovered from its extension.
    const Case cases[] = {{"AutoCAD DXF (*.DXF)", "dxf"}, {"ESRI Shape (*.SHP)", "shp"},
                          {"MapInfo datasets (*.TAB)", "tab"}, {"MapInfo (*.MIF)", "mif"},
                          {"Geography Markup Language (*.GML)", "gml"}, {"Keyhole Markup Language (*.KML)", "kml"},
                          {"Keyhole Markup Language Zipped (*.KMZ)", "kmz"}, {"Microstation DGN (*.DGN)", "dgn"},
                          {"Text File (*.txt)", "csv"}, {"Comma Separated Value (*.CSV)", "csv"},
                          {"roads.", ""}, {"esri shape (*.shp)", ""}};
    for (const auto& c : cases) EXPECT_EQ(vectorTargetExtension(c.text), c.ext) << c.text;
    // Ties the offered list to the lookup. A text added to vectorTargetTexts() without an
    // extension fails here, even if nobody adds it to the cases above.
    for (const auto& t : vectorTargetTexts()) EXPECT_FALSE(vectorTargetExtension(t).empty()) << t;

    EXPECT_EQ(checkAddChoices("WGS 84", "WGS 84", "ESRI Shape (*.SHP)"), "");
    EXPECT_EQ(checkAddChoices("", "WGS 84", "ESRI Shape (*.SHP)"), kSelectCrsAndFormat);
    EXPECT_EQ(checkAddChoices("WGS 84", "WGS 84", ""), kSelectCrsAndFormat);
    // A text the box does not know would make ogr2ogr write a folder "roads.".
    EXPECT_EQ(checkAddChoices("WGS 84", "WGS 84", "Shape"), kUnknownTarget);

    EXPECT_EQ(checkInputName("/my data/roads.shp"), "");
    // The space rule looks at the file name and not at the folder: "/my data/roads.shp" passes
    // just above, while "my roads.shp" is refused.
    EXPECT_EQ(checkInputName("/data/my roads.shp"), kNoSpacesMessage);
}

TEST(VectorJobs, AddMakesTheRowOfTheChoices) {
    VectorAddChoices c;
    c.path = "/data/roads.shp";
    c.sourceEpsg = "32633";
    c.targetEpsg = "4326";
    c.combo1Text = "ESRI Shape (*.SHP)";
    VectorJob j = makeVectorJob(c);
    // The output path is the input's folder, then "Output", then the base name with the extension
    // of the chosen target text.
    EXPECT_EQ(j.output, "/data/Output/roads.shp");
    EXPECT_EQ(j.nameField, "No label");
    // Without a chosen field the row stores the text "No label", which kmlNameField() turns into
    // an empty string. Code that needs a real field name must ask kmlNameField(), not read
    // nameField.
    EXPECT_EQ(j.kmlNameField(), "");
    EXPECT_FALSE(j.crop);
    // These are strings, so + joins them: four times "0" gives "0000". A row without a crop window
    // holds zeros, not empty texts.
    EXPECT_EQ(j.cropXmin + j.cropXmax + j.cropYmin + j.cropYmax, "0000");

    c.combo1Text = "Keyhole Markup Language Zipped (*.KMZ)";
    c.nameField = "NAME";
    // The boxes run upper left x, upper left y, lower right x, lower right y. So (10, 50) and (20,
    // 40) become xmin 10, xmax 20, ymin 40 and ymax 50 in the row.
    c.crop = {true, "10", "50", "20", "40"};
    j = makeVectorJob(c);
    EXPECT_EQ(j.output, "/data/Output/roads.kmz");
    EXPECT_EQ(j.kmlNameField(), "NAME");
    EXPECT_TRUE(j.crop);
    EXPECT_EQ(j.cropXmin, "10");
    EXPECT_EQ(j.cropXmax, "20");
    EXPECT_EQ(j.cropYmin, "40");
    EXPECT_EQ(j.cropYmax, "50");
}

TEST(VectorJobs, InspectionDescribesTheLayerAndLeavesTheFolderAlone) {
    orvtest::TempDir dir;
    orvtest::makeRoads(dir.file("roads.shp"));
    orvtest::makeRoads(dir.file("-roads.shp"));
    // The user's own files of the names the old inspection used.
    orvtest::writeFile(dir.file("run.bat"), "my script");
    orvtest::writeFile(dir.file("roads_i.txt"), "my notes");
    // Counted after all the fixture files exist, so that the same count at the end shows that no
    // file was left behind. The count would miss an overwritten file, which is why the two user
    // files are also read back.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});

    VectorInspection in = inspectVector(dir.file("roads.shp"));
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_EQ(in.summary.geometry, "Line String");
    EXPECT_EQ(in.geometryCaption(), " (Input Geometry Type: Line String )");
    EXPECT_EQ(in.summary.featurecount, "3");
    // The summary keeps its numbers as text. Comparing them as values leaves the number of
    // decimals free.
    EXPECT_DOUBLE_EQ(VbVal(in.summary.xmin), 500000);
    EXPECT_DOUBLE_EQ(VbVal(in.summary.ymax), 5505000);
    // Must stop the test on failure, because the next checks index fields[0].
    ASSERT_EQ(in.summary.fields.size(), 1u);
    // rfind with position 0 can match at the very start alone, so this is a "starts with" test.
    // The width that follows the type is left open.
    EXPECT_EQ(in.summary.fields[0].rfind("NAME: String", 0), 0u) << in.summary.fields[0];
    EXPECT_EQ(nameFieldPrompt(in.summary.fields),
              "Select what field you want to choose for the output kml Name Tag? \n" + in.summary.fields[0] + "\n");

    // A name that starts like an option.
    VectorInspection dash = inspectVector(dir.file("-roads.shp"));
    EXPECT_TRUE(dash.ok) << dash.error;

    VectorInspection missing = inspectVector(dir.file("nothing.shp"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("nothing.shp"), std::string::npos) << missing.error;

    EXPECT_EQ(orvtest::readFile(dir.file("run.bat")), "my script");
    EXPECT_EQ(orvtest::readFile(dir.file("roads_i.txt")), "my notes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
}

// An entry is "name: type (width)", and the name ends at the last colon: "a: b: Real (8.2)" names
// the field "a: b". Cutting at the first colon would give "a".
TEST(VectorJobs, KmlNameTagAnswerMustNameAField) {
    const std::vector<std::string> fields = {"NAME: String (80.0)", "Road_ID: Integer (10.0)", "a: b: Real (8.2)"};
    struct Case {
        const char* answer;
        bool ok;
        const char* field;
    };
    // Case and outer blanks are ignored, but the result has the file's spelling: "road_id" gives
    // "Road_ID". An empty answer or the untouched prompt text is accepted and means no name field.
    // A type name or a whole entry is refused.
    const Case cases[] = {
        {"NAME", true, "NAME"},     {" name ", true, "NAME"}, {"road_id", true, "Road_ID"},
        {"a: b", true, "a: b"},     {"", true, ""},           {"Enter your the field name here", true, ""},
        {"Nmae", false, ""},        {"String", false, ""},    {"NAME: String (80.0)", false, ""},
    };
    for (const Case& c : cases) {
        const NameFieldAnswer a = checkNameField(fields, c.answer);
        EXPECT_EQ(a.ok, c.ok) << c.answer;
        EXPECT_EQ(a.field, c.field) << c.answer;
        if (!c.ok) {
            // The refusal quotes the answer without its outer blanks and lists the bare names, so
            // the user can retype one of them.
            EXPECT_NE(a.message.find(std::string("\"") + trim(c.answer) + "\""), std::string::npos) << a.message;
            EXPECT_NE(a.message.find("NAME, Road_ID, a: b."), std::string::npos) << a.message;
        }
    }
}

TEST(VectorJobs, CropWindowChecks) {
    // The extent runs xmin, ymin, xmax, ymax, which is not the order of the crop boxes. The same
    // rectangle is {10, 40, 20, 50} here and {10, 50, 20, 40} in the first case.
    const VectorExtent e{"10", "40", "20", "50"};
    struct Case { VectorCropBoxes b; const char* path; std::string msg; };
    // The edges of the extent count as inside. The DGN case has a valid window and is still
    // refused, and its upper-case ending shows that letter case does not matter.
    const Case cases[] = {
        {{true, "10", "50", "20", "40"}, "/d/a.shp", ""},                // the extent itself
        {{true, "12", "48", "18.5", "41"}, "/d/a.shp", ""},
        {{true, "10", "50", "20.5", "40"}, "/d/a.shp", kCropInvalid},    // east beyond
        {{true, "10", "50", "20", "39.9"}, "/d/a.shp", kCropInvalid},    // south beyond
        {{true, "10", "45", "20", "46"}, "/d/a.shp", kCropInvalid},      // south above north
        {{true, "15", "50", "12", "40"}, "/d/a.shp", kCropInvalid},      // west right of east
        {{true, "1-2..3", "50", "20", "40"}, "/d/a.shp", kCropInvalid},  // not a number
        {{true, "10", "", "20", "40"}, "/d/a.shp", kNeedCrop},
        {{true, "10", "50", "20", "40"}, "/d/a.DGN", kDgnNoCrop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCropWindow(c.path, c.b, e), c.msg) << c.b.ulx << " " << c.b.uly << " " << c.b.lrx << " " << c.b.lry;
    // Unknown extent: only the window's own order counts.
    EXPECT_EQ(checkCropWindow("/d/a.shp", {true, "-12.5", "3", "1", "2"}, {}), "");
    // West 5 lies right of east 1, so the window is refused even though there is no extent to
    // compare it with. The one before has west -12.5 below 1 and north 3 above 2.
    EXPECT_EQ(checkCropWindow("/d/a.shp", {true, "5", "3", "1", "2"}, {}), kCropInvalid);
}

namespace {
// Builds a row through makeVectorJob, as Add's choices would. The window equals the extent, so
// turning crop on gives a valid window.
VectorJob job(const std::string& name, bool crop = false) {
    VectorAddChoices c;
    c.path = "/d/" + name;
    c.sourceEpsg = "32633";
    c.targetEpsg = "4326";
    c.combo1Text = "ESRI Shape (*.SHP)";
    c.crop = {crop, "10", "50", "20", "40"};
    c.extent = {"10", "40", "20", "50"};
    return makeVectorJob(c);
}
} // namespace

TEST(VectorJobs, RemoveKeepsRowsWholeAndForgetsTheCurrentRow) {
    VectorQueue q;
    EXPECT_EQ(q.vvalo(), -1);
    // The first row keeps its crop window.
    q.append(job("a.shp", true));
    q.append(job("b.shp"));
    q.append(job("c.shp", true));
    // Each append makes the new row the current one, so after three of them the index is 2.
    EXPECT_EQ(q.vvalo(), 2);
    EXPECT_TRUE(q.rows()[0].crop);

    // Takes out the uncropped row between two cropped ones. The last row moves to index 1 and must
    // bring its own crop flag along.
    ASSERT_TRUE(q.remove(1));
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q.rows()[0].input, "/d/a.shp");
    EXPECT_TRUE(q.rows()[0].crop);
    EXPECT_EQ(q.rows()[1].input, "/d/c.shp");
    EXPECT_TRUE(q.rows()[1].crop);

    // No row is current now: neither button edits a row.
    EXPECT_EQ(q.vvalo(), -1);
    EXPECT_FALSE(q.setCoordinateSystems("4326", "3857"));
    // With a current row, an unticked update would turn its crop off, so the flag checked below
    // would change if a stale index were used.
    VectorQueue::CropUpdate u = q.updateCrop({false, "", "", "", ""});
    EXPECT_FALSE(u.stored);
    EXPECT_TRUE(q.rows()[1].crop);

    ASSERT_TRUE(q.select(1));
    EXPECT_TRUE(q.setCoordinateSystems("4326", "3857"));
    EXPECT_EQ(q.rows()[1].sourceEpsg, "4326");
    EXPECT_EQ(q.rows()[1].targetEpsg, "3857");
    EXPECT_EQ(q.rows()[0].sourceEpsg, "32633");
    EXPECT_FALSE(q.setCoordinateSystems("", "3857"));
    // Two rows are left, so 1 is the last valid index.
    EXPECT_FALSE(q.select(2));

    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.vvalo(), -1);
}

TEST(VectorJobs, CropUpdateOfTheCurrentRow) {
    VectorQueue q;
    // Boxes missing comes first, even with no row.
    EXPECT_EQ(q.updateCrop({true, "1", "", "2", "0"}).message, kNeedCrop);
    EXPECT_FALSE(q.updateCrop({true, "10", "50", "20", "40"}).stored);

    q.append(job("a.shp"));
    q.append(job("b.shp"));
    // The appends left row 1 current, so row 0 has to be selected for the update to reach it.
    q.select(0);
    // Blanks around a number are dropped before it is stored: " 12 " becomes "12".
    VectorQueue::CropUpdate u = q.updateCrop({true, " 12 ", "48", "18", "41"});
    EXPECT_TRUE(u.stored);
    EXPECT_TRUE(u.untick);
    EXPECT_TRUE(u.labelChanged);
    EXPECT_EQ(u.label, kCropSaved);
    EXPECT_TRUE(q.rows()[0].crop);
    EXPECT_EQ(q.rows()[0].cropXmin, "12");
    EXPECT_EQ(q.rows()[0].cropYmax, "48");
    EXPECT_FALSE(q.rows()[1].crop);

    u = q.updateCrop({true, "1-2..3", "48", "18", "41"});
    EXPECT_EQ(u.message, kCropInvalid);
    EXPECT_FALSE(u.stored);
    // A refused update leaves the window stored before as it was.
    EXPECT_EQ(q.rows()[0].cropXmin, "12");

    // Unticked, the empty boxes are no error. The row's crop goes off and its window returns to
    // "0". The label becomes empty, and labelChanged is what tells this from "leave the label
    // alone".
    u = q.updateCrop({false, "", "", "", ""});
    EXPECT_TRUE(u.stored);
    EXPECT_TRUE(u.labelChanged);
    EXPECT_EQ(u.label, "");
    EXPECT_FALSE(q.rows()[0].crop);
    EXPECT_EQ(q.rows()[0].cropXmin, "0");

    q.append(job("c.dgn"));
    q.append(job("d.shp", true));
    // Row 2 is the DGN. Appending d.shp after it made row 3 current, so the selection is needed.
    q.select(2);
    u = q.updateCrop({true, "10", "50", "20", "40"});
    EXPECT_EQ(u.message, kDgnNoCrop);
    // For a DGN the boxes are to be emptied while the tick stays, unlike a stored update, which
    // asks for the tick to go.
    EXPECT_TRUE(u.clearBoxes);
    EXPECT_FALSE(u.untick);
    EXPECT_FALSE(q.rows()[2].crop);
}
