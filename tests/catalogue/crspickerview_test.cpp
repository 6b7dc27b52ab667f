/*
 * Drives the twin coordinate-system picker through its widgets and slots, against the test
 * catalogue. A pick puts a row's code into a shared box, and a Select button looks that code up
 * and fills either the source or the target side with code, name and definition. The tests follow
 * that path through picking, filtering, clearing and a missing catalogue, then check captions,
 * visibility and a layout that stays still. Message boxes are caught by scripted dialogs, so none
 * blocks the run.
 */
#include "catalogue/crspickerview.h"
#include "fakes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <proj.h>

using namespace orv;

namespace {

// The catalogue path is set for the whole process and must be in place before a picker is
// constructed, since the constructor already fills the lists from it. TearDown undoes it for the
// tests that follow.
class TwinPicker : public ::testing::Test {
protected:
    void SetUp() override { Catalogue::setDefaultPath(ORV_TEST_CATALOGUE); }
    void TearDown() override { Catalogue::setDefaultPath(""); }
    orvtest::ScriptedDialogs dialogs;
};

// List5 holds the names and List6 the codes, row for row, so the index found in one selects in the
// other. The code must match the item's text exactly.
void pick(CrsTwinPicker& p, const QString& code) {
    for (int i = 0; i < p.List6->count(); ++i)
        if (p.List6->item(i)->text() == code) {
            p.List5->setCurrentRow(i);
            p.List5_Click();
            return;
        }
    // FAIL returns from this helper only, which is why it is void; the calling test goes on and
    // its own checks then fail too.
    FAIL() << "code not listed: " << code.toStdString();
}

// Asks only whether PROJ can parse the definition, not whether it is the right one.
bool projAccepts(const std::string& def) {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, def.c_str());
    const bool ok = pj != nullptr;
    if (pj) proj_destroy(pj);
    proj_context_destroy(ctx);
    return ok;
}

} // namespace

TEST_F(TwinPicker, SelectTakesCodeNameAndDefinitionFromOneLookup) {
    CrsTwinPicker p;
    EXPECT_GT(p.List5->count(), 0);
    // The lists are read by a common index, so unequal lengths would pair names with wrong codes.
    EXPECT_EQ(p.List5->count(), p.List6->count());
    EXPECT_FALSE(p.Command2->isEnabled());
    EXPECT_FALSE(p.Command3->isEnabled());

    pick(p, "32633");
    EXPECT_EQ(p.Text2->text(), "32633");
    EXPECT_TRUE(p.Command2->isEnabled());
    p.Command2_Click();
    EXPECT_FALSE(p.Command2->isEnabled()) << "a Select is used once per pick";
    // Using one Select leaves the other available, so a single pick can serve both sides.
    EXPECT_TRUE(p.Command3->isEnabled());
    const CrsSide& src = p.selection().source;
    EXPECT_EQ(src.code, "32633");
    EXPECT_EQ(src.name, "WGS 84 / UTM zone 33N");
    EXPECT_TRUE(projAccepts(src.proj4)) << src.proj4;
    EXPECT_EQ(p.Text4->text(), "32633");
    EXPECT_EQ(p.Label2->text(), "WGS 84 / UTM zone 33N");
    EXPECT_EQ(p.Text1->text().toStdString(), src.proj4);

    pick(p, "4326");
    p.Command3_Click();
    EXPECT_EQ(p.selection().target.code, "4326");
    EXPECT_TRUE(projAccepts(p.selection().target.proj4));

    // A code typed after the pick decides all three fields; one the
    // catalogue lacks clears the side instead of mixing two systems.
    pick(p, "4326");
    // The list still stands on 4326 while the box says 999999. The lookup goes by the box, so no
    // part of 4326 may reach the source side.
    p.Text2->setText("999999");
    p.Command2_Click();
    EXPECT_TRUE(p.selection().source.empty());
    EXPECT_EQ(p.Text4->text(), "");
    EXPECT_EQ(p.Label2->text(), "");
    EXPECT_EQ(p.Text1->text(), "");
    EXPECT_EQ(p.selection().target.code, "4326") << "the other side stays";

    // Clears the target side, which still held 4326 after the failed source lookup.
    p.Command6_Click();
    EXPECT_TRUE(p.selection().target.empty());
    EXPECT_EQ(p.Text5->text(), "");
}

