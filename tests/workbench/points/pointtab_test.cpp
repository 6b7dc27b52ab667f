#include "workbench/points/pointtab.h"
#include "workbench/points/pointtranslate.h"
#include "workbench/points/pointgrid.h"
#include "workbench/batch/wbcontext.h"
#include "catalogue/crspickerview.h"
#include "fakes.h"
#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

using namespace orv;

namespace {

class PointTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        Catalogue::setDefaultPath(ORV_TEST_CATALOGUE);
        picker = std::make_unique<CrsTwinPicker>();
        ctx.picker = picker.get();
        ctx.statlab = &statlab;
        tab = std::make_unique<PointTab>(ctx);
    }
    void TearDown() override {
        tab.reset();
        Catalogue::setDefaultPath("");
    }

    void pick(const QString& code, bool source) {
        for (int i = 0; i < picker->List6->count(); ++i)
            if (picker->List6->item(i)->text() == code) {
                picker->List5->setCurrentRow(i);
                picker->List5_Click();
                source ? picker->Command2_Click() : picker->Command3_Click();
                return;
            }
        FAIL() << "code not listed: " << code.toStdString();
    }
    void systems(const QString& src, const QString& dst) {
        pick(src, true);
        pick(dst, false);
    }
    QString cell(int r, int c) const {
        auto* it = tab->MSFlexGrid1->item(r, c);
        return it ? it->text() : QString();
    }
    void load(const std::string& path, int filterIndex) {
        dialogs.files.push_back({QString::fromStdString(path), filterIndex});
        tab->Command33_Click();
    }
    void map(const QString& x, const QString& y, const QString& ox, const QString& oy) {
        tab->Combo14->setCurrentText(x);
        tab->Combo15->setCurrentText(y);
        tab->Combo16->setCurrentText(ox);
        tab->Combo17->setCurrentText(oy);
    }
    // A point typed into the boxes is translated as a single point, not as
    // a table.
    void expectSinglePointMode() {
        tab->InX->setText("15");
        tab->InY->setText("48");
        dialogs.messages.clear();
        tab->Command32_Click();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        EXPECT_FALSE(tab->OutX->text().isEmpty());
    }
    QStringList items(QComboBox* c) const {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }

    orvtest::ScriptedDialogs dialogs;
    orvtest::TempDir dir;
    WorkbenchContext ctx;
    QLabel statlab;
    std::unique_ptr<CrsTwinPicker> picker;
    std::unique_ptr<PointTab> tab;
};

constexpr int kText = 1, kCsv = 2, kDbase3 = 3, kWorkbook = 6, kXml = 8;   // 0-based entries of the load dialog

// A table of one text field and a record per value, written by GDAL's
// driver of that name.
void writeTable(const char* driver, const std::string& path, const char* layer, const char* field,
                std::initializer_list<const char*> values) {
    GDALAllRegister();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver);
    ASSERT_NE(drv, nullptr);
    GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(ds, nullptr);
    OGRLayer* l = ds->CreateLayer(layer, nullptr, wkbNone, nullptr);
    ASSERT_NE(l, nullptr);
    OGRFieldDefn f(field, OFTString);
    ASSERT_EQ(l->CreateField(&f), OGRERR_NONE);
    for (const char* v : values) {
        OGRFeatureUniquePtr rec(OGRFeature::CreateFeature(l->GetLayerDefn()));
        rec->SetField(0, v);
        ASSERT_EQ(l->CreateFeature(rec.get()), OGRERR_NONE);
    }
}

} // namespace

TEST_F(PointTabTest, OpensEmptyAndClearAllKeepsTheSize) {
    auto* g = tab->MSFlexGrid1;
    EXPECT_EQ(g->rowCount(), 20);
    EXPECT_EQ(g->columnCount(), 20);
    EXPECT_EQ(cell(0, 0), "Longitude (X In)");
    EXPECT_EQ(cell(0, 3), "Latitude (Y Out)");
    EXPECT_TRUE(tab->Option1_2->isChecked());
    EXPECT_EQ(tab->Text19->toPlainText(), "Point to Point Translation\n");

    const std::string f = dir.file("t.csv");
    orvtest::writeFile(f, "a,b,c,d\n1,2,3,4\n5,6,7,8\n");
    tab->Combo13->setCurrentText("Comma {,}");
    tab->Check6->setChecked(true);
    load(f, kCsv);
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->columnCount(), 6);
    EXPECT_EQ(cell(0, 4), "Col4");
    EXPECT_EQ(cell(2, 3), "8");
    EXPECT_EQ(items(tab->Combo14), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(items(tab->Combo16), QStringList({"Col4", "Col5"}));
    EXPECT_EQ(tab->Combo14->currentText(), "");

    map("a", "b", "Col4", "Col5");
    tab->Command4_Click();
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->columnCount(), 6);
    EXPECT_EQ(cell(0, 0), "Longitude (X In)");
    EXPECT_EQ(cell(0, 4), "");
    EXPECT_EQ(cell(2, 3), "");
    EXPECT_EQ(tab->Combo14->currentText(), "");
    EXPECT_EQ(tab->Combo14->count(), 4);
    EXPECT_EQ(tab->batchfile[0]->text(), "");   // back in single-point mode
    EXPECT_EQ(tab->Text19->toPlainText(), "Point to Point Translation");
}

