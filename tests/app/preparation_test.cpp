// The main window's preparation tools: picker, input lists, output options,
// crop editors, raster crop and reset.
#include "mainwindow_fixture.h"
#include "catalogue/crspicker.h"
#include "common/paths.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

orv::DatasetInfo loadedRaster(const std::string& path, const char* bands = " 3") {
    orv::DatasetInfo d;
    d.xsize = "2048";
    d.ysize = "2048";
    d.bands = bands;
    d.pixelx = " 0.0048828125";
    d.pixely = " 0.0048828125";
    d.xmin = " 10";
    d.ymax = " 50";
    d.xmax = " 20";
    d.ymin = " 40";
    d.Projectimage = path;
    d.Rasterfile = path;
    d.projdir = orv::GetDir(path);
    d.kmlpath = d.projdir;
    d.imagename = orv::Getfilewithoutext(path);
    // For a path without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is
    // kept. That is also why an empty path is accepted here.
    d.completerfilename = path.substr(path.rfind('/') + 1);
    return d;
}

// List5 shows the systems and List6 holds their codes row for row, so a row found here is used as
// an index into both. The text must match exactly; the first match wins and -1 means the code is
// not listed under the current filter.
int rowOfCode(const frmMain& w, const QString& code) {
    for (int i = 0; i < w.List6->count(); ++i)
        if (w.List6->item(i)->text() == code) return i;
    return -1;
}

// Selects a system as a user would. The code has to be in the currently filtered list. A failed
// ASSERT leaves just this helper, not the calling test, which then runs on with its old selection.
void pick(frmMain& w, const QString& code) {
    const int row = rowOfCode(w, code);
    ASSERT_GE(row, 0) << code.toStdString();
    w.List5->setCurrentRow(row);
    // Moving the current row from code is not a mouse click, so the click handler is called
    // explicitly.
    w.List5_Click();
}

} // namespace

