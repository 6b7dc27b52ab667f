// The point tab's export as the user drives it: the format list, the HTML
// options and colour labels, the save dialog, the overwrite question, and
// the lock while it writes.
#include "workbench/points/pointtab.h"
#include "workbench/batch/wbcontext.h"
#include "catalogue/crspickerview.h"
#include "common/runner.h"
#include "fakes.h"
#include "testutil.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orv;

namespace {

class PointExport : public ::testing::Test {
protected:
    void SetUp() override {
        Catalogue::setDefaultPath(ORV_TEST_CATALOGUE);
        picker = std::make_unique<CrsTwinPicker>();
        ctx.picker = picker.get();
        ctx.statlab = &statlab;
        tab = std::make_unique<PointTab>(ctx);
        tab->Combo18->addItems({"Microsoft Access Database", "Microsoft Excel", "Comma Separated Value", "HTML Page",
                                "XML File"});
        // A small table: headers and two records.
        const char* cells[3][4] = {{"X", "Y", "Col2", "Col3"}, {"A, B", "2", "", ""}, {"3", "4", "", ""}};
        tab->MSFlexGrid1->setRowCount(3);
        tab->MSFlexGrid1->setColumnCount(4);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) tab->MSFlexGrid1->setItem(r, c, new QTableWidgetItem(cells[r][c]));
    }
    void TearDown() override {
        tab.reset();
        setEventPump({});
        Catalogue::setDefaultPath("");
    }
    void exportTo(const std::string& path, const char* format) {
        tab->Combo18->setCurrentText(QString::fromLatin1(format));
        dialogs.files.push_back({QString::fromStdString(path)});
        QTest::mouseClick(tab->Command31, Qt::LeftButton);
    }

    orvtest::ScriptedDialogs dialogs;
    std::unique_ptr<CrsTwinPicker> picker;
    QLabel statlab;
    WorkbenchContext ctx;
    std::unique_ptr<PointTab> tab;
    orvtest::TempDir dir;
};

TEST_F(PointExport, WritesByTheTypedExtensionWithTheTabLocked) {
    std::vector<bool> locked;
    setEventPump([&] { locked.push_back(!tab->Command4->isEnabled() && !tab->Command31->isEnabled() &&
                                        !tab->Command32->isEnabled() && !tab->Command33->isEnabled()); });
    exportTo(dir.file("pts.csv"), "Microsoft Excel"); // the extension decides, not the list
    EXPECT_EQ(orvtest::readFile(dir.file("pts.csv")), "X,Y,Col2,Col3\r\n\"A, B\",2,,\r\n3,4,,\r\n");
    EXPECT_TRUE(tab->Text19->toPlainText().endsWith("Exporting to CSV please wait...\nExporting to CSV is finished..."));
    ASSERT_FALSE(locked.empty());
    EXPECT_TRUE(locked.back());
    EXPECT_TRUE(tab->Command31->isEnabled());
    EXPECT_EQ(tab->Label117o->text().toStdString(), dir.file("pts.csv"));
}

TEST_F(PointExport, ExistingFilesAreKeptUnlessReplacedWhole) {
    const std::string old = "the user's own file";
    for (const char* name : {"keep.xml", "keep.txt", "keep.mdb", "keep.xls"}) orvtest::writeFile(dir.file(name), old);

    // One question, the program's own, which Return answers No; the save
    // dialog is told not to ask as well.
    exportTo(dir.file("keep.xml"), "XML File");
    EXPECT_EQ(orvtest::readFile(dir.file("keep.xml")), old);
    ASSERT_EQ(dialogs.shown.size(), 1);
    const auto& asked = dialogs.shown.last();
    EXPECT_EQ(asked.text.toStdString(),
              "The Target File [ " + dir.file("keep.xml") + " ] already Exists. Do you want to overwrite it?");
    EXPECT_EQ(asked.style.caption, "File already Exists");
    EXPECT_EQ(asked.style.defaultButton, MsgAnswer::No);
    EXPECT_EQ(asked.style.icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.saveAsksOverwrite, QList<bool>({false}));

    // No writer for it: told which names can be written, nothing asked or written.
    exportTo(dir.file("keep.txt"), "XML File");
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_NE(dialogs.messages.last().indexOf(".xlsx, .csv, .html, .htm, .xml, .sqlite or .sqlite3"), -1)
        << dialogs.messages.last().toStdString();
    EXPECT_EQ(orvtest::readFile(dir.file("keep.txt")), old);

    for (const char* name : {"keep.mdb", "keep.xls"}) {
        exportTo(dir.file(name), "Microsoft Access Database");
        EXPECT_EQ(orvtest::readFile(dir.file(name)), old) << name;
        EXPECT_NE(dialogs.messages.last().indexOf("cannot be"), -1) << name;
    }

    dialogs.answers.push_back(MsgAnswer::Yes);
    exportTo(dir.file("keep.xml"), "XML File");
    EXPECT_NE(orvtest::readFile(dir.file("keep.xml")).find("<record id=\"2\">"), std::string::npos);
}