TEST_F(PointTabTest, SinglePoint) {
    dialogs.messages.clear();
    tab->InX->setText("12 30 45");
    tab->Command32_Click();
    EXPECT_EQ(dialogs.messages, QStringList({kNoSystemsMessage}));

    systems("4326", "32633");
    tab->InX->setText("15.5");
    tab->InY->setText("48.2");
    tab->Command32_Click();
    const PointOutput want =
        PointTranslator(ctx.selection().source.proj4, ctx.selection().target.proj4).translate(15.5, 48.2);
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_EQ(tab->OutX->text().toStdString(), want.outX);
    EXPECT_EQ(tab->OutY->text().toStdString(), want.outY);
    EXPECT_TRUE(tab->Command31->isEnabled());
    EXPECT_TRUE(tab->Command33->isEnabled());

    // And back into degrees, minutes and seconds.
    picker->Command5_Click();
    picker->Command6_Click();
    systems("32633", "4326");
    tab->InX->setText(tab->OutX->text());
    tab->InY->setText(tab->OutY->text());
    tab->Option1_0->setChecked(true);
    tab->Command32_Click();
    EXPECT_EQ(tab->OutX->text(), "15 30 00E");
    EXPECT_EQ(tab->OutY->text(), "48 12 00N");

    // A projected source needs numbers: the error report naming the box,
    // and no earlier result left beside the new input.
    tab->InX->setText("abc");
    dialogs.messages.clear();
    tab->Command32_Click();
    EXPECT_EQ(tab->OutX->text(), "");
    EXPECT_EQ(tab->OutY->text(), "");
    EXPECT_EQ(dialogs.messages,
              QStringList({"Error Number 13 Source Point, Longitude X: \"abc\" is no number"}));
    EXPECT_TRUE(tab->Text19->toPlainText().endsWith("\nError :13 Source Point, Longitude X: \"abc\" is no number"));
    EXPECT_EQ(statlab.text(), "...");
}