// Runs the filter for each group with each datum and compares the caption and both lists with a
// count taken straight from the catalogue by a separately written query.
TEST_F(MainWindow, FilterCountsMatchTheCatalogue) {
    auto w = makeWindow();
    // The quote in O'Brien would end an SQL string literal early if the datum were pasted into the
    // statement. The expected count binds it as a parameter, so the two agree only if the filter
    // handles the quote too.
    const std::vector<std::string> datums = {"WGS 84", "NAD83", "O'Brien"};
    for (const std::string& group : orv::ProjectionGroups()) {
        for (const std::string& datum : datums) {
            long long want;
            // The unfiltered group counts table Proj, while the other groups count Projections.
            // The geodetic group is matched on the system name, and the datum matters for
            // Transverse Mercator alone.
            if (group == "Select All")
                want = catalogueCount("SELECT COUNT(*) FROM Proj");
            else if (group == "Geodetic Lat/Lon - WGS 84")
                want = catalogueCount("SELECT COUNT(*) FROM Projections WHERE PROJCS = 'WGS 84' COLLATE NOCASE");
            else if (group == "Transverse Mercator")
                want = catalogueCount("SELECT COUNT(*) FROM Projections WHERE PROJECTION = 'Transverse_Mercator' "
                                      "COLLATE NOCASE AND GEOGCS = ? COLLATE NOCASE",
                                      {datum});
            else
                want = catalogueCount("SELECT COUNT(*) FROM Projections WHERE PROJECTION = replace(?, ' ', '_') "
                                      "COLLATE NOCASE",
                                      {group});
            w->Combo6->setEditText(QString::fromStdString(group));
            w->Combo9->setEditText(QString::fromStdString(datum));
            // Seeded with a code so that the empty text expected below proves that filtering
            // cleared it.
            w->text2l->setText("4326");
            w->filterproj_Click();
            const std::string where = group + " / " + datum;
            EXPECT_EQ(w->Label49->text().toStdString(), orv::foundText(static_cast<size_t>(want))) << where;
            EXPECT_EQ(w->List5->count(), want) << where;
            EXPECT_EQ(w->List6->count(), want) << where;
            // isHidden reads the widget's own flag. isVisible would also be false whenever the
            // window itself is not shown, which would hide a wrong state.
            EXPECT_EQ(w->Combo9->isHidden(), group != "Transverse Mercator") << where;
            EXPECT_EQ(w->Label51->isHidden(), group != "Transverse Mercator") << where;
            EXPECT_EQ(w->text2l->text(), "") << where;
        }
    }
    w->Combo6->setEditText("Transverse Mercator");
    w->Combo9->setEditText("WGS 84");
    w->filterproj_Click();
    EXPECT_GT(w->List5->count(), 50) << "the UTM zones on WGS 84";
    EXPECT_GE(rowOfCode(*w, "32633"), 0);

    // An empty group or datum text leaves the lists and only recounts.
    const int before = w->List5->count();
    w->Combo7->setEditText("");
    // Select All has a different row count from the Transverse Mercator set now listed, so an
    // unchanged count shows that the lists were not refilled.
    w->Combo6->setEditText("Select All");
    w->filterproj_Click();
    EXPECT_EQ(w->List5->count(), before);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Follows one picked code to the places that must agree: Text1, the name labels and the epsg entry
// of the current input row.
TEST_F(MainWindow, PickStoresTheCodeInTheDatasetAndTheCurrentRow) {
    auto w = makeWindow();
    w->setDatasetInfo(loadedRaster("/data/scan.tif"));
    w->Check5->setChecked(true);
    // Adds the dataset as row 0. It has no EPSG code yet, which is why the label asks for a
    // coordinate system.
    w->Command11_Click();
    ASSERT_EQ(w->List1->count(), 1);
    EXPECT_EQ(w->Label15->text(), "Please Select the Coordinate System!");
    EXPECT_TRUE(w->Command25->isEnabled());

    pick(*w, "32633");
    EXPECT_EQ(w->Text1->text(), "32633");
    EXPECT_EQ(w->rasterInputs.epsg[0], "32633");
    EXPECT_EQ(w->Label15->text(), "Coordinate System Selected!");
    EXPECT_EQ(w->Label8->text(), "WGS 84 / UTM zone 33N");
    EXPECT_EQ(w->Label9->text(), "WGS 84");
    EXPECT_EQ(w->Label7->text(), "Transverse_Mercator");
    // Records that the names came from the picker and not from the file; the reset test expects
    // this flag to be false again.
    EXPECT_TRUE(w->datasetInfo().namesFromPicker);

    // A code the catalogue lacks still reaches Text1; the names stay empty.
    w->text2l->setText("999999");
    // Applies the code typed in text2l, a second way to pick that does not go through the list.
    w->Command1_Click();
    EXPECT_EQ(w->Text1->text(), "999999");
    EXPECT_EQ(w->Label8->text(), "");

    // After the row is removed the current-row index names no row: a pick
    // then changes the dataset only.
    w->List1->setCurrentRow(0);
    w->Command12_Click();
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_FALSE(w->Command25->isEnabled());
    pick(*w, "4326");
    EXPECT_EQ(w->Text1->text(), "4326");
    // With no rows left, writing epsg[0] would be out of bounds, so the pick has to check the
    // index and must not create an entry either.
    EXPECT_TRUE(w->rasterInputs.epsg.empty());
}

// Moving through List5 by keyboard must apply the system at once; otherwise the highlighted name
// and the code in Text1 would differ.
TEST_F(MainWindow, KeyboardSelectionInTheSystemListIsAPick) {
    auto w = makeWindow();
    w->setDatasetInfo(loadedRaster("/data/scan.tif"));
    pick(*w, "32633");
    ASSERT_EQ(w->Text1->text(), "32633");
    const int row = w->List5->currentRow();

    // Down moves the highlight one row and picks that row's system.
    QTest::keyClick(w->List5, Qt::Key_Down);
    // Asserted before the texts are compared, because Down on the last row would not move and row
    // + 1 would then name no item.
    ASSERT_EQ(w->List5->currentRow(), row + 1);
    EXPECT_EQ(w->Text1->text(), w->List6->item(row + 1)->text().trimmed());
    EXPECT_EQ(w->text2l->text(), w->Text1->text());
    QTest::keyClick(w->List5, Qt::Key_Up);
    EXPECT_EQ(w->Text1->text(), "32633");

    // Type-ahead: the highlighted system is the applied one.
    const QString name = w->List5->item(rowOfCode(*w, "2100"))->text();
    // Qt joins keys typed in quick succession into one search text, so sending the full name lands
    // on a row with that name.
    QTest::keyClicks(w->List5, name);
    // The row is read back instead of assuming that of code 2100: two systems may share a name,
    // and the search may stop at the other one. Text1 has to match whichever row was found.
    const int found = w->List5->currentRow();
    ASSERT_GE(found, 0);
    EXPECT_EQ(w->List5->item(found)->text(), name);
    EXPECT_EQ(w->Text1->text(), w->List6->item(found)->text().trimmed());
}

// Opens a real file whose coordinate system is in the catalogue and checks that the picker is set
// as if the user had filtered and picked it.
TEST_F(MainWindow, AnExactMatchOnOpenSetsThePicker) {
    orvtest::TempDir d{"orv-match"};
    const std::string utm = d.file("utm.tif");
    // A 300 by 200 raster with 3 bands and 10 unit pixels, tagged with code 32633.
    orvtest::makeGeoTiff(utm, 300, 200, 3, 500000, 5000000, 10, 10, 32633);
    auto w = makeWindow();
    // Caption of the unfiltered list, kept to show later that opening the file narrowed it.
    const QString all = w->Label49->text();
    // Queues the answer of the file dialog, so it must come before the open command that asks for
    // it.
    dialogs.files.push_back({QString::fromStdString(utm)});
    ASSERT_TRUE(w->mnuFileOpen_Click());
    EXPECT_EQ(w->Text1->text(), "32633");
    EXPECT_EQ(w->Combo6->currentText(), "Transverse Mercator");
    EXPECT_EQ(w->Combo9->currentText(), "WGS 84");
    EXPECT_EQ(w->text2l->text(), "32633");
    // The lists show the group on that geographic system, the match among them.
    EXPECT_NE(w->Label49->text(), all);
    EXPECT_GE(rowOfCode(*w, "32633"), 0);
    // Code 2100 is in the full list, so its absence proves that the filter was really applied and
    // not just written into the combo boxes.
    EXPECT_LT(rowOfCode(*w, "2100"), 0);
}

// Compares the width of each caption's text with the room its label has, so a longer wording or a
// larger font that would be cut off fails here.
TEST_F(MainWindow, DatasetCaptionsAreShownWhole) {
    auto w = makeWindow();
    auto* frame = w->findChild<QGroupBox*>("frameDataset");
    ASSERT_NE(frame, nullptr);
    int captions = 0;
    for (QLabel* l : frame->findChildren<QLabel*>()) {
        // Captions are recognised by their closing colon; the value labels beside them may hold
        // text of any length.
        if (!l->text().endsWith(':')) continue;
        ++captions;
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
    }
    // Without this lower bound the test would pass when the loop finds no captions at all.
    EXPECT_GE(captions, 15);
}

TEST_F(MainWindow, OutputFormatRules) {
    auto w = makeWindow();
    EXPECT_FALSE(w->Combo2->isEditable()) << "a fixed choice of the four formats";
    // Each row gives the band count text, the format chosen, and the format, extension and message
    // that must result. GIF needs exactly one band: with " 3" or an empty count the choice falls
    // back to JPEG and a message appears.
    struct {
        const char* bands;
        const char* chosen;
        const char* format;
        const char* ext;
        bool message;
    } cases[] = {
        {" 1", "JPEG", "GTiff", "tif", false},
        {" 1", "GIF", "GIF", "gif", false},
        {" 3", "GIF", "JPEG", "jpg", true},
        {"", "GIF", "JPEG", "jpg", true},
        {" 3", "PNG", "PNG", "png", false},
        {" 4", "GTiff", "GTiff", "tif", false},
    };
    for (const auto& c : cases) {
        // Setting a combo box to the text it already shows emits no change signal. Going through
        // PNG makes the return to GTiff a real change, so each row starts from GTiff whatever the
        // previous one left.
        w->Combo2->setCurrentText("PNG");
        w->Combo2->setCurrentText("GTiff");
        w->Label4->setText(c.bands);
        // Cleared after the steps back to GTiff and just before the choice, so that only messages
        // caused by the choice count.
        dialogs.messages.clear();
        w->Combo2->setCurrentText(c.chosen);
        EXPECT_EQ(w->Combo2->currentText().toStdString(), c.format) << c.bands << c.chosen;
        EXPECT_EQ(w->Combo2ext->text().toStdString(), c.ext) << c.bands << c.chosen;
        EXPECT_EQ(dialogs.messages.contains("GIF Format supports 1 band files only!"), c.message) << c.chosen;
    }
}

TEST_F(MainWindow, TransparencyRulesAndLabelCopy) {
    auto w = makeWindow();
    // The upper-case extension checks that the file type is recognised regardless of case.
    w->setDatasetInfo(loadedRaster("/data/MAP.PNG"));
    w->Check4->setChecked(true);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_EQ(w->Combo2->currentText(), "PNG");
    EXPECT_EQ(w->Combo2ext->text(), "png");
    // Transparency forces PNG and locks the format. Unticking unlocks it but leaves PNG chosen;
    // the earlier format is not restored.
    EXPECT_FALSE(w->Combo2->isEnabled());
    w->Check4->setChecked(false);
    EXPECT_TRUE(w->Combo2->isEnabled());
    EXPECT_EQ(w->Combo2->currentText(), "PNG");

    w->setDatasetInfo(loadedRaster("/data/scan.tif", " 1"));
    w->Check4->setChecked(true);
    // The refused tick takes itself back, and the format box must not stay locked by the attempt.
    EXPECT_FALSE(w->Check4->isChecked());
    EXPECT_TRUE(dialogs.messages.contains("This type of raster can not be transparent!"));
    EXPECT_TRUE(w->Combo2->isEnabled());

    w->Check1->setChecked(true);
    EXPECT_TRUE(w->Text11->isEnabled());
    w->Check1->setChecked(false);
    EXPECT_FALSE(w->Text11->isEnabled());

    QTest::mouseClick(w->Label32, Qt::LeftButton);
    // The dataset holds " 10"; the copied text must come without the leading space.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "10");
}

TEST_F(MainWindow, CropBoxesTakeNumbersOnly) {
    auto w = makeWindow();
    w->Check8->setChecked(true);
    EXPECT_TRUE(w->Frame8->isVisibleTo(w.get()));
    // The letter is dropped and the box is full after six characters, so 12a3456789 leaves 123456
    // and the digits 7 to 9 are refused.
    QTest::keyClicks(w->Text10, "12a3456789");
    EXPECT_EQ(w->Text10->text(), "123456");
    QTest::keyClick(w->Text10, Qt::Key_Backspace);
    EXPECT_EQ(w->Text10->text(), "12345") << "Backspace works on a full box";
    // A paste with one bad character is refused whole; it is not reduced to the 9.
    QGuiApplication::clipboard()->setText("9x");
    w->Text8->clear();
    w->Text8->paste();
    EXPECT_EQ(w->Text8->text(), "") << "pasted text is checked too";

    // Switches the editor from sizes to corner coordinates. Coordinates may be negative and
    // fractional, so a minus and a point are accepted, but the e of an exponent is not.
    w->Option3_1->setChecked(true);
    EXPECT_EQ(w->Label59->text(), "LRx:");
    EXPECT_EQ(w->Label60->text(), "LRy:");
    w->Text9->clear();
    QTest::keyClicks(w->Text9, "-12.5e");
    EXPECT_EQ(w->Text9->text(), "-12.5");
    // Clears the editor and also returns it to size mode, which changes the captions back.
    w->Command47_Click();
    EXPECT_TRUE(w->Option3_0->isChecked());
    EXPECT_EQ(w->Label59->text(), "XSize:");
    EXPECT_EQ(w->Text9->text(), "");
}

TEST_F(MainWindow, CropUpdateAndRowClick) {
    auto w = makeWindow();
    int reopened = 0;
    // Stands in for the real raster open, since the paths here do not exist. It counts the calls
    // and checks that reopenflag is already 1 when the open starts.
    w->rasterOpenHook = [&] {
        ++reopened;
        EXPECT_EQ(w->reopenflag, 1);
        return true;
    };
    orv::DatasetInfo d = loadedRaster("/data/scan.tif");
    d.epsgcode = "4326";
    w->setDatasetInfo(d);

    // One raster: the window is saved as row 0 and the editor closes.
    w->Check8->setChecked(true);
    w->Text10->setText("100");
    w->Text8->setText("200");
    w->Text9->setText("1024");
    w->Text2->setText("768");
    w->Command48_Click();
    EXPECT_EQ(w->Label15->text(), "Cropping values Saved!");
    ASSERT_EQ(w->rasterInputs.crops.size(), 1u);
    // The stored order is not that of the boxes: Text10, Text9, Text2 and then Text8, so 100,
    // 1024, 768, 200. Swapping two fields would still compile, as they are all text.
    EXPECT_EQ(w->rasterInputs.crops[0], (orv::CropWindow{"1", "True", "100", "1024", "768", "200"}));
    EXPECT_FALSE(w->Check8->isChecked());
    EXPECT_TRUE(w->Frame8->isHidden());
    EXPECT_EQ(w->Text10->text(), "");

    // Several rasters: a row with a window reopens its raster on a click and
    // fills the editor.
    w->Check5->setChecked(true);
    w->Check8->setChecked(true);
    // Corner mode this time; the values 11 to 19 and 49 to 41 lie inside the raster's extent of 10
    // to 20 by 50 to 40.
    w->Option3_1->setChecked(true);
    w->Text10->setText("11");
    w->Text8->setText("49");
    w->Text9->setText("19");
    w->Text2->setText("41");
    w->Command11_Click();
    ASSERT_EQ(w->List1->count(), 1);
    w->rasterInputs.epsg[0] = "4326";
    w->Check8->setChecked(false);
    w->setDatasetInfo(loadedRaster("/data/other.tif"));
    w->Command11_Click();
    ASSERT_EQ(w->List1->count(), 2);
    // The second raster was added with the editor closed, yet it gets its own crops entry. The
    // vector must stay in step with the rows, because a row number is used to look up its window.
    EXPECT_EQ(w->rasterInputs.crops.size(), 2u);

    w->List1_Click(0);
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(w->Projectimage->text(), "/data/scan.tif");
    EXPECT_TRUE(w->Check8->isChecked());
    EXPECT_TRUE(w->Option3_1->isChecked());
    EXPECT_EQ(w->Text10->text(), "11");
    EXPECT_EQ(w->Text8->text(), "49");
    EXPECT_EQ(w->Text9->text(), "19");
    EXPECT_EQ(w->Text2->text(), "41");
    // A row without a window closes the editor and opens nothing, so the count stays at 1.
    w->List1_Click(1);
    EXPECT_FALSE(w->Check8->isChecked());
    EXPECT_EQ(reopened, 1);

    // Vector rows: the vector crop editor.
    w->Check7->setChecked(true);
    EXPECT_FALSE(w->Check5->isChecked());
    EXPECT_EQ(w->List1->count(), 0) << "the vector mode clears the raster list";
    // An empty raster path leaves a dataset that is identified by its vector file alone.
    orv::DatasetInfo v = loadedRaster("");
    v.vectorfile = "/data/roads.shp";
    w->setDatasetInfo(v);
    w->Check9->setChecked(true);
    w->Text13->setText("11");
    w->Text15->setText("49");
    w->Text14->setText("19");
    w->Text12->setText("41");
    w->Command15_Click();
    ASSERT_EQ(w->List9->count(), 1);
    w->Check9->setChecked(false);
    w->List9_Click(0);
    EXPECT_TRUE(w->Check9->isChecked());
    EXPECT_EQ(w->Text13->text(), "11");
    EXPECT_EQ(w->Text12->text(), "41");
    // Saves the vector window; as with the raster editor, a successful save unticks the box and
    // empties the fields.
    w->Command50_Click();
    EXPECT_EQ(w->Label63->text(), "Cropping values  were Saved!");
    EXPECT_FALSE(w->Check9->isChecked());
    EXPECT_EQ(w->Text13->text(), "");
}

TEST_F(MainWindow, RasterCropReopensTheResult) {
    orvtest::TempDir dir;
    const std::string src = dir.file("scan.tif");
    // The file must really exist here, since the crop runs on it. A pixel size of 10.0 / 2048
    // gives it the same extent as loadedRaster describes.
    orvtest::makeGeoTiff(src, 2048, 2048, 3, 10, 50, 10.0 / 2048, 10.0 / 2048, 4326);
    auto w = makeWindow();
    QString reopenedPath;
    w->rasterOpenHook = [&] {
        reopenedPath = w->Projectimage->text();
        return true;
    };
    orv::DatasetInfo d = loadedRaster(src);
    d.epsgcode = "4326";
    w->setDatasetInfo(d);
    // Set directly instead of through the editor, so this test depends on the crop command alone.
    w->rasterInputs.crops = {orv::CropWindow{"1", "True", "100", "1024", "768", "200"}};
    w->rasterInputs.idvalp = 0;
    ASSERT_TRUE(w->Command51_Click()) << dialogs.messages.join("|").toStdString();
    // The result is written beside the source under the same base name with the extension img, and
    // that new file is the one reopened.
    EXPECT_EQ(reopenedPath.toStdString(), dir.file("scan.img"));
    EXPECT_TRUE(orv::FileExists(dir.file("scan.img")));
    // The window is switched off once applied. Left at "1", it would still be marked for cropping
    // although the reopened raster is already cut.
    EXPECT_EQ(w->rasterInputs.crops[0].check, "0");
    EXPECT_EQ(w->Text1->text(), "4326");

    // A failing tool is reported; nothing is reopened and the window stays.
    orvtest::writeFile(dir.file("bad.tif"), "not a raster");
    w->setDatasetInfo(loadedRaster(dir.file("bad.tif")));
    w->rasterInputs.crops = {orv::CropWindow{"1", "True", "0", "10", "10", "0"}};
    // Both records still hold the successful run and must be emptied, or the checks below would
    // see old results.
    reopenedPath.clear();
    dialogs.messages.clear();
    EXPECT_FALSE(w->Command51_Click());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("could not be cropped"));
    EXPECT_TRUE(reopenedPath.isEmpty());
    EXPECT_EQ(w->rasterInputs.crops[0].check, "1");
}