// A write-protected file at the export's name is asked about as such; No
// keeps it, Yes replaces it and the new file keeps its permission bits, in
// every format.
TEST_F(PointExport, AWriteProtectedFileIsAskedAboutAndStaysProtected) {
    for (const char* name : {"p.csv", "p.xml", "p.html", "p.xlsx", "p.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        orvtest::writeFile(path, "the user's own file");
        ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
        dialogs.shown.clear();
        exportTo(path, "XML File");
        EXPECT_EQ(orvtest::readFile(path), "the user's own file");
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.front().text.contains(QString::fromStdString("The file " + path + " is write-protected")))
            << dialogs.shown.front().text.toStdString();
        dialogs.answers.push_back(MsgAnswer::Yes);
        exportTo(path, "XML File");
        dialogs.answers.clear();
        EXPECT_NE(orvtest::readFile(path), "the user's own file");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0440u);
    }
}

TEST_F(PointExport, HtmlOptionsAndColourLabels) {
    tab->Combo18->setCurrentText("HTML Page");
    EXPECT_TRUE(tab->Frame16->isVisibleTo(tab.get()));
    EXPECT_FALSE(tab->Frame17->isVisibleTo(tab.get()));

    exportTo(dir.file("p.html"), "HTML Page");
    EXPECT_EQ(dialogs.messages.last(), "Please Enter the Html Page Title!");
    EXPECT_FALSE(orvtest::fileExists(dir.file("p.html")));

    // Cancel keeps the colour; a colour chosen is taken.
    const QColor start = PointTab::labelColour(tab->batchfile[3]);
    QTest::mouseClick(tab->batchfile[3], Qt::LeftButton);
    EXPECT_EQ(PointTab::labelColour(tab->batchfile[3]), start);
    dialogs.colors.push_back(QColor(1, 2, 3));
    QTest::mouseClick(tab->batchfile[3], Qt::LeftButton);
    EXPECT_EQ(PointTab::labelColour(tab->batchfile[3]), QColor(1, 2, 3));

    tab->Text26_0->setText("Points");
    for (QComboBox* c : {tab->Combo20_0, tab->Combo21}) c->setCurrentText("Arial");
    tab->Combo20_3->setCurrentText("4");
    tab->Combo20_2->setCurrentText("3");
    tab->Combo20_5->setCurrentText("No");
    exportTo(dir.file("p.html"), "HTML Page");
    const std::string page = orvtest::readFile(dir.file("p.html"));
    EXPECT_NE(page.find("BORDER=\"0\""), std::string::npos);
    EXPECT_NE(page.find("TEXT=\"#010203\""), std::string::npos);
    EXPECT_NE(page.find(">A, B</FONT>"), std::string::npos);
}

// The page options are asked for only under "HTML Page", the format that
// shows them: with the start-up settings ("Microsoft Excel", no title, no
// font sizes) a name ending in .html or .htm is written as a page without a
// question, the browser choosing the font sizes.
TEST_F(PointExport, AnHtmlNameUnderAnotherFormatIsNotAskedForHiddenOptions) {
    for (QComboBox* c : {tab->Combo20_0, tab->Combo21}) c->setCurrentText("Arial");
    tab->Combo20_5->setCurrentText("Yes");
    for (const char* name : {"p.html", "p.htm"}) {
        SCOPED_TRACE(name);
        dialogs.messages.clear();
        exportTo(dir.file(name), "Microsoft Excel");
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        const std::string page = orvtest::readFile(dir.file(name));
        EXPECT_NE(page.find(">A, B</FONT>"), std::string::npos);
        EXPECT_EQ(page.find("SIZE="), std::string::npos);
        EXPECT_TRUE(tab->Text19->toPlainText().endsWith("Exporting to HTML is finished..."));
    }
    // A size typed that is no number still stops the page.
    tab->Combo20_2->setCurrentText("big");
    dialogs.messages.clear();
    exportTo(dir.file("q.html"), "Microsoft Excel");
    EXPECT_EQ(dialogs.messages, QStringList({"The font sizes must be numbers from 0 to 255."}));
    EXPECT_FALSE(orvtest::fileExists(dir.file("q.html")));
}

} // namespace

namespace {

TEST_F(PointExport, AccessTableLoadsThroughTheTab) {
    ORV_NEED_FIXTURE(mdb, "access/DateTestDatabase.mdb");
    // A damaged copy (libmdb crashes on it) gives a message naming it; the tab stays.
    std::string bytes = orvtest::readFile(mdb);
    bytes[0x12037] = 0x29;
    orvtest::writeFile(dir.file("bad.mdb"), bytes);
    dialogs.files.push_back({QString::fromStdString(dir.file("bad.mdb")), 0});
    dialogs.texts.push_back("DateTest");
    QTest::mouseClick(tab->Command33, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.last().contains(QString::fromStdString(dir.file("bad.mdb")))) << dialogs.messages.last().toStdString();
    const QTableWidgetItem* none = tab->MSFlexGrid1->item(1, 4);
    EXPECT_TRUE(!none || none->text().isEmpty());

    dialogs.files.push_back({QString::fromStdString(mdb), 0});
    dialogs.texts.push_back("DateTest");
    QTest::mouseClick(tab->Command33, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.contains("Please Select the table you want to load! [DateTest]"));
    ASSERT_GE(tab->MSFlexGrid1->rowCount(), 2);
    EXPECT_EQ(tab->MSFlexGrid1->item(1, 4)->text(), "Hello");
    EXPECT_EQ(tab->MSFlexGrid1->item(1, 1)->text(), "2021-12-02 00:00:00");

    // A name the file does not hold.
    dialogs.files.push_back({QString::fromStdString(mdb), 0});
    dialogs.texts.push_back("Nope");
    QTest::mouseClick(tab->Command33, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last(), "The selected table does not exits!");
}

} // namespace