// The single point's boxes are read whole: a projected source takes one
// plain decimal number (a leading minus, digits, at most one point), a
// geographic source one angle (such a number, or pasted degrees, minutes and
// seconds with a hemisphere letter). Anything else is refused naming its
// box, never read in part ("1,5" as 1, "3.25e1" as 3.25); a failed point
// empties the target boxes.
TEST_F(PointTabTest, SinglePointBoxesAreReadWhole) {
    struct {
        QString src, dst;
        QString x, y;
        QString refused; // the message, empty when the point is translated
        double lon = NAN, lat = NAN; // the degrees translated, when not the texts themselves
    } cases[] = {
        {"4326", "32633", "", "48", "Source Point, Longitude X: the box is empty"},
        {"4326", "32633", "15", " ", "Source Point, Latitude Y: the box is empty"},
        {"4326", "32633", "abc", "48", "Source Point, Longitude X: \"abc\" is no angle"},
        {"4326", "32633", "1,5", "48", "Source Point, Longitude X: \"1,5\" is no angle"},
        {"4326", "32633", "15", "3.25e1", "Source Point, Latitude Y: \"3.25e1\" is no angle"},
        {"4326", "32633", "15", "N48", "Source Point, Latitude Y: \"N48\" is no angle"},
        {"4326", "32633", "12abc", "48", "Source Point, Longitude X: \"12abc\" is no angle"},
        {"4326", "32633", "12 30 45 15", "48", "Source Point, Longitude X: \"12 30 45 15\" is no angle"},
        {"4326", "32633", "+15", "48", "Source Point, Longitude X: \"+15\" is no angle"},
        {"4326", "32633", "1.2.3", "48", "Source Point, Longitude X: \"1.2.3\" is no angle"},
        {"4326", "32633", "-", "48", "Source Point, Longitude X: \"-\" is no angle"},
        {"4326", "32633", "15", "4-8", "Source Point, Latitude Y: \"4-8\" is no angle"},
        {"4326", "32633", "15WE", "48", "Source Point, Longitude X: \"15WE\" is no angle"},
        {"32633", "4326", "500100,5", "5300000", "Source Point, Longitude X: \"500100,5\" is no number"},
        {"32633", "4326", "500100", "5.3e6", "Source Point, Latitude Y: \"5.3e6\" is no number"},
        {"32633", "4326", "500100", "inf", "Source Point, Latitude Y: \"inf\" is no number"},
        {"4326", "32633", "1.5", "48", ""},
        {"4326", "32633", "-1.5", "-48.25", ""},
        {"4326", "32633", ".5", "48.", ""},
        // Pasted degrees, minutes and seconds, as the table cells hold them.
        {"4326", "32633", "12 30 45", "48 15", "", 12.5125, 48.25},
        {"4326", "32633", "15W", "33 24 S", "", -15, -33.4},
        {"32633", "4326", "500100.5", "5300000", ""},
        {"32633", "4326", " -500100.5 ", "5300000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.src + ": " + c.x + " / " + c.y).toStdString());
        picker->Command5_Click();
        picker->Command6_Click();
        systems(c.src, c.dst);
        tab->OutX->setText("500000");
        tab->OutY->setText("5300000");
        tab->InX->setText(c.x);
        tab->InY->setText(c.y);
        dialogs.messages.clear();
        tab->Command32_Click();
        if (c.refused.isEmpty()) {
            const PointOutput want = PointTranslator(ctx.selection().source.proj4, ctx.selection().target.proj4)
                                         .translate(std::isnan(c.lon) ? c.x.toDouble() : c.lon,
                                                    std::isnan(c.lat) ? c.y.toDouble() : c.lat);
            ASSERT_TRUE(want.ok) << want.error;
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
            EXPECT_EQ(tab->OutX->text().toStdString(), want.outX);
            EXPECT_EQ(tab->OutY->text().toStdString(), want.outY);
            continue;
        }
        EXPECT_EQ(dialogs.messages, QStringList({"Error Number 13 " + c.refused}));
        EXPECT_TRUE(tab->Text19->toPlainText().endsWith("\nError :13 " + c.refused));
        EXPECT_EQ(tab->OutX->text(), "");
        EXPECT_EQ(tab->OutY->text(), "");
    }
    // A point PROJ cannot move.
    tab->InX->setText("15");
    tab->InY->setText("95");
    picker->Command5_Click();
    picker->Command6_Click();
    systems("4326", "32633");
    dialogs.messages.clear();
    tab->Command32_Click();
    EXPECT_EQ(dialogs.messages, QStringList({"Error in Transformation!\nLongitude X: 15\nLatitude Y: 95"}));
    EXPECT_EQ(tab->OutX->text(), "");
    // A typed negative longitude is translated as negative.
    tab->InX->clear();
    QTest::keyClicks(tab->InX, "-1.5");
    tab->InY->setText("48");
    tab->Command32_Click();
    const PointOutput want =
        PointTranslator(ctx.selection().source.proj4, ctx.selection().target.proj4).translate(-1.5, 48);
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_EQ(tab->OutX->text().toStdString(), want.outX);
}

TEST_F(PointTabTest, KeyFilterOfThePointBoxes) {
    QTest::keyClicks(tab->InX, "-1a2, .5 W-");
    EXPECT_EQ(tab->InX->text(), "-12.5");
    QTest::keyClick(tab->InX, Qt::Key_Backspace);
    EXPECT_EQ(tab->InX->text(), "-12.");
    // A minus sign goes only to the start, once; typed over a selection
    // that takes the start it replaces it.
    tab->InX->setCursorPosition(0);
    QTest::keyClicks(tab->InX, "-");
    EXPECT_EQ(tab->InX->text(), "-12.");
    tab->InX->setCursorPosition(1);
    QTest::keyClicks(tab->InX, "-");
    EXPECT_EQ(tab->InX->text(), "-12.");
    tab->InX->selectAll();
    QTest::keyClicks(tab->InX, "-7");
    EXPECT_EQ(tab->InX->text(), "-7");
    tab->InX->setText("-12 30W");   // pasted or set text is not filtered
    EXPECT_EQ(tab->InX->text(), "-12 30W");
}

// A semicolon file with a header line and Unix line ends, 4326 to 27700.
TEST_F(PointTabTest, TextTableTranslation) {
    const std::string f = dir.file("points.txt");
    const std::string bytes =
        "name;lon;lat\n"
        "\"A, B\";0;51.5\n"
        "equator;-2;0\n"
        "bad;200;95\n"
        "after;-3;55\n";
    orvtest::writeFile(f, bytes);
    systems("4326", "27700");
    tab->Combo13->setCurrentText("Semicolon {;}");
    tab->Check6->setChecked(true);
    load(f, kText);
    ASSERT_EQ(tab->MSFlexGrid1->columnCount(), 5);
    ASSERT_EQ(tab->MSFlexGrid1->rowCount(), 5);
    EXPECT_EQ(cell(1, 0), "A, B");
    EXPECT_EQ(orvtest::readFile(f), bytes);

    map("lon", "lat", "Col3", "Col4");
    dialogs.messages.clear();
    tab->Command32_Click();
    // The output columns are as wide as their numbers.
    for (int c : {3, 4})
        EXPECT_GE(tab->MSFlexGrid1->columnWidth(c), tab->MSFlexGrid1->fontMetrics().horizontalAdvance(cell(1, c)));
    const QString summary = "Translation is Done! Rows translated: 3, failed: 1.";
    EXPECT_EQ(dialogs.messages, QStringList({summary}));
    EXPECT_EQ(statlab.text(), summary);
    EXPECT_EQ(cell(0, 1), "Longitude");
    EXPECT_EQ(cell(0, 2), "Latitude");
    EXPECT_EQ(cell(0, 3), "X-Out");
    EXPECT_EQ(cell(0, 4), "Y-Out");
    const PointTranslator t(ctx.selection().source.proj4, ctx.selection().target.proj4);
    ASSERT_TRUE(t.ok()) << t.error();
    for (auto [row, x, y] : {std::tuple{1, 0.0, 51.5}, {2, -2.0, 0.0}, {4, -3.0, 55.0}}) {
        const PointOutput want = t.translate(x, y);
        EXPECT_EQ(cell(row, 3).toStdString(), want.outX) << row;
        EXPECT_EQ(cell(row, 4).toStdString(), want.outY) << row;
    }
    EXPECT_EQ(cell(3, 3), "");
    EXPECT_EQ(cell(3, 4), "");
    const QStringList log = tab->Text19->toPlainText().split('\n');
    EXPECT_EQ(log.filter("row ").size(), 1);
    EXPECT_TRUE(log.filter("row ").value(0).startsWith("row 3: "));
    EXPECT_EQ(orvtest::readFile(f), bytes);

    // The mapping follows the renamed headers: a second run works alike.
    EXPECT_EQ(tab->Combo14->currentText(), "Longitude");
    EXPECT_EQ(items(tab->Combo15), QStringList({"name", "Longitude", "Latitude"}));
    dialogs.messages.clear();
    tab->Command32_Click();
    EXPECT_EQ(dialogs.messages, QStringList({summary}));
}

TEST_F(PointTabTest, MappingRefusalsWriteNothing) {
    const std::string f = dir.file("p.csv");
    orvtest::writeFile(f, "x,y\n10,20\n");
    systems("4326", "32633");
    tab->Combo13->setCurrentText("Comma {,}");
    tab->Check6->setChecked(true);
    load(f, kCsv);
    struct {
        QString x, y, ox, oy;
        QString message;
    } cases[] = {
        {"", "y", "Col2", "Col3", kSettingsMissingMessage},
        {"X", "y", "Col2", "Col3", "No column header is named \"X\"! The headers are: x, y, Col2, Col3."},
        {"x", "y", "Col2", "Col7", "The output column Col7 is not in the table!"},
    };
    for (const auto& c : cases) {
        map(c.x, c.y, c.ox, c.oy);
        dialogs.messages.clear();
        tab->Command32_Click();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.message)) << dialogs.messages[0].toStdString();
        EXPECT_EQ(cell(0, 0), "x");
        EXPECT_EQ(cell(1, 2), "");
    }
    // An unset selection is told before anything else.
    picker->Command6_Click();
    map("x", "y", "Col2", "Col3");
    dialogs.messages.clear();
    tab->Command32_Click();
    EXPECT_EQ(dialogs.messages, QStringList({kNoSystemsMessage}));
}