// Moves the controls away from their defaults, closes the project and compares the outcome with
// two tables: one for texts, one for states. Some entries are expected to survive, so a reset that
// clears too much fails as well.
TEST_F(MainWindow, ResetLeavesEveryControlAsAnEmptyProject) {
    auto w = makeWindow();
    // A full set-up: a raster list with crops, a pick, ticks and options.
    orv::DatasetInfo d = loadedRaster("/data/MAP.PNG");
    d.fieldlist = {"NAME"};
    d.featurecount = "12";
    d.geometry = "Point";
    w->setDatasetInfo(d);
    w->Check5->setChecked(true);
    w->Check8->setChecked(true);
    w->Text10->setText("0");
    w->Text8->setText("0");
    w->Text9->setText("100");
    w->Text2->setText("100");
    w->Command11_Click();
    ASSERT_EQ(w->List1->count(), 1);
    // Besides the code, this sets namesFromPicker, which the close has to undo.
    pick(*w, "4326");
    w->Check4->setChecked(true);
    w->Check3->setChecked(true);
    w->Check1->setChecked(true);
    w->Text11->setText("http://localhost/x/");
    w->Combo5->setCurrentText("80");
    w->Combo4->setCurrentText("HIGH");
    w->projname->setText("Mine");
    w->tilesdirr->setText("/data/tiles");
    w->kmlpath->setText("/data/out");
    w->statlab->setText("Image loaded...");
    w->Combo7->setEditText("NAD83");
    w->Combo6->setEditText("Transverse Mercator");
    w->Combo9->setEditText("NAD83");
    w->filterproj_Click();
    w->pathtogoogle->setText("/opt/ge/google-earth-pro");
    // The button and the flags below are set by hand, because nothing in this test runs the steps
    // that would change them. Without this, their checks after the close could pass without any
    // reset.
    w->Command38->setEnabled(true);
    w->rasterloaded = 1;
    w->pyr2048 = 1;
    w->sizeclass = 1;
    w->singlemode = 1;
    // Drops messages from the set-up, so the final check covers the close alone.
    dialogs.messages.clear();

    w->mnuFileClose_Click();

    // The values are read while the array is built, so it has to come after the close. The loop
    // then reports a mismatch by control name.
    struct {
        const char* what;
        QString got;
        QString want;
    } texts[] = {
        {"Text1", w->Text1->text(), ""},
        {"Projectimage", w->Projectimage->text(), ""},
        {"Rasterfile", w->Rasterfile->text(), ""},
        {"projdir", w->projdir->text(), ""},
        {"kmlpath", w->kmlpath->text(), ""},
        {"tilesdirr", w->tilesdirr->text(), ""},
        {"projname", w->projname->text(), "Default"},
        {"Label1", w->Label1->text(), ""},
        {"Label4", w->Label4->text(), ""},
        {"Label32", w->Label32->text(), ""},
        {"Label45", w->Label45->text(), ""},
        {"Label8", w->Label8->text(), ""},
        {"Label15", w->Label15->text(), ""},
        {"Combo2", w->Combo2->currentText(), "JPEG"},
        {"Combo2ext", w->Combo2ext->text(), "jpg"},
        {"Combo5", w->Combo5->currentText(), "100"},
        {"Combo4", w->Combo4->currentText(), "LOW"},
        {"Combo1", w->Combo1->currentText(), "256x256"},
        {"Combo6", w->Combo6->currentText(), "Select All"},
        {"Label49", w->Label49->text(), QString::fromStdString(orv::foundText(static_cast<size_t>(projRowCount(""))))},
        {"statlab", w->statlab->text(), "Status..."},
        // Left alone.
        {"Text11", w->Text11->text(), "http://localhost/x/"},
        {"Combo7", w->Combo7->currentText(), "NAD83"},
        {"Combo9", w->Combo9->currentText(), "NAD83"},
        {"pathtogoogle", w->pathtogoogle->text(), "/opt/ge/google-earth-pro"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.got.toStdString(), t.want.toStdString()) << t.what;

    // Combo9 keeps its text NAD83 but must be hidden, because the group is back at Select All and
    // the datum no longer applies.
    struct {
        const char* what;
        bool got;
        bool want;
    } states[] = {
        {"List1 empty", w->List1->count() == 0, true},
        {"List9 empty", w->List9->count() == 0, true},
        {"raster rows empty", w->rasterInputs.paths.empty() && w->rasterInputs.crops.empty(), true},
        {"Combo3 empty", w->Combo3->count() == 0, true},
        {"Check4", w->Check4->isChecked(), false},
        {"Check5", w->Check5->isChecked(), false},
        {"Check7", w->Check7->isChecked(), false},
        {"Check8", w->Check8->isChecked(), false},
        {"Check9", w->Check9->isChecked(), false},
        {"Frame8 hidden", w->Frame8->isHidden(), true},
        {"Combo2 enabled", w->Combo2->isEnabled(), true},
        {"Command25", w->Command25->isEnabled(), false},
        {"menstartr", w->menstartr->isEnabled(), false},
        {"Command38", w->Command38->isEnabled(), false},
        {"mnuViewmenfittscreen", w->mnuViewmenfittscreen->isEnabled(), false},
        {"names black", w->datasetInfo().namesFromPicker, false},
        {"Combo9 hidden", w->Combo9->isHidden(), true},
        {"Check3 kept", w->Check3->isChecked(), true},
        {"Check1 kept", w->Check1->isChecked(), true},
        {"flags zero", w->rasterloaded == 0 && w->pyr2048 == 0 && w->sizeclass == 0 && w->singlemode == 0, true},
    };
    for (const auto& s : states) EXPECT_EQ(s.got, s.want) << s.what;
    // The list must be refilled with the full catalogue, not just captioned so: the set-up had
    // narrowed it to Transverse Mercator on NAD83.
    EXPECT_EQ(w->List5->count(), projRowCount(""));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();

    // New Project runs the same reset.
    w->projname->setText("Again");
    // A real click is sent instead of a handler call, so the button's connection is tested too.
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    EXPECT_EQ(w->projname->text(), "Default");
}