TEST_F(TwinPicker, KeyboardSelectionIsAPick) {
    CrsTwinPicker p;
    pick(p, "32633");
    ASSERT_EQ(p.Text2->text(), "32633");
    const int row = p.List5->currentRow();
    // Moving the current row with the arrow key must update the code box without any call to
    // List5_Click.
    QTest::keyClick(p.List5, Qt::Key_Down);
    ASSERT_EQ(p.List5->currentRow(), row + 1);
    EXPECT_EQ(p.Text2->text(), p.List6->item(row + 1)->text().trimmed());
}

TEST_F(TwinPicker, FilterDisablesSelectAndQuotesAreJustText) {
    CrsTwinPicker p;
    pick(p, "4326");
    p.Combo6->setEditText("Transverse Mercator");
    p.Combo9->setEditText("O'Brien");
    p.filterproj_Click();
    // The filter has replaced the rows, so the earlier pick of 4326 may no longer be selected
    // from.
    EXPECT_FALSE(p.Command2->isEnabled());
    EXPECT_FALSE(p.Command3->isEnabled());
    EXPECT_EQ(p.List5->count(), 0);
    EXPECT_EQ(p.Label49->text(), "(0 found)");
    // isHidden reads the widget's own flag. The picker is never shown in this test, so isVisible
    // would be false in either case.
    EXPECT_FALSE(p.Combo9->isHidden());
    // A filter without matches is an ordinary result, told by the count alone and not by a
    // message.
    EXPECT_TRUE(dialogs.messages.isEmpty());

    p.Combo6->setEditText("No such method");
    p.filterproj_Click();
    EXPECT_EQ(p.Label49->text(), "(0 found)");
    // The datum box is offered only for some methods and goes away for a text that is none of
    // them.
    EXPECT_TRUE(p.Combo9->isHidden());
}

TEST_F(TwinPicker, MissingCatalogueIsReported) {
    Catalogue::setDefaultPath("/nonexistent/folder/data.dat");
    CrsTwinPicker p;
    // An assertion, because the next line reads the first message.
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.messages[0].contains("/nonexistent/folder/data.dat"));
    EXPECT_EQ(p.List5->count(), 0);
    p.Combo6->setEditText("Mercator 1SP");
    p.filterproj_Click();
    // One message came from the constructor and one from the filter.
    EXPECT_EQ(dialogs.messages.size(), 2) << "the filter reports it too";
    p.Text2->setText("4326");
    p.Command2_Click();
    // 4326 is in the regular catalogue, so the empty side comes from the missing file and not from
    // an unknown code.
    EXPECT_TRUE(p.selection().source.empty());
}