TEST_F(PointTabTest, RenamingAHeader) {
    const std::string f = dir.file("p.csv");
    orvtest::writeFile(f, "x,y\n10,20\n");
    tab->Combo13->setCurrentText("Comma {,}");
    tab->Check6->setChecked(true);
    load(f, kCsv);
    tab->Combo14->setCurrentText("x");
    struct {
        orv::MsgAnswer answer;
        QString name;   // empty: the input box is cancelled
        QString header;
    } steps[] = {
        {orv::MsgAnswer::No, "lon", "x"},
        {orv::MsgAnswer::Yes, "", "x"},
        {orv::MsgAnswer::Yes, "X coord", "x"},
        {orv::MsgAnswer::Yes, "Xcoord", "Xcoord"},
    };
    for (const auto& s : steps) {
        dialogs.answers.push_back(s.answer);
        if (!s.name.isEmpty()) dialogs.texts.push_back(s.name);
        tab->MSFlexGrid1_Click(1, 0);   // a data cell names its column
        EXPECT_EQ(cell(0, 0), s.header);
        dialogs.texts.clear();
    }
    EXPECT_EQ(items(tab->Combo14), QStringList({"Xcoord", "y"}));
    EXPECT_EQ(tab->Combo14->currentText(), "Xcoord");
    // Return answers No.
    const auto& asked = dialogs.shown.last();
    EXPECT_EQ(asked.text, "Do you want to rename the header of this column?");
    EXPECT_EQ(asked.style.caption, "Rename this column header");
    EXPECT_EQ(asked.style.defaultButton, orv::MsgAnswer::No);
    EXPECT_EQ(asked.style.icon, orv::MsgIcon::Critical);
}

// After Clear All a typed point is translated again: the tab has left the
// table it had loaded.
TEST_F(PointTabTest, ClearAllReturnsToSinglePoint) {
    const std::string f = dir.file("p.csv");
    orvtest::writeFile(f, "x,y\n10,20\n");
    systems("4326", "32633");
    tab->Combo13->setCurrentText("Comma {,}");
    load(f, kCsv);
    tab->Command4_Click();
    expectSinglePointMode();
}

TEST_F(PointTabTest, XmlLoadBrowserAndFailure) {
    const std::string f = dir.file("pts.xml"), bad = dir.file("bad.xml");
    orvtest::writeFile(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Points_Database>\r\n"
                          "  <Point><X>1</X><Y>2</Y></Point>\r\n  <Point><X>3</X><Y>4</Y></Point>\r\n"
                          "  <Point><X>M&#xFC;nchen &amp; Co</X><Y>6</Y></Point>\r\n</Points_Database>\r\n");
    orvtest::writeFile(bad, "<a>\r\n<b>1</c>\r\n</a>");
    load(f, kXml);
    EXPECT_FALSE(tab->Frame17->isHidden());
    EXPECT_TRUE(tab->Frame16->isHidden());
    EXPECT_EQ(tab->MSFlexGrid1->rowCount(), 4);
    EXPECT_EQ(tab->MSFlexGrid1->columnCount(), 4);
    EXPECT_EQ(cell(0, 0), "Col0");
    EXPECT_EQ(cell(2, 1), "4");
    EXPECT_EQ(cell(3, 0), QString::fromUtf8("M\xC3\xBCnchen & Co"));
    EXPECT_EQ(items(tab->Combo16), QStringList({"Col2", "Col3"}));

    QTreeWidget* t = tab->xmlTree;
    ASSERT_EQ(t->topLevelItemCount(), 2);
    EXPECT_EQ(t->topLevelItem(0)->text(0), "<?xml ... ?>");
    QTreeWidgetItem* root = t->topLevelItem(1);
    EXPECT_EQ(root->text(0), "Points_Database");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toString(), "k5");
    QTreeWidgetItem* k7 = root->child(1)->child(1);
    EXPECT_EQ(k7->data(0, Qt::UserRole).toString(), "k7");
    tab->xmlTree_NodeClick(k7);
    EXPECT_EQ(tab->Label81->text(), "Y: 4");
    tab->xmlTree_NodeClick(t->topLevelItem(0));
    EXPECT_EQ(tab->Label81->text(), "encoding: UTF-8\r\n");

    // A file that does not parse: the error report; the table, the tree and
    // its nodes stay as they were.
    dialogs.messages.clear();
    load(bad, kXml);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "Error Number 43 Mismatched tag: 'b' at line 2 [10]");
    EXPECT_TRUE(tab->Text19->toPlainText().endsWith("\nError :43 Mismatched tag: 'b' at line 2 [10]"));
    EXPECT_EQ(t->topLevelItemCount(), 2);
    EXPECT_EQ(cell(2, 1), "4");
    tab->xmlTree_NodeClick(k7);
    EXPECT_EQ(tab->Label81->text(), "Y: 4");
    EXPECT_EQ(tab->batchfile[0]->text().toStdString(), f);
}