// The frame's captions, the red bold count, and the code box that only
// shows the picked row's code.
TEST_F(TwinPicker, CaptionsCountAndCodeBoxAsTheFrameShowsThem) {
    CrsTwinPicker p;
    const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"Label42", "Select Projection :"},         {"Label48", "Select Datum:"},
        {"Label47", "Coordinate system:"},          {"Label1_0", "EPSG Code:"},
        {"Label3", "Source Coordinate system:"},    {"Label5", "Target Coordinate system:"},
    };
    for (const auto& c : captions) {
        const QLabel* l = p.findChild<QLabel*>(c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->text(), c.caption) << c.name;
    }
    EXPECT_EQ(p.Label49->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(p.Label49->font().bold());
    // Disabled for the user only: setText still works, which is how the other tests place a code
    // in it.
    EXPECT_FALSE(p.Text2->isEnabled());
    // The name rows hold their line before a system is chosen: choosing
    // one moves no control under the mouse.
    p.resize(330, 480);
    p.show();
    // The layout is computed while events are handled; geometries read before that would not be
    // the final ones.
    QApplication::processEvents();
    const QRect list = p.List5->geometry(), target = p.Command3->geometry(), clear = p.Command6->geometry();
    pick(p, "4326");
    EXPECT_EQ(p.Text2->text(), "4326");
    EXPECT_FALSE(p.Text2->isEnabled());
    p.Command2_Click();
    pick(p, "4326");
    p.Command3_Click();
    // A changed label text asks for a new layout through an event, so a moved control would show
    // only after this.
    QApplication::processEvents();
    EXPECT_FALSE(p.Label2->text().isEmpty());
    EXPECT_EQ(p.List5->geometry(), list);
    EXPECT_EQ(p.Command3->geometry(), target);
    EXPECT_EQ(p.Command6->geometry(), clear);
}

// The chosen systems are shown by name; their codes and definitions are
// state that is never shown. A pick moves no control, a long name included
// (it wraps onto the second line kept for it).
TEST_F(TwinPicker, ChosenSystemsShowTheirNamesAndHideCodesAndDefinitions) {
    CrsTwinPicker p;
    p.resize(330, 480);
    p.show();
    QApplication::processEvents();
    QString longName, longCode;
    for (int i = 0; i < p.List5->count() && longName.isEmpty(); ++i)
        if (p.List5->item(i)->text().size() > 48 && p.List5->item(i)->text().size() < 80) {
            longName = p.List5->item(i)->text();
            longCode = p.List6->item(i)->text().trimmed();
        }
    ASSERT_FALSE(longName.isEmpty());
    // The controls around the name labels, which would be pushed along if a label grew when its
    // name is set.
    QList<QWidget*> others{p.List5, p.Text2, p.Command2, p.Command3, p.Command5, p.Command6,
                           p.findChild<QLabel*>("Label3"), p.findChild<QLabel*>("Label5")};
    QList<QRect> before;
    for (QWidget* o : others) before << o->geometry();

    pick(p, longCode);
    p.Command2_Click();
    pick(p, "4326");
    p.Command3_Click();
    QApplication::processEvents();

    // isHidden proves that these fields were hidden themselves, while the window around them is
    // shown.
    for (QLineEdit* state : {p.Text1, p.Text3, p.Text4, p.Text5}) EXPECT_TRUE(state->isHidden()) << state->objectName().toStdString();
    EXPECT_EQ(p.Text4->text(), longCode);
    EXPECT_EQ(p.Text5->text(), "4326");
    EXPECT_FALSE(p.Text1->text().isEmpty());
    // isVisible also requires the window to be shown, so it is true only for what the user can
    // really see.
    for (QWidget* shown : std::initializer_list<QWidget*>{p.Label2, p.Label4, p.Text2})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_EQ(p.Label2->text(), longName);
    EXPECT_EQ(p.Label4->text(), "WGS 84");
    EXPECT_EQ(p.Text2->text(), "4326");
    for (int i = 0; i < others.size(); ++i) EXPECT_EQ(others[i]->geometry(), before[i]) << others[i]->objectName().toStdString();
    // Each name stands under its own caption.
    const QRect source = p.findChild<QLabel*>("Label3")->geometry(), target = p.findChild<QLabel*>("Label5")->geometry();
    // QRect::bottom() is the last row inside the rectangle: a caption at y 100 with height 20 ends
    // at 119, and a name starting at 120 directly below it passes.
    EXPECT_GE(p.Label2->geometry().top(), source.bottom());
    EXPECT_LE(p.Label2->geometry().bottom(), target.top());
    EXPECT_GE(p.Label4->geometry().top(), target.bottom());
}