TEST_F(PointTabTest, DatabaseEntriesAndCancel) {
    const std::string f = dir.file("pts.dbf");
    orvtest::writeFile(f, "x");
    dialogs.messages.clear();
    load(f, kDbase3);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("cannot be opened as a dBASE table")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(cell(0, 0), "Longitude (X In)");   // the grid as the window opened it
    EXPECT_EQ(tab->batchfile[0]->text(), "");
    EXPECT_EQ(dialogs.lastFilters.size(), 9);
    EXPECT_EQ(dialogs.lastFilters.value(8), "Simple XML (*.xml)");
    EXPECT_EQ(dialogs.lastFilters.value(6), "Excel (*.xls *.xlsx)");   // the export's own workbooks load back

    // A cancelled dialog changes nothing.
    dialogs.messages.clear();
    tab->Command33_Click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(cell(0, 0), "Longitude (X In)");
    EXPECT_EQ(tab->batchfile[0]->text(), "");
}

// A table that loads with memo cells left empty says so, in a message and
// in the log.
TEST_F(PointTabTest, ALoadTellsOfMemosLeftEmpty) {
    // dBASE III with memo: NAME C 4, NOTE M 10; one record whose memo is at
    // block 1 of a .dbt that is not there.
    std::string h(32, '\0');
    h[0] = char(0x83), h[4] = 1, h[8] = char(97), h[10] = 15;
    for (auto [name, type, len] : {std::tuple{"NAME", 'C', 4}, {"NOTE", 'M', 10}}) {
        std::string d(32, '\0');
        d.replace(0, 4, name);
        d[11] = type, d[16] = char(len);
        h += d;
    }
    orvtest::writeFile(dir.file("memo.dbf"), h + "\r" + " Graz         1" + "\x1A");
    load(dir.file("memo.dbf"), kDbase3);
    EXPECT_EQ(cell(1, 0), "Graz");
    EXPECT_EQ(cell(1, 1), "");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("the memo column Col1 (NOTE) is left empty"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(tab->Text19->toPlainText().endsWith(dialogs.messages[0]));
}

// A load is a run: while the table prompt is up (and the readers pump
// events) the window's close waits and the other commands are off.
TEST_F(PointTabTest, ALoadHoldsTheRun) {
    const std::string path = dir.file("pts.xlsx");
    writeTable("XLSX", path, "Points", "Lon", {"12 30 45E"});
    struct Probe : orvtest::ScriptedDialogs {
        WorkbenchContext* ctx = nullptr;
        QPushButton* load = nullptr;
        bool running = false, loadEnabled = true;
        bool inputText(QWidget* w, const QString& caption, const QString& prompt, QString& text) override {
            running = ctx->running();
            loadEnabled = load->isEnabled();
            return ScriptedDialogs::inputText(w, caption, prompt, text);
        }
    } probe;
    probe.ctx = &ctx;
    probe.load = tab->Command33;
    probe.files.push_back({QString::fromStdString(path), kWorkbook});
    probe.texts.push_back("Points");
    tab->Command33_Click();
    EXPECT_TRUE(probe.running);
    EXPECT_FALSE(probe.loadEnabled);
    EXPECT_FALSE(ctx.running());
    EXPECT_TRUE(tab->Command33->isEnabled());
    EXPECT_EQ(cell(1, 0), "12 30 45E");
}

// The tab is reset only once a table has been read: Escape at the file
// dialog or at the table prompt, and a file that cannot be read, keep the
// table there is with its translated rows; an XML file without records is
// read, and leaves the tab translating single points on the empty grid.
TEST_F(PointTabTest, LoadsThatReadNoTableKeepTheCurrentOne) {
    const std::string wide = dir.file("wide.csv");
    orvtest::writeFile(wide, "a,b,c,d,e,f,g,h\n1,2,3,4,5,6,7,8\n1,2,3,4,5,6,7,8\n1,2,3,4,5,6,7,8\n");
    const std::string mismatched = dir.file("mismatched.xml"), cut = dir.file("cut.dbf"), book = dir.file("pts.xlsx"),
                      empty = dir.file("empty.xml");
    orvtest::writeFile(mismatched, "<t>\r\n<r><x>1</y></r>\r\n</t>");
    orvtest::writeFile(empty, "<?xml version=\"1.0\"?>\r\n<t/>\r\n");
    writeTable("ESRI Shapefile", cut, "pts", "Name", {"Graz", "Wien", "Linz"});
    const std::string whole = orvtest::readFile(cut);
    orvtest::writeFile(cut, whole.substr(0, whole.size() - 12));
    writeTable("XLSX", book, "Points", "Lon", {"15"});
    systems("4326", "32633");
    tab->Combo13->setCurrentText("Comma {,}");
    tab->Check6->setChecked(true);
    load(wide, kCsv);
    ASSERT_EQ(tab->MSFlexGrid1->columnCount(), 10);
    map("a", "b", "Col8", "Col9");
    tab->Command32_Click();
    const CellTable translated = gridSnapshot(tab->MSFlexGrid1);
    ASSERT_FALSE(cell(1, 8).isEmpty());
    const QString log = tab->Text19->toPlainText();
    struct {
        const char* what;
        std::string path;     // empty: the file dialog is left with Escape
        int filter;
        const char* answer;   // to the table prompt; nullptr: Escape there, or none asked
        QString message;      // the start of the last message shown; empty: none
    } loads[] = {
        {"file dialog left with Escape", "", kCsv, nullptr, ""},
        {"Table Name left with Escape", book, kWorkbook, nullptr, "Please Select the table you want to load! [Points]"},
        {"Table Name answered with an empty Return", book, kWorkbook, "",
         "Please Select the table you want to load! [Points]"},
        {"XML with a mismatched tag", mismatched, kXml, nullptr, "Error Number 43 Mismatched tag: 'x'"},
        {"dBASE table with its end cut off", cut, kDbase3, nullptr, "Error Number 3049 "},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.what);
        dialogs.messages.clear();
        if (l.answer) dialogs.texts.push_back(QString::fromLatin1(l.answer));
        if (l.path.empty()) tab->Command33_Click();
        else load(l.path, l.filter);
        if (l.message.isEmpty()) EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        else EXPECT_TRUE(dialogs.messages.value(dialogs.messages.size() - 1).startsWith(l.message))
            << dialogs.messages.join('|').toStdString();
        EXPECT_EQ(gridSnapshot(tab->MSFlexGrid1), translated);
        EXPECT_EQ(tab->batchfile[0]->text().toStdString(), wide);
        EXPECT_EQ(tab->Combo14->currentText(), "Longitude");
        EXPECT_TRUE(tab->Text19->toPlainText().startsWith(log));
    }
    // The table is still there to translate again and to export.
    dialogs.messages.clear();
    tab->Command32_Click();
    EXPECT_EQ(dialogs.messages, QStringList({"Translation is Done! Rows translated: 3, failed: 0."}));

    // An XML file without records is read: the empty grid, single points.
    load(empty, kXml);
    EXPECT_EQ(tab->batchfile[0]->text(), "");
    EXPECT_EQ(tab->MSFlexGrid1->rowCount(), 20);
    EXPECT_EQ(tab->MSFlexGrid1->columnCount(), 20);
    EXPECT_EQ(cell(0, 0), "Longitude (X In)");
    for (int c = 4; c < 10; ++c) EXPECT_EQ(cell(0, c), "") << c;
    EXPECT_EQ(cell(1, 0), "");
    expectSinglePointMode();

    // A narrower, shorter table after the wide one: only its own rows and
    // columns; a table of headers only is its header row alone.
    load(wide, kCsv);
    const std::string narrow = dir.file("narrow.csv");
    orvtest::writeFile(narrow, "x,y\n10,20\n");
    load(narrow, kCsv);
    EXPECT_EQ(tab->MSFlexGrid1->columnCount(), 4);
    EXPECT_EQ(tab->MSFlexGrid1->rowCount(), 2);
    EXPECT_EQ(tab->MSFlexGrid1->columnWidth(3), tab->MSFlexGrid1->columnWidth(0));
    orvtest::writeFile(narrow, "x,y\n");
    load(wide, kCsv);
    load(narrow, kCsv);
    EXPECT_EQ(tab->MSFlexGrid1->columnCount(), 4);
    EXPECT_EQ(tab->MSFlexGrid1->rowCount(), 1);
    EXPECT_EQ(tab->batchfile[0]->text().toStdString(), narrow);
}

// At open the HTML options lie on top of the XML browser, both shown; the
// tree under them takes no focus until an XML load shows it.
TEST_F(PointTabTest, HtmlOptionsOnTopOfTheBrowserAtOpen) {
    tab->resize(700, 700);
    EXPECT_TRUE(tab->Frame16->isVisibleTo(tab.get()));
    EXPECT_TRUE(tab->Frame17->isVisibleTo(tab.get()));
    const QPoint centre = tab->Frame16->geometry().center();
    QWidget* top = tab->Frame2->childAt(centre);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top == tab->Frame16 || tab->Frame16->isAncestorOf(top)) << top->objectName().toStdString();
    EXPECT_EQ(tab->xmlTree->focusPolicy(), Qt::NoFocus);
    // Each frame hides the other in the page's light blue, not in a grey of its own.
    for (QGroupBox* f : {tab->Frame16, tab->Frame17}) {
        const QImage img = f->grab().toImage();
        // Right of the title, above the frame's line.
        EXPECT_EQ(img.pixelColor(img.width() - 4, 2), QColor(187, 206, 246)) << f->objectName().toStdString();
    }

    // The caption of the output format list.
    QStringList captions;
    for (QLabel* l : tab->Frame2->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) captions << l->text();
    EXPECT_TRUE(captions.contains("Output File Format:")) << captions.join('|').toStdString();
}

// The keyboard alone: Tab and Shift+Tab leave the grid like any other
// control, Ctrl+Tab goes to the next page, and Tab from the first box
// reaches every control of the tab in order, up to Export.
TEST_F(PointTabTest, TheKeyboardLeavesTheGridAndReachesExport) {
    QTabWidget pages;
    pages.addTab(new QWidget, "Other");
    pages.addTab(tab.get(), "Point to Point Translation");
    pages.setCurrentIndex(1);
    pages.resize(720, 720);
    pages.show();
    QApplication::setActiveWindow(&pages);
    auto named = [this](QWidget* w) {
        for (; w && w != tab.get(); w = w->parentWidget())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
        return QString();
    };

    QTableWidget* g = tab->MSFlexGrid1;
    g->setCurrentCell(1, 1);
    for (auto [key, mod, leaves] : {std::tuple{Qt::Key_Tab, Qt::NoModifier, "Check6"},
                                    std::tuple{Qt::Key_Backtab, Qt::ShiftModifier, "Option1_2"}}) {
        g->setFocus();
        ASSERT_TRUE(g->hasFocus());
        QTest::keyClick(g, key, mod);
        EXPECT_FALSE(g->hasFocus());
        EXPECT_EQ(named(QApplication::focusWidget()), leaves);
    }
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.currentIndex(), 0);
    pages.setCurrentIndex(1);

    // From the first box to Export.
    tab->InX->setFocus();
    QStringList walk{named(QApplication::focusWidget())};
    for (int i = 0; i < 40 && walk.last() != "Command31"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk << named(QApplication::focusWidget());
    }
    const QStringList want{"InX",      "InY",      "OutX",     "OutY",      "Option1_2", "MSFlexGrid1",
                           "Check6",   "Combo14",  "Combo15",  "Combo16",   "Combo17",   "Combo13",
                           "Combo18",  "Text26_0", "Combo20_0", "Combo21",  "Combo20_3", "Combo20_2",
                           "Combo20_5", "batchfile_1", "batchfile_2", "batchfile_3", "batchfile_4", "batchfile_5",
                           "batchfile_6", "Command33", "Command4", "Command32", "Command31"};
    EXPECT_EQ(walk, want);
    pages.removeTab(1);
    tab->setParent(nullptr);
}

// A table with headers that are no plain names (".", "-", "°", a leading
// digit) is exported as XML that loads back, every value in its column.
TEST_F(PointTabTest, XmlExportWithAwkwardHeadersLoadsBack) {
    const std::string f = dir.file("p.txt"), x = dir.file("p.xml");
    orvtest::writeFile(f, "X.Out;Y-Out;H\xC3\xB6he;Lat \xC2\xB0;1st\n15;48;300;a;b\n");
    tab->Combo13->setCurrentText("Semicolon {;}");
    tab->Check6->setChecked(true);
    load(f, kText);
    tab->Combo18->addItem("XML File");
    tab->Combo18->setCurrentText("XML File");
    dialogs.files.push_back({QString::fromStdString(x)});
    tab->Command31_Click();
    ASSERT_TRUE(orvtest::fileExists(x));
    dialogs.messages.clear();
    load(x, kXml);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    QStringList headers;
    for (int c = 0; c < tab->MSFlexGrid1->columnCount(); ++c) headers << cell(0, c);
    EXPECT_EQ(headers, QStringList({"Col0", "Col1", "Col2", "Col3", "Col4", "Col5", "Col6", "Col7", "Col8"}));
    EXPECT_EQ(QStringList({cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3), cell(1, 4)}),
              QStringList({"15", "48", "300", "a", "b"}));
    EXPECT_EQ(tab->batchfile[0]->text().toStdString(), x);
}
