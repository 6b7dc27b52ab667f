// The translator window as the main window opens it: one instance, Close
// keeping everything, the title-bar close starting afresh, the run lock.
#include "mainwindow_fixture.h"

#include "workbench/batch/Gtransform.h"
#include "workbench/batch/csubclass.h"
#include "workbench/batch/batchjob.h"
#include "common/runner.h"
#include "workbench/batch/demtab.h"
#include "workbench/batch/gpstab.h"
#include "workbench/batch/propertiespanel.h"
#include "workbench/batch/rastertab.h"
#include "workbench/batch/vectortab.h"
#include "workbench/points/pointtab.h"

#include "app/imgeview.h"
#include "catalogue/formats.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

using orv::Gtransform;

namespace {

// Base fixture for tests that go through the main window. Gtest builds a new fixture object for
// each test, but the translator is reached through Gtransform::instance(), which is shared by the
// whole process, so a window left behind by one test would be what the next test finds.
class Translator : public MainWindow {
protected:
    // Close hides the translator without destroying it, so an instance can still exist when the
    // test body ends. It is deleted here, before the base fixture takes its own state down. The
    // null check covers tests that have already unloaded the window.
    void TearDown() override {
        if (Gtransform* t = Gtransform::instance()) delete t;
        MainWindow::TearDown();
    }
    // The main window, shown, with the translator opened from its button.
    Gtransform* openFrom(frmMain& w) {
        // The click is delivered synchronously, so the window exists by the time instance() is
        // read. If it failed to open, the result is null, which is why callers assert on it before
        // using it.
        QTest::mouseClick(w.Command43, Qt::LeftButton);
        return Gtransform::instance();
    }
    // Catches what the window hands to the system's opener, so that the Help test can read the
    // page name from opener.opened and nothing is launched.
    orvtest::RecordingOpener opener;
};

// The translator opened from a main window, with both coordinate systems
// chosen and GeoTIFF as the target format, and generated rasters.
class TranslatorRaster : public Translator {
protected:
    // A fatal assertion in SetUp makes gtest skip the test body while TearDown still runs. Tests
    // built on this fixture can therefore rely on t, on tab, on the chosen target system and on
    // the chosen format without checking them again.
    void SetUp() override {
        Translator::SetUp();
        // Set before the window is made, so that whatever the program stores under the user's
        // cache folder lands in the temporary one. The preview test later searches that folder for
        // leftovers.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.path()));
        main = makeWindow();
        main->show();
        t = openFrom(*main);
        ASSERT_NE(t, nullptr);
        tab = t->rasterTab;
        t->picker->Text2->setText("32633");
        t->picker->Command2_Click();
        t->picker->Text2->setText("32633");
        t->picker->Command3_Click();
        // Confirms that the code typed into the picker was really taken as the target. Otherwise
        // each later add could fail for want of a coordinate system instead of for the reason
        // under test.
        ASSERT_EQ(t->ctx.selection().target.name, "WGS 84 / UTM zone 33N");
        // findText gives -1 when the catalogue has no such entry, and setCurrentIndex(-1) silently
        // deselects. The assertion on the next line turns that into a clear failure here.
        tab->Combo4->setCurrentIndex(tab->Combo4->findText("GeoTIFF  (*.tif)"));
        ASSERT_GE(tab->Combo4->currentIndex(), 0);
    }
    // The viewer is a separate window with its own lookup, so deleting the translator is not
    // relied on to remove it. The environment variable is cleared too, because it belongs to the
    // process and would otherwise reach later tests.
    void TearDown() override {
        if (imgeview* v = imgeview::existing()) delete v;
        qunsetenv("XDG_CACHE_HOME");
        Translator::TearDown();
    }
    // Adds a raster through the button; the messages it showed.
    QStringList addRaster(const std::string& path) {
        // Emptied first, so the returned list holds what this one add showed and nothing from
        // earlier steps. An empty list therefore means that the raster was taken without
        // complaint. Note that dialogs.shown is a separate record and is not cleared here.
        dialogs.messages.clear();
        dialogs.files.push_back({QString::fromStdString(path), 12}); // the GeoTIFF filter
        QTest::mouseClick(tab->Command14, Qt::LeftButton);
        return dialogs.messages;
    }
    // The tick comes before the values because the boxes are disabled while tiling is off, and
    // unticking empties them. setText writes past the key filters, so invalid sizes such as 0 or
    // an empty text can be set as well.
    void setTiles(const char* w, const char* h) {
        tab->Check1->setChecked(true);
        tab->Twidth->setText(w);
        tab->Theight->setText(h);
    }

    // Members are destroyed in reverse order, so the main window goes before the two temporary
    // folders it may still refer to. Keep the folders declared above it.
    orvtest::TempDir cacheHome{"orv-cache"};
    orvtest::TempDir data{"orv-data"};
    std::unique_ptr<frmMain> main;
    // t and tab own nothing. The translator is deleted in TearDown and tab is one of its pages, so
    // both pointers are stale from then on.
    Gtransform* t = nullptr;
    orv::RasterTab* tab = nullptr;
};

// Pins down the names, captions, tooltips and sizes of the window. Widgets are looked up by object
// name inside their own page, so a control that is renamed or moved to another tab fails here.
TEST_F(Translator, GisTranslatorOpensTheWindowAndHidesTheMainWindow) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(t->windowTitle(), "ORV Geographical Translator");
    EXPECT_EQ(t->size(), QSize(1024, 767));
    EXPECT_EQ(t->SSTab1->currentIndex(), 0);

    // Five tabs, each with its frame and its log with the opening text.
    struct Tab {
        const char* caption;
        const char* frame;
        const char* log;
    };
    const Tab tabs[5] = {
        {"Raster Dataset Translation", "Frame6", "RasterErrLog"},
        {"Vector Files Translation", "Frame5", "Text17"},
        {"GPS Files Translation", "Frame11", "Text18"},
        {"Point to Point Translation", "Frame2", "Text19"},
        {"DEM to Contour Vector Translation", "Frame12", "Text20"},
    };
    // Fatal on purpose: the loop dereferences widget(i) for five indexes, and a missing page would
    // give a null pointer.
    ASSERT_EQ(t->SSTab1->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t->SSTab1->tabText(i), tabs[i].caption);
        QWidget* page = t->SSTab1->widget(i);
        EXPECT_NE(page->findChild<QWidget*>(tabs[i].frame), nullptr) << tabs[i].frame;
        auto* log = page->findChild<QPlainTextEdit*>(tabs[i].log);
        ASSERT_NE(log, nullptr) << tabs[i].log;
        // The opening text is the caption plus a line break. After Clear the raster log holds the
        // caption without that break, so the two states are told apart by exact comparison.
        EXPECT_EQ(log->toPlainText(), QString::fromLatin1(tabs[i].caption) + "\n");
        EXPECT_EQ(log->textCursor().position(), log->toPlainText().size()) << "caret at the end";
    }

    // The button rows, left to right, by tooltip.
    struct Button {
        int tab;
        const char* name;
        const char* tip;
        bool enabled;
    };
    const Button buttons[] = {
        {0, "Command14", "Add Raster dataset to the List", true},
        {0, "Command13", "Remove Selected Raster dataset from the List", true},
        {0, "Command12", "Clear the Transfomration List", true},
        {0, "Command38", "Preview Loaded Raster Dataset", false},
        {0, "Command19", "Update Input/Output Coordinate System for the Raster dataset", true},
        {0, "Command11", "Start the Batch Translation", true},
        {1, "Command7", "Add Vector dataset to the List", true},
        {1, "Command8", "Remove Selected Vector dataset from the List", true},
        {1, "Command9", "Clear the Transfomration List", true},
        {1, "Command30", "Update Input/Output Coordinate System for the Vector File", true},
        {1, "Command10", "Start the Batch Translation", true},
        {2, "Command18", "Add GPS Files the the List", true},
        {2, "Command16", "Remove Selected File from the List", true},
        {2, "Command15", "Clear the Transfomration List", true},
        {2, "Command17", "Start the Batch Translation", true},
        {3, "Command33", "Load Point database data", true},
        {3, "Command4", "Clear All", true},
        {3, "Command32", "Start Translation", true},
        {3, "Command31", "Export to File", true},
        {4, "Command28", "Select Raster dataset", true},
        {4, "Command27", "Convert DEM to Contour", true},
    };
    // The last x seen in each tab's row. Starting at -1 lets a first button at x = 0 pass. The
    // comparison works because the table lists each row from left to right, so a new button must
    // be inserted at its visual position.
    int lastX[5] = {-1, -1, -1, -1, -1};
    for (const Button& b : buttons) {
        auto* p = t->SSTab1->widget(b.tab)->findChild<QPushButton*>(b.name);
        ASSERT_NE(p, nullptr) << b.name;
        EXPECT_EQ(p->toolTip(), b.tip) << b.name;
        EXPECT_TRUE(p->text().isEmpty()) << b.name;
        EXPECT_EQ(p->size(), QSize(39, 39)) << b.name;
        EXPECT_EQ(p->isEnabled(), b.enabled) << b.name;
        // The two buttons of the last tab are not compared by position; their other properties are
        // still checked.
        if (b.tab != 4) EXPECT_GT(p->x(), lastX[b.tab]) << b.name << " is right of the one before";
        lastX[b.tab] = p->x();
    }
    EXPECT_EQ(t->statlab->objectName(), "statlab");
    EXPECT_NE(t->findChild<orv::CrsTwinPicker*>(), nullptr);
    EXPECT_EQ(t->Frame1->title(), " Select Coordinate System");
    EXPECT_EQ(t->Frame10->title(), "Vector / Raster Properties");
}

// Every tab's log is written by the program only: typing and Tab do not
// land in it, and after a long line it still shows every line's start.
TEST_F(Translator, TabLogsAreReadOnlyAndShowTheirLinesFromTheStart) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    // A widget can have the keyboard focus only in the active window. Without this, the later
    // check that Tab moved the focus away would pass without proving anything.
    QApplication::setActiveWindow(t);
    const char* logs[5] = {"RasterErrLog", "Text17", "Text18", "Text19", "Text20"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(logs[i]);
        // The page has to be the current one, since a widget on a hidden page cannot take the
        // focus or be laid out with real scroll bars.
        t->SSTab1->setCurrentIndex(i);
        auto* log = t->SSTab1->widget(i)->findChild<QPlainTextEdit*>(logs[i]);
        ASSERT_NE(log, nullptr);
        const QString before = log->toPlainText();
        log->setFocus();
        QTest::keyClicks(log, "typed");
        QTest::keyClick(log, Qt::Key_Tab);
        EXPECT_EQ(log->toPlainText(), before);
        EXPECT_FALSE(log->hasFocus()) << "Tab moves on";

        // 400 characters make the line far wider than the box. Putting the caret at the end of
        // such a line would normally scroll the view to the right, so this checks that the append
        // restores the left edge while still following the last line.
        orv::WorkbenchContext::appendLog(log, "\nError : " + QString(400, QChar('x')) + " end");
        // Lets the pending layout run, so the scroll bar ranges read below include the new line.
        QApplication::processEvents();
        EXPECT_GT(log->horizontalScrollBar()->maximum(), 0) << "the line is wider than the box";
        EXPECT_EQ(log->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum()) << "last line shown";
        EXPECT_EQ(log->textCursor().position(), log->toPlainText().size());
    }
}

TEST_F(Translator, CloseHidesAndKeepsEverythingTitleBarCloseStartsAfresh) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    // A log line and a list entry serve as the state to be kept. The entry goes straight into the
    // list widget and not into the job queue, which is enough here because only the window's
    // contents are compared.
    orv::WorkbenchContext::appendLog(t->rasterTab->RasterErrLog, "kept line");
    t->rasterTab->List14->addItem("/data/kept.tif");

    QTest::mouseClick(t->Command37, Qt::LeftButton);
    EXPECT_TRUE(t->isHidden());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Gtransform::instance(), t) << "Close keeps the window loaded";

    // The menu entry must bring back the hidden instance instead of building a second one, hence
    // the comparison with the same pointer before the contents are looked at.
    w->menfregis->trigger();
    EXPECT_EQ(Gtransform::instance(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(t->rasterTab->List14->count(), 1);
    EXPECT_EQ(t->rasterTab->RasterErrLog->toPlainText(), "Raster Dataset Translation\nkept line");

    // The title bar's close unloads it and shows the main window.
    t->close();
    // The test body runs no event loop that would carry out a deferred delete, so posted deletes
    // are delivered by hand. Until that is done instance() could still return the closing window.
    // From here on t must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Gtransform::instance(), nullptr);
    EXPECT_TRUE(w->isVisible());

    Gtransform* fresh = openFrom(*w);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->rasterTab->List14->count(), 0);
    EXPECT_EQ(fresh->rasterTab->RasterErrLog->toPlainText(), "Raster Dataset Translation\n");
}

TEST_F(Translator, ARunDisablesTheQueueControlsOfEveryTabAndDefersTheClose) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    // A sample across the five tabs together with the Close button. The run lock is shared by the
    // whole window, so a run on one tab has to stop changes to the queues of the others as well.
    QList<QPushButton*> runChanging = {t->rasterTab->Command14, t->rasterTab->Command13, t->rasterTab->Command12,
                                       t->rasterTab->Command11, t->vectorTab->Command10, t->gpsTab->Command16,
                                       t->pointTab->Command32,  t->demTab->Command27, t->Command37};
    // Checked before the run starts, so that finding it disabled afterwards can be put down to
    // beginRun.
    EXPECT_TRUE(t->Command37->isEnabled());
    t->ctx.beginRun();
    for (QPushButton* b : runChanging) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // A locked picture button looks locked: its picture is plainly faded.
    for (QPushButton* b : runChanging) {
        if (b->icon().isNull()) continue;
        // Asks the icon for the picture it draws when disabled and takes the highest alpha found
        // in it. A maximum under 128 means that even the strongest pixel is less than half opaque.
        // Buttons without a picture are passed over, as there is nothing to fade.
        const QImage img = b->icon().pixmap(b->iconSize(), QIcon::Disabled).toImage();
        int alpha = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) alpha = std::max(alpha, qAlpha(img.pixel(x, y)));
        EXPECT_LT(alpha, 128) << b->objectName().toStdString();
    }

    t->close(); // waits for the run
    EXPECT_EQ(Gtransform::instance(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(w->isHidden());

    // endRun may lead to the window's destruction, after which t dangles. QPointer becomes null
    // when the object dies, so it can be tested safely where t cannot.
    QPointer<Gtransform> guard(t);
    t->ctx.endRun(); // the deferred close happens now
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Gtransform::instance(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

// The window manager's close during a run (as the title bar's close button
// sends it) reaches the window at the run's next wait, is announced in the
// title and is done when the run ends; held back, it would meet the run's
// closing message box and be dropped.
TEST_F(Translator, TitleBarCloseDuringARunClosesTheWindowWhenTheRunEnds) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    // The close event below is addressed to the native window handle, which exists only once the
    // widget has been given a native window.
    ASSERT_NE(t->windowHandle(), nullptr);
    QPointer<Gtransform> guard(t);
    t->ctx.beginRun();
    // Asynchronous delivery puts the event in the queue, as the platform does, instead of calling
    // the window at once. Nothing happens until pumpEvents runs, which is how a running job gets
    // to notice the close.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(t->windowHandle());
    orv::pumpEvents(); // a wait of the run
    // Both halves matter: the request is remembered, and the window stays up, because its controls
    // are still in use by the run.
    EXPECT_TRUE(t->ctx.closeDeferred());
    EXPECT_TRUE(t->isVisible());
    // The title says so, once however often the user closes.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(t->windowHandle());
    orv::pumpEvents();
    EXPECT_EQ(t->windowTitle(), "ORV Geographical Translator - closes when the run ends");
    // Leaving the outermost run carries out the remembered close. The delete itself is posted, so
    // it is flushed on the next line before the pointers are looked at.
    t->ctx.endRun();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Gtransform::instance(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

// Two begins and one end leave one run open, so the controls stay locked; the second end releases
// them. This lets one locked operation call another without unlocking the window early.
TEST_F(Translator, RunLockKeepsEnabledStatesAndNests) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    t->ctx.beginRun();
    t->ctx.beginRun();
    t->ctx.endRun();
    EXPECT_FALSE(t->rasterTab->Command14->isEnabled()) << "the outer run still holds the lock";
    t->ctx.endRun();
    EXPECT_TRUE(t->rasterTab->Command14->isEnabled());
    // Command38 starts disabled because no raster has been added. The lock must restore what it
    // found instead of enabling everything it touched.
    EXPECT_FALSE(t->rasterTab->Command38->isEnabled()) << "a control disabled before stays disabled";
}

// A run started from the keyboard disables the control that started it,
// which hands the focus on; the control gets it back when the run ends,
// unless the user put the focus elsewhere meanwhile.
TEST_F(Translator, TheControlThatStartedARunGetsTheFocusBack) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    t->activateWindow();
    // Focus checks need a window that is really active, and activation is asynchronous on some
    // platforms, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(t));
    // The button sits on the fourth page, and a control on a hidden page would not accept the
    // focus.
    t->SSTab1->setCurrentWidget(t->pointTab);
    QWidget* start = t->pointTab->Command32;
    start->setFocus();
    ASSERT_TRUE(start->hasFocus());
    t->ctx.beginRun();
    EXPECT_FALSE(start->hasFocus());
    t->ctx.endRun();
    EXPECT_TRUE(start->hasFocus());

    start->setFocus();
    t->ctx.beginRun();
    // The start button is given the focus back just when nobody has chosen another place. A plain
    // restore in endRun would pull the user out of the box they are typing in.
    t->pointTab->InX->setFocus(); // the user's own choice during the run
    t->ctx.endRun();
    EXPECT_TRUE(t->pointTab->InX->hasFocus());
}

TEST_F(Translator, HelpGoesToTheOpenerAndPanelValuesCopyTrimmed) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    QTest::mouseClick(t->Command29, Qt::LeftButton);
    // Fatal, because the next line reads element 0. Just the end of the path is compared, so the
    // test does not depend on where the help is installed.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].endsWith("ORVHelp.html"));

    orv::PropertiesPanel* p = t->Frame10;
    struct Copy {
        QLabel* label;
        bool copies;
    };
    // Six labels hold values and copy themselves when clicked; the last two do not. Both kinds are
    // listed so that wiring the copy to every label of the panel would also be noticed.
    const Copy labels[] = {{p->Label16, true}, {p->Label17, true}, {p->Label36, true}, {p->Label41, true},
                           {p->Label39, true}, {p->Label33, true}, {p->Label15, false}, {p->Label32, false}};
    for (const Copy& c : labels) {
        // Reset for each label, since a copy left over from the previous one would look like a
        // success. A label that does not copy must leave this text in place, and one that does
        // must give 12.5 without the blanks around it.
        QGuiApplication::clipboard()->setText("before");
        c.label->setText(" 12.5 ");
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copies ? "12.5" : "before")
            << c.label->objectName().toStdString();
    }
    // The last label in the loop does not copy, so the clipboard still holds "before" at this
    // point. Clicking an empty label must replace that with an empty text instead of being
    // ignored.
    p->Label16->clear();
    QTest::mouseClick(p->Label16, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// The expected counts are queried from the catalogue itself, so adding formats or systems to it
// does not break most of these checks. The fixed lists are compared with literal numbers.
TEST_F(Translator, StartUpFillsEveryListOnceFromTheCatalogueAndTheFixedLists) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    // The binary collation makes the comparison case-sensitive whatever the column declares, so
    // the count covers entries spelled exactly this way.
    const long long writable = catalogueCount("SELECT COUNT(*) FROM Raster WHERE R_W = 'Read/Write' COLLATE BINARY");
    const long long gps = catalogueCount(
        "SELECT COUNT(*) FROM GPx WHERE WWrite = 'Yes' OR TWrite = 'Yes' OR RWrite = 'Yes'");
    const long long proj = catalogueCount("SELECT COUNT(*) FROM Proj");
    // With an empty catalogue the list comparisons below would hold as 0 = 0 and prove nothing.
    ASSERT_GT(writable, 0);
    EXPECT_EQ(gps, 45);

    // Each pass ends by closing and reopening the same instance. A fill that ran again at every
    // opening would double the lists, and the second pass would see it.
    for (int pass = 0; pass < 2; ++pass) { // the second time after Close and reopen
        EXPECT_EQ(t->rasterTab->Combo4->count(), writable);
        EXPECT_EQ(t->rasterTab->Combo4->currentIndex(), -1);
        // The box offers three formats beyond those of the catalogue. With 45 catalogue entries it
        // holds 48, and index 45 is the first of the added ones. List17 has the catalogue entries
        // alone.
        EXPECT_EQ(t->gpsTab->Combo2->count(), gps + 3);
        EXPECT_EQ(t->gpsTab->Combo2->itemText(int(gps)), "ESRI Shape File (*.SHP)");
        EXPECT_EQ(t->gpsTab->List17->count(), gps);
        EXPECT_EQ(t->picker->List5->count(), proj);
        EXPECT_EQ(t->picker->List6->count(), proj);
        EXPECT_EQ(t->picker->Label49->text(), QStringLiteral("(%1 found)").arg(proj));
        EXPECT_EQ(t->picker->Combo6->count(), 14);
        EXPECT_EQ(t->picker->Combo6->currentText(), "Select All");
        EXPECT_EQ(t->picker->Combo7->currentText(), "Select All");
        EXPECT_EQ(t->picker->Combo9->currentText(), "WGS 84");
        EXPECT_EQ(t->vectorTab->Combo1->count(), 7);
        EXPECT_EQ(t->vectorTab->Combo1->currentText(), "");
        EXPECT_EQ(t->demTab->Combo12->count(), 6);

        orv::PointTab* p = t->pointTab;
        EXPECT_EQ(p->Combo13->count(), 4);
        EXPECT_EQ(p->Combo13->currentText(), "Comma {,}");
        EXPECT_EQ(p->Combo18->count(), 5);
        // The text is shown although the index is -1: it is the initial text of an editable box
        // and not a chosen entry. Code that reads the index at start-up must be prepared for -1.
        EXPECT_EQ(p->Combo18->currentText(), "Microsoft Excel");
        EXPECT_EQ(p->Combo18->currentIndex(), -1);
        EXPECT_EQ(p->Combo20_0->count(), 8);
        EXPECT_EQ(p->Combo20_0->currentText(), "Arial");
        EXPECT_EQ(p->Combo21->count(), 8);
        EXPECT_EQ(p->Combo20_2->count(), 10);
        EXPECT_EQ(p->Combo20_3->itemText(9), "10");
        EXPECT_EQ(p->Combo20_5->count(), 2);
        EXPECT_EQ(p->Combo20_5->currentText(), "Yes");
        EXPECT_EQ(p->MSFlexGrid1->item(0, 2)->text(), "Longitude (X Out)");
        EXPECT_EQ(p->MSFlexGrid1->rowCount(), 20);
        EXPECT_TRUE(p->Option1_2->isChecked());
        EXPECT_EQ(orv::PointTab::labelColour(p->batchfile[2]), QColor(128, 0, 0)) << "maroon";
        EXPECT_EQ(orv::PointTab::labelColour(p->batchfile[4]), QColor(255, 255, 192)) << "light yellow";
        EXPECT_EQ(t->demTab->Text25->text(), "Elevation");
        EXPECT_EQ(t->demTab->Text23->text(), "10");
        EXPECT_EQ(t->demTab->Text24->text(), "0");
        EXPECT_EQ(t->demTab->Text22->text(), "-99999");
        EXPECT_FALSE(t->picker->Command2->isEnabled());
        EXPECT_FALSE(t->rasterTab->Twidth->isEnabled());
        EXPECT_FALSE(t->rasterTab->Text10->isEnabled());
        EXPECT_FALSE(t->rasterTab->Check1->isChecked());

        QTest::mouseClick(t->Command37, Qt::LeftButton);
        EXPECT_EQ(openFrom(*w), t);
    }
}

TEST_F(Translator, AnUnreadableCatalogueIsReportedOnceAndTheWindowStillOpens) {
    // The path is changed before the main window is made, so nothing can have opened a working
    // catalogue earlier. The folder does not exist, which makes the open fail.
    orv::Catalogue::setDefaultPath(settingsDir.file("missing/data.dat"));
    auto w = makeWindow();
    // Drops whatever the main window reported while it was being made, so that the single message
    // counted below belongs to the opening of the translator.
    dialogs.messages.clear();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join("|").toStdString();
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error Number 3024 ")) << dialogs.messages[0].toStdString();
    // What comes before the catalogue is filled; the rest stays empty.
    EXPECT_EQ(t->vectorTab->Combo1->count(), 7);
    EXPECT_EQ(t->pointTab->Combo18->count(), 5);
    EXPECT_EQ(t->rasterTab->Combo4->count(), 0);
    EXPECT_EQ(t->picker->List5->count(), 0);
}

// The narrow frames beside and inside the tabs: every caption is shown
// whole, on one line or wrapped, and inside its frame, also once systems
// with long names are chosen (their names show what fits).
TEST_F(Translator, CaptionsOfTheNarrowFramesAreShownWhole) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    // A system with a long name is chosen on both sides, because short names would fit in any
    // layout and would not test the wrapping.
    t->picker->Text2->setText("2286");
    t->picker->Command2_Click();
    t->picker->Text2->setText("2286");
    t->picker->Command3_Click();
    ASSERT_EQ(t->picker->Label2->text(), "NAD83 / Washington South (ftUS)");
    EXPECT_EQ(t->picker->Label2->toolTip(), t->picker->Label2->text());
    QApplication::processEvents();
    // The chosen systems' names are shown whole, wrapped where they must.
    for (QLabel* l : {t->picker->Label2, t->picker->Label4}) {
        SCOPED_TRACE(l->objectName().toStdString());
        // Text is measured in the label's own font, so the check holds with whatever fonts the
        // machine has.
        const QFontMetrics fm(l->font());
        const int room = l->contentsRect().width();
        if (l->wordWrap()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            // Word wrap breaks between words, so one word wider than the label would still be cut
            // off even when the label is tall enough. Each word is therefore measured separately.
            for (const QString& word : l->text().split(' ')) EXPECT_LE(fm.horizontalAdvance(word), room);
        } else {
            EXPECT_GE(room, fm.horizontalAdvance(l->text()));
        }
        EXPECT_LE(QRect(l->mapTo(t->Frame1, QPoint(0, 0)), l->size()).right(), t->Frame1->width());
    }
    t->SSTab1->setCurrentWidget(t->pointTab);
    // This choice makes Frame16 appear. Hidden labels are skipped below, so without it that
    // frame's captions would go unchecked.
    t->pointTab->Combo18->setCurrentText("HTML Page");
    ASSERT_TRUE(t->pointTab->Frame16->isVisible());
    QApplication::processEvents();
    // The element type is spelled out because the three pointers have different classes, and a
    // bare braced list would not deduce a common one.
    for (QWidget* frame : std::initializer_list<QWidget*>{t->Frame1, t->Frame10, t->pointTab->Frame16}) {
        for (QLabel* l : frame->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().trimmed().isEmpty()) continue;
            if (l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue; // shows what fits
            SCOPED_TRACE(frame->objectName().toStdString() + ": " + l->text().toStdString());
            if (l->wordWrap()) EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            else EXPECT_GE(l->width(), l->sizeHint().width());
            // The label may be nested several widgets deep, so its position is translated into the
            // frame's coordinates before its right edge is compared.
            const QRect inFrame(l->mapTo(frame, QPoint(0, 0)), l->size());
            EXPECT_LE(inFrame.right(), frame->width());
        }
    }
}

// The tab control's face is light blue; the controls on the pages keep
// their own look, the push buttons the plain button colour.
TEST_F(Translator, TabPagesAreLightBlueAndTheirButtonsKeepThePlainLook) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->CSubclass1->isAttached(t->SSTab1));
    // The property holds the colour with red in the lowest byte: 0x00F6CEBB is blue F6 = 246,
    // green CE = 206 and red BB = 187. QColor takes red first, which gives (187, 206, 246) on the
    // next line.
    EXPECT_EQ(t->SSTab1->property("MySolidColor").toUInt(), 0x00F6CEBBu);
    const QColor blue(187, 206, 246);
    for (int i = 0; i < t->SSTab1->count(); ++i) {
        t->SSTab1->setCurrentIndex(i);
        QApplication::processEvents();
        // The whole window is grabbed after the events are processed, so the picture shows what is
        // painted for this page, including anything drawn over it. Two opposite corners just
        // inside the edge show that the fill covers the page.
        const QImage shot = t->grab().toImage();
        QWidget* page = t->SSTab1->widget(i);
        EXPECT_EQ(shot.pixelColor(page->mapTo(t, QPoint(1, 1))), blue) << "tab " << i;
        EXPECT_EQ(shot.pixelColor(page->mapTo(t, QPoint(page->width() - 2, page->height() - 2))), blue) << "tab " << i;
    }
    t->SSTab1->setCurrentIndex(0);
    QApplication::processEvents();
    const QImage shot = t->grab().toImage();
    for (QPushButton* b : {t->rasterTab->Command21, t->rasterTab->Command26}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // A point near the left edge at half height is compared with the same point of a plain
        // button of equal size and text. No fixed colour is written down, so the test works with
        // any widget style.
        const QPoint fill(6, b->height() / 2);
        QPushButton plain(b->text());
        plain.resize(b->size());
        EXPECT_EQ(shot.pixelColor(b->mapTo(t, fill)), plain.grab().toImage().pixelColor(fill));
    }
    // Every push button of every page draws with the plain button colours.
    const QPalette app = QApplication::palette();
    // Buttons on the pages that are not current do not appear in the picture, so for those the
    // palette is checked. A page background inherited by its children would show up as a
    // difference here.
    for (QPushButton* b : t->SSTab1->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->palette().color(QPalette::Button), app.color(QPalette::Button));
        EXPECT_EQ(b->palette().color(QPalette::Window), app.color(QPalette::Window));
    }
}

TEST_F(TranslatorRaster, AddsAndUpdatesCheckEachRowAgainstItsOwnRaster) {
    // The two rasters differ in size and pixel size on purpose: 1000 x 600 pixels of 10 m and 200
    // x 100 pixels of 30 m. A check made against the wrong one then gives a different result.
    const std::string big = data.file("big.tif"), small = data.file("small.tif");
    orvtest::makeGeoTiff(big, 1000, 600, 3, 500000, 4000000, 10, 10, 32633);
    orvtest::makeGeoTiff(small, 200, 100, 1, 600000, 4000000, 30, 30, 32633);

    struct Case {
        const char* width;
        const char* height;
        const char* message; // nullptr: added
    };
    // The sizes sit right at the limit: for 1000 pixels across, 900 is refused and 899 is taken,
    // just under nine tenths, and 539 likewise stays just under 540 of 600. The refused cases come
    // first, so a count of 1 after the loop shows that none of them was queued.
    const Case tiles[] = {
        {"900", "100", orv::kTileValuesInvalid},
        {"", "100", orv::kEnterTiles},
        {"0", "100", orv::kTileValuesInvalid},
        {"899", "539", nullptr},
    };
    for (const Case& c : tiles) {
        setTiles(c.width, c.height);
        const QStringList shown = addRaster(big);
        if (c.message) EXPECT_EQ(shown, QStringList{c.message}) << c.width;
        else EXPECT_TRUE(shown.isEmpty()) << shown.join("|").toStdString();
    }
    ASSERT_EQ(tab->List14->count(), 1);
    // The output folder defaults to Output beside the source raster.
    EXPECT_EQ(tab->List13->item(0)->text(), QString::fromStdString(data.path() + "/Output/"));
    // ivalo holds the number of the current row as text. Adding makes the new row current, and an
    // empty text stands for no row, as the removal test shows.
    EXPECT_EQ(tab->ivalo->text(), "0");
    EXPECT_EQ(t->Frame10->Label16->text(), "1000");
    EXPECT_TRUE(tab->Command38->isEnabled());

    // A pixel window without a size is refused.
    tab->Check1->setChecked(false);
    tab->Check2->setChecked(true);
    // Text10 and Text8 are the start of the window, Text9 and Text11 its width and height. Here
    // the width is 0, and the message must name that value after the fixed opening words.
    tab->Text10->setText("0");
    tab->Text8->setText("0");
    tab->Text9->setText("0");
    tab->Text11->setText("100");
    const QStringList noSize = addRaster(big);
    ASSERT_EQ(noSize.size(), 1);
    EXPECT_TRUE(noSize[0].startsWith(orv::kPixelWindowInvalid)) << noSize[0].toStdString();
    EXPECT_TRUE(noSize[0].contains("X size 0 is not above 0")) << noSize[0].toStdString();
    tab->Check2->setChecked(false);

    // A second raster is opened and queued: the panel now describes it.
    EXPECT_TRUE(addRaster(small).isEmpty());
    ASSERT_EQ(tab->List14->count(), 2);
    EXPECT_EQ(t->Frame10->Label16->text(), "200");

    // Row 0 comes back with its tiles, and its updates use its own size:
    // 850 fits 1000 pixels (not the 200 of the panel).
    QTest::mouseClick(tab->List14->viewport(), Qt::LeftButton, {},
                      tab->List14->visualItemRect(tab->List14->item(0)).center());
    EXPECT_EQ(tab->ivalo->text(), "0");
    // The source list and the output list describe the same jobs row by row, so a click in either
    // has to move the other. The reverse direction is tested further down.
    EXPECT_EQ(tab->List13->currentRow(), 0);
    EXPECT_TRUE(tab->Check1->isChecked());
    EXPECT_EQ(tab->Twidth->text(), "899");
    EXPECT_EQ(tab->Theight->text(), "539");
    // 899 pixels of 10 m are 8990. With the 30 m pixels of the raster added last it would have
    // been 26970.
    EXPECT_EQ(tab->Text6->text(), "8990") << "Calc with the row's pixel size";
    tab->Twidth->setText("850");
    dialogs.messages.clear();
    QTest::mouseClick(tab->Command21, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    // Sizes are kept in the job as text. After a successful update the frame is unticked and
    // emptied, so the next add does not inherit this row's tiles by accident.
    EXPECT_EQ(tab->queue.jobs[0].tileWidth, "850");
    EXPECT_FALSE(tab->Check1->isChecked());
    EXPECT_TRUE(tab->Twidth->text().isEmpty());

    tab->Check2->setChecked(true);
    tab->Option3_0->setChecked(true);
    tab->Text10->setText("10");
    tab->Text8->setText("20");
    tab->Text9->setText("700");
    tab->Text11->setText("500");
    // The row's tiles are cut from the window: 850 x 539 do not fit 700 x 500.
    QTest::mouseClick(tab->Command26, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(orv::kPixelWindowInvalid)) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains("Tiles of 850 x 539 pixels do not fit the crop window of 700 x 500 pixels"))
        << dialogs.messages[0].toStdString();
    // A refused update must leave the job as it was. A half-written crop would be used at the next
    // run although the user had been told it was invalid.
    EXPECT_FALSE(tab->queue.jobs[0].crop.on());
    dialogs.messages.clear();
    // Start 10 plus width 990 is exactly 1000, and start 0 plus height 600 is exactly 600, so the
    // window touches both edges and is still valid. The start at 20 had to go, since 20 + 600 lies
    // outside the raster. The tiles of 850 x 539 fit this larger window.
    tab->Text8->setText("0");
    tab->Text9->setText("990");
    tab->Text11->setText("600");
    QTest::mouseClick(tab->Command26, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_FALSE(tab->Check2->isChecked());
    EXPECT_TRUE(tab->Text9->text().isEmpty());

    // Row 1 has neither; row 0 shows both again.
    QTest::mouseClick(tab->List13->viewport(), Qt::LeftButton, {},
                      tab->List13->visualItemRect(tab->List13->item(1)).center());
    EXPECT_EQ(tab->ivalo->text(), "1");
    EXPECT_EQ(tab->List14->currentRow(), 1);
    EXPECT_FALSE(tab->Check1->isChecked());
    EXPECT_FALSE(tab->Check2->isChecked());
    QTest::mouseClick(tab->List14->viewport(), Qt::LeftButton, {},
                      tab->List14->visualItemRect(tab->List14->item(0)).center());
    // The frames were cleared by the updates and by the visit to row 1, so what is shown now must
    // have been read back from the stored job.
    EXPECT_TRUE(tab->Check2->isChecked());
    EXPECT_TRUE(tab->Option3_0->isChecked());
    EXPECT_EQ(tab->Label55->text(), "XSize:");
    EXPECT_EQ(tab->Text10->text(), "10");
    EXPECT_EQ(tab->Text8->text(), "0");
    EXPECT_EQ(tab->Text9->text(), "990");
    EXPECT_EQ(tab->Text11->text(), "600");
    EXPECT_EQ(tab->Twidth->text(), "850");

    // Clear: empty queue, both frames reset, the log's own text.
    QTest::mouseClick(tab->Command12, Qt::LeftButton);
    EXPECT_EQ(tab->List14->count(), 0);
    EXPECT_EQ(tab->List13->count(), 0);
    EXPECT_FALSE(tab->Check1->isChecked());
    EXPECT_FALSE(tab->Check2->isChecked());
    EXPECT_EQ(tab->RasterErrLog->toPlainText(), "Raster Dataset Translation");
    // Clear also deselects the output format, so a test that adds again after it has to choose the
    // format once more.
    EXPECT_EQ(tab->Combo4->currentIndex(), -1);
}

TEST_F(TranslatorRaster, KeyFiltersOfTheTileAndCropBoxes) {
    tab->Check1->setChecked(true);
    // The letter and the point are dropped and the digits 1 to 9 remain, of which the first six
    // are kept.
    QTest::keyClicks(tab->Twidth, "12a.3456789");
    EXPECT_EQ(tab->Twidth->text(), "123456") << "digits only, six at most";
    // The map-unit box accepts a decimal point, unlike the pixel box. The exact result also shows
    // that typing pixels filled nothing in here while no raster gave a pixel size.
    QTest::keyClicks(tab->Text6, "1x.5");
    EXPECT_EQ(tab->Text6->text(), "1.5");

    tab->Check2->setChecked(true);
    QTest::keyClicks(tab->Text10, "-12.5");
    // In size mode the crop boxes count pixels, so the sign and the point are filtered out. In
    // corner mode they hold coordinates, and the same keys give -12.5.
    EXPECT_EQ(tab->Text10->text(), "125");
    tab->Option3_1->setChecked(true);
    EXPECT_EQ(tab->Label55->text(), "Lower Right X:");
    EXPECT_EQ(tab->Label54->text(), "Lower Right Y:");
    tab->Text10->clear();
    QTest::keyClicks(tab->Text10, "-12.5");
    EXPECT_EQ(tab->Text10->text(), "-12.5");
    // Back to size mode, because the table below expects the six-digit limit in the crop boxes
    // too.
    tab->Option3_0->setChecked(true);

    // Editing a full box: only a seventh character is stopped.
    struct Edit {
        QLineEdit* box;
        const char* what;
        std::function<void(QLineEdit*)> keys;
        const char* result;
    };
    // A filter that refuses every key once six characters are present would also block erasing and
    // replacing. These cases cover Backspace, Delete, typing over part of the text and typing over
    // all of it; the last one shows that a plain seventh digit is still refused.
    const Edit edits[] = {
        {tab->Twidth, "Backspace", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_Backspace); }, "12345"},
        {tab->Twidth, "Ctrl+A and type",
         [](QLineEdit* b) {
             QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(b, "10");
         },
         "10"},
        {tab->Theight, "over a selection",
         [](QLineEdit* b) {
             // Selects the first two characters, so the typed 7 replaces "12" and the length falls
             // to five: 123456 becomes 73456.
             b->setSelection(0, 2);
             QTest::keyClick(b, Qt::Key_7);
         },
         "73456"},
        {tab->Text10, "Ctrl+A and type in a crop box",
         [](QLineEdit* b) {
             QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(b, "9");
         },
         "9"},
        {tab->Text8, "Delete", [](QLineEdit* b) {
             QTest::keyClick(b, Qt::Key_Home);
             QTest::keyClick(b, Qt::Key_Delete);
         },
         "23456"},
        {tab->Text9, "a seventh", [](QLineEdit* b) { QTest::keyClick(b, Qt::Key_7); }, "123456"},
    };
    for (const Edit& e : edits) {
        // setText fills the box past the key filter and leaves the caret at the end, so each case
        // starts from the same full state and Backspace removes the 6.
        e.box->setText("123456");
        e.box->setFocus();
        e.keys(e.box);
        EXPECT_EQ(e.box->text(), e.result) << e.what;
    }

    // Tab moves on from a box, as from any other control.
    tab->Twidth->setFocus();
    QApplication::setActiveWindow(t);
    QTest::keyClick(tab->Twidth, Qt::Key_Tab);
    EXPECT_FALSE(tab->Twidth->hasFocus());
}

// The preview runs a tool too: a batch run locks it and gives it back.
TEST_F(TranslatorRaster, ARunLocksThePreviewOfAnAddedRaster) {
    // A valid raster is added first, because the preview button is disabled until then and the
    // lock would have nothing to change.
    const std::string in = data.file("scan.tif");
    orvtest::makeGeoTiff(in, 60, 40, 1, 500000, 4000000, 30, 30, 32633);
    ASSERT_TRUE(addRaster(in).isEmpty());
    ASSERT_TRUE(tab->Command38->isEnabled());
    t->ctx.beginRun();
    EXPECT_FALSE(tab->Command38->isEnabled());
    // Calls the handler directly, since a click on a disabled button would not reach it. The
    // handler must refuse on its own while a run is on, as no viewer may appear.
    tab->Command38_Click(); // a call past the disabled button starts nothing either
    EXPECT_EQ(imgeview::existing(), nullptr);
    t->ctx.endRun();
    EXPECT_TRUE(tab->Command38->isEnabled());
}

TEST_F(TranslatorRaster, PreviewOfTheRasterAddedLastLeavesNothingBehind) {
    const std::string big = data.file("wide.tif");
    // Larger than the preview in both directions, so it has to be scaled down. The width goes from
    // 3000 to 800, and the height follows as 2000 x 800 / 3000, about 533.
    orvtest::makeGeoTiff(big, 3000, 2000, 3, 500000, 4000000, 1, 1, 32633);
    ASSERT_TRUE(addRaster(big).isEmpty());
    // A vector or DEM opened afterwards changes the panel, not the preview.
    t->Frame10->clearValues();
    QTest::mouseClick(tab->Command38, Qt::LeftButton);
    imgeview* viewer = imgeview::existing();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->picDisplay->pixmap().size(), QSize(800, 533));
    EXPECT_EQ(t->statlab->text(), "Loading image preview is Finished...");
    // The user's folder must hold the raster and nothing else; raster tools can leave statistics
    // or overview files beside their input.
    EXPECT_EQ(QDir(QString::fromStdString(data.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"wide.tif"});
    QStringList all; // every file the preview left in the cache folder: none, once shown
    for (QDirIterator it(QString::fromStdString(cacheHome.path()), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        all << it.next();
    // Hidden files and subfolders are searched as well. The picture is expected to live in memory
    // once it is shown, so the temporary file behind it can go at once.
    EXPECT_TRUE(all.isEmpty()) << all.join("|").toStdString();
    EXPECT_TRUE(tab->Command14->isEnabled()) << "the preview's run lock ends with it";
}


// Remove leaves no row current and empties the frames: Update afterwards
// cannot write the removed job's values into the row that moved up.
TEST_F(TranslatorRaster, RemoveLeavesNoRowCurrentAndEmptiesTheFrames) {
    const std::string big = data.file("big.tif"), small = data.file("small.tif");
    orvtest::makeGeoTiff(big, 1000, 600, 3, 500000, 4000000, 10, 10, 32633);
    orvtest::makeGeoTiff(small, 200, 100, 1, 600000, 4000000, 30, 30, 32633);
    // The first job gets both tiles and a crop window, so both frames have something to empty when
    // it is removed.
    setTiles("500", "300");
    tab->Check2->setChecked(true);
    tab->Text10->setText("10");
    tab->Text8->setText("20");
    tab->Text9->setText("700");
    tab->Text11->setText("500");
    ASSERT_TRUE(addRaster(big).isEmpty());
    // Unticked before the second add, so the small raster is queued without tiles or crop. Any
    // such value found in its job later must have come from the removed row.
    tab->Check1->setChecked(false);
    tab->Check2->setChecked(false);
    ASSERT_TRUE(addRaster(small).isEmpty());

    QTest::mouseClick(tab->List14->viewport(), Qt::LeftButton, {},
                      tab->List14->visualItemRect(tab->List14->item(0)).center());
    ASSERT_TRUE(tab->Check1->isChecked());
    ASSERT_EQ(tab->Twidth->text(), "500");
    // After this the small raster moves up from index 1 to index 0, the place the removed row had.
    // That is the index a stale current row would still point to.
    QTest::mouseClick(tab->Command13, Qt::LeftButton);
    ASSERT_EQ(tab->List14->count(), 1);
    EXPECT_EQ(tab->ivalo->text(), "");
    EXPECT_TRUE(tab->List14->selectedItems().isEmpty());
    EXPECT_TRUE(tab->List13->selectedItems().isEmpty());
    for (QCheckBox* c : {tab->Check1, tab->Check2}) EXPECT_FALSE(c->isChecked());
    for (QLineEdit* e : {tab->Twidth, tab->Theight, tab->Text6, tab->Text7, tab->Text10, tab->Text8, tab->Text9,
                         tab->Text11})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();

    // These sizes would be valid for the 200 x 100 raster, and so would the crop below. The
    // updates must therefore be dropped because no row is current, and not because the values are
    // refused.
    setTiles("50", "30");
    QTest::mouseClick(tab->Command21, Qt::LeftButton);
    tab->Check2->setChecked(true);
    tab->Text10->setText("1");
    tab->Text8->setText("1");
    tab->Text9->setText("10");
    tab->Text11->setText("10");
    QTest::mouseClick(tab->Command26, Qt::LeftButton);
    EXPECT_EQ(tab->queue.jobs[0].input, small);
    // "0" is what a job added without tiling holds, so it shows that the update did not reach this
    // row.
    EXPECT_EQ(tab->queue.jobs[0].tileWidth, "0");
    EXPECT_FALSE(tab->queue.jobs[0].crop.on());
}

// The tiling frame's unit buttons and prompts, and the map-unit size of
// the row just added or selected.
TEST_F(TranslatorRaster, TileSizesFollowTheRowAndTheUnitChosen) {
    // The pixel sizes of 30 m and 10 m differ by a factor of three, so a conversion that uses the
    // wrong raster is easy to see in the numbers.
    const std::string coarse = data.file("coarse.tif"), fine = data.file("fine.tif");
    orvtest::makeGeoTiff(coarse, 200, 100, 1, 600000, 4000000, 30, 30, 32633);
    orvtest::makeGeoTiff(fine, 1000, 600, 1, 500000, 4000000, 10, 10, 32633);
    for (QRadioButton* b : {tab->Option2_0, tab->Option2_1}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(tab->Option2_0->text(), "In Pixels");
    EXPECT_EQ(tab->Option2_1->text(), "In METERS");
    EXPECT_TRUE(tab->Label26->text().isEmpty());

    tab->Check1->setChecked(true);
    // Ticking the frame shows the prompt, enables the two unit buttons and selects pixels as the
    // starting unit. Unticking it undoes all three.
    EXPECT_EQ(tab->Label26->text(), "Please fill in the above parameters!");
    EXPECT_TRUE(tab->Option2_0->isChecked());
    EXPECT_TRUE(tab->Option2_0->isEnabled());
    EXPECT_TRUE(tab->Option2_1->isEnabled());

    // In pixels: the map units come from the row added, each time.
    QTest::keyClicks(tab->Twidth, "100");
    QTest::keyClicks(tab->Theight, "50");
    ASSERT_TRUE(addRaster(coarse).isEmpty());
    EXPECT_EQ(tab->Text6->text(), "3000");
    ASSERT_TRUE(addRaster(fine).isEmpty());
    EXPECT_EQ(tab->Text6->text(), "1000") << "the 10 m raster just added, not the 30 m one";
    EXPECT_EQ(tab->Text7->text(), "500");

    // In METERS: the map-unit boxes decide, over the current row's pixel size.
    QTest::mouseClick(tab->List14->viewport(), Qt::LeftButton, {},
                      tab->List14->visualItemRect(tab->List14->item(0)).center());
    EXPECT_EQ(tab->Text6->text(), "3000");
    tab->Option2_1->setChecked(true);
    tab->Text6->setText("1500");
    tab->Text7->setText("900");
    // A contradictory pixel value. In map units the other two boxes decide, so this 1 must be
    // ignored: 1500 / 30 gives 50 and 900 / 30 gives 30.
    tab->Twidth->setText("1");
    QTest::mouseClick(tab->Command21, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_EQ(tab->queue.jobs[0].tileWidth, "50");
    EXPECT_EQ(tab->queue.jobs[0].tileHeight, "30");
    EXPECT_TRUE(tab->Label26->text().isEmpty()) << "Update unticks the frame";
    EXPECT_FALSE(tab->Option2_0->isChecked());
    EXPECT_FALSE(tab->Option2_1->isEnabled());

    tab->Check1->setChecked(true);
    tab->Option2_1->setChecked(true);
    QTest::keyClicks(tab->Text6, "2000");
    QTest::keyClicks(tab->Text7, "1000");
    tab->Twidth->setText("1");
    ASSERT_TRUE(addRaster(fine).isEmpty());
    // 2000 / 10 gives 200 and 1000 / 10 gives 100. Had the add used the pixel size of the 30 m
    // row, the width would have come out near 66.
    EXPECT_EQ(tab->queue.jobs.back().tileWidth, "200");
    EXPECT_EQ(tab->queue.jobs.back().tileHeight, "100");
    EXPECT_EQ(tab->Twidth->text(), "200") << "the pixels follow the new row";

    // The frame's own reset button must leave the same state as unticking it: no prompt, and both
    // unit buttons disabled and unselected.
    QTest::mouseClick(tab->Command22, Qt::LeftButton);
    EXPECT_TRUE(tab->Label26->text().isEmpty());
    for (QRadioButton* b : {tab->Option2_0, tab->Option2_1}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
    }

    tab->Check2->setChecked(true);
    EXPECT_EQ(tab->Label56->text(), "Please fill in the Cropping Extends!");
    QTest::mouseClick(tab->Command25, Qt::LeftButton);
    EXPECT_TRUE(tab->Label56->text().isEmpty());
    // Ticking and unticking in turn shows that the crop prompt goes away by this route too, not
    // just through the reset button.
    tab->Check2->setChecked(true);
    tab->Check2->setChecked(false);
    EXPECT_TRUE(tab->Label56->text().isEmpty());
}

// What the question before a file is written over looks like on every tab:
// the tab's caption, Yes and No with No for Return, the stop icon, a Help
// button, and the file named.
void expectWriteOverQuestion(const orvtest::ScriptedDialogs::Shown& box, const char* caption, const std::string& path) {
    // Shared by the tests of the raster, vector, GPS and DEM tabs, so the four questions stay
    // alike. No is the default because a careless Return must not destroy a file. The message has
    // to contain the full path, so a question about the wrong file fails as well.
    EXPECT_EQ(box.buttons, orv::MsgButtons::YesNo);
    EXPECT_EQ(box.style.caption, caption);
    EXPECT_EQ(box.style.defaultButton, orv::MsgAnswer::No);
    EXPECT_EQ(box.style.icon, orv::MsgIcon::Critical);
    EXPECT_FALSE(box.style.helpPage.isEmpty());
    EXPECT_TRUE(box.text.contains(QString::fromStdString(" [ " + path + " ] already exists"))) << box.text.toStdString();
}

// Return at the question keeps the existing result, between two systems
// and within one.
TEST_F(TranslatorRaster, AnExistingResultIsAskedAboutWithNoAsTheDefault) {
    const std::string in = data.file("scan.tif");
    orvtest::makeGeoTiff(in, 60, 40, 1, 500000, 4000000, 30, 30, 32633);
    QDir().mkpath(QString::fromStdString(data.path() + "/Output"));
    const std::string out = data.path() + "/Output/scan.tif";
    // A short text stands in for the earlier result. Its contents are compared after each attempt,
    // which shows that asking does not already touch the file.
    orvtest::writeFile(out, "kept");
    // The source is in 32633, so the first target needs no reprojection and the second does. The
    // question must come up in both cases.
    for (const char* target : {"32633", "4326"}) {
        t->picker->Text2->setText(target);
        t->picker->Command3_Click();
        dialogs.shown.clear();
        addRaster(in); // no answer queued: the default
        ASSERT_EQ(dialogs.shown.size(), 1) << target;
        expectWriteOverQuestion(dialogs.shown.front(), "Raster File Exists", out);
        EXPECT_TRUE(dialogs.shown.front().text.startsWith("The output raster file [")) << target;
        EXPECT_EQ(tab->List14->count(), 0) << target;
        EXPECT_EQ(orvtest::readFile(out), "kept");
    }
    // With a queued answer of Yes the same add goes through. This shows that the file being there
    // was what held the earlier attempts back.
    dialogs.answers.push_back(orv::MsgAnswer::Yes);
    addRaster(in);
    EXPECT_EQ(tab->List14->count(), 1);
}

// The four tile size boxes take values only while tiling is ticked: typing
// map units while it is off fills nothing.
TEST_F(TranslatorRaster, TileBoxesFollowTheirTick) {
    const std::string in = data.file("in.tif");
    orvtest::makeGeoTiff(in, 1000, 600, 1, 500000, 4000000, 10, 10, 32633);
    ASSERT_TRUE(addRaster(in).isEmpty());
    const QList<QLineEdit*> boxes = {tab->Twidth, tab->Theight, tab->Text6, tab->Text7};
    for (QLineEdit* e : boxes) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    // A disabled widget drops key events. If these digits were taken, 2000 at 10 m a pixel would
    // show up in the width box as 200.
    QTest::keyClicks(tab->Text6, "2000");
    QTest::keyClicks(tab->Text7, "1000");
    for (QLineEdit* e : boxes) EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();

    tab->Check1->setChecked(true);
    for (QLineEdit* e : boxes) EXPECT_TRUE(e->isEnabled()) << e->objectName().toStdString();
    tab->Option2_1->setChecked(true);
    QTest::keyClicks(tab->Text6, "2000");
    // The pixel box follows the typing without any further step: 2000 / 10 = 200.
    EXPECT_EQ(tab->Twidth->text(), "200");
    tab->Check1->setChecked(false);
    for (QLineEdit* e : boxes) {
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    }
}

// Agreed at the add, the file is not asked about again at the run unless it
// changed since; a file that appeared after the add is asked about, and
// Return keeps it with a log line saying the job was skipped.
TEST_F(TranslatorRaster, TheRunAsksAgainOnlyForFilesThatAppearedOrChanged) {
    const std::string in = data.file("coarse.tif");
    orvtest::makeGeoTiff(in, 60, 40, 1, 500000, 4000000, 30, 30, 32633);
    const std::string out = data.path() + "/Output/coarse.tif";
    // The output folder does not exist yet, so there is nothing to ask about and no agreement is
    // recorded for this job.
    addRaster(in); // nothing there yet: no question
    ASSERT_EQ(tab->List14->count(), 1);
    ASSERT_TRUE(dialogs.shown.isEmpty());
    QDir().mkpath(QString::fromStdString(data.path() + "/Output"));
    orvtest::writeFile(out, "the user's, put there after the add");
    dialogs.shown.clear();
    QTest::mouseClick(tab->Command11, Qt::LeftButton);
    // Two boxes: first the question, answered with the default No, then the closing message of the
    // run. Had the file been replaced without asking, just the closing message would be here.
    ASSERT_EQ(dialogs.shown.size(), 2);
    expectWriteOverQuestion(dialogs.shown[0], "Raster File Exists", out);
    // Every job was skipped: the run says so, not that it finished.
    EXPECT_EQ(dialogs.shown[1].text, "Nothing was translated: 1 job was skipped.");
    EXPECT_EQ(t->statlab->text(), "Nothing was translated: 1 job was skipped.");
    EXPECT_EQ(orvtest::readFile(out), "the user's, put there after the add");
    EXPECT_TRUE(tab->RasterErrLog->toPlainText().contains(
        QString::fromStdString("Skipped " + in + ": the existing file was kept:\n" + out)))
        << tab->RasterErrLog->toPlainText().toStdString();

    // Agreed at a new add: the run replaces it without asking again.
    QTest::mouseClick(tab->Command12, Qt::LeftButton);
    // Clear has deselected the format, and the add needs one.
    tab->Combo4->setCurrentIndex(tab->Combo4->findText("GeoTIFF  (*.tif)"));
    dialogs.answers.push_back(orv::MsgAnswer::Yes);
    addRaster(in);
    ASSERT_EQ(tab->List14->count(), 1);
    // Forgets the question asked at the add, so that one box after the run means the closing
    // message alone.
    dialogs.shown.clear();
    QTest::mouseClick(tab->Command11, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "The Translation is finished successfuly!");
    // A little-endian TIFF begins with the bytes II, while the text written earlier begins with
    // "the". Two characters are enough to see that the file was replaced.
    EXPECT_EQ(orvtest::readFile(out).substr(0, 2), "II") << "a TIFF written by the run";
}

// A failure inside the add is caught: "Error :" with its number goes to the
// log, the box shows the number and description, or the memory advice.
TEST_F(TranslatorRaster, AFailureInsideTheAddIsLoggedAndShown) {
    // Throws from inside the file dialog, which puts the failure in the middle of the add. The
    // return below fail() exists to satisfy the signature, as both functions used here throw.
    struct FailingDialogs : orvtest::ScriptedDialogs {
        std::function<void()> fail;
        QString openFile(QWidget*, const QString&, const QString&, const QStringList&, int*) override {
            fail();
            return {};
        }
    };
    {
        // Constructing this object makes it the active dialog set, and its own block ends its life
        // before the fixture's dialogs are put back. Leaving that step out would leave the program
        // pointing at a destroyed object.
        FailingDialogs failing;
        failing.fail = [] { throw std::bad_alloc(); };
        QTest::mouseClick(tab->Command14, Qt::LeftButton);
        failing.fail = [] { throw std::runtime_error("the desktop went away"); };
        QTest::mouseClick(tab->Command14, Qt::LeftButton);
        // Running out of memory is reported in the box as advice, without a number, while the log
        // has it as error 7. Any other standard exception here appears as 51 with its own text in
        // both places.
        EXPECT_EQ(failing.messages, (QStringList{orv::wb::kMemoryAdvice, "51 the desktop went away"}));
    }
    orv::Dialogs::setInstance(&dialogs);
    const QString log = tab->RasterErrLog->toPlainText();
    EXPECT_TRUE(log.endsWith("\nError :7 Out of memory\nError :51 the desktop went away")) << log.toStdString();
    EXPECT_EQ(t->statlab->text(), "...");
    // Nothing may be queued by an add that failed halfway.
    EXPECT_EQ(tab->List14->count(), 0);
}

// A roads.shp in the folder of the tests' rasters, in UTM 33N.
void makeRoadsShapefile(const std::string& dir) {
    // The CSV reader of GDAL takes a column named WKT as the geometry. The file carries no
    // coordinate system, so -a_srs assigns one without transforming anything. Needs ogr2ogr on the
    // search path. A failed assertion leaves this helper alone; the calling test goes on.
    orvtest::writeFile(dir + "/roads.csv", "WKT,NAME\n\"LINESTRING (500000 4000000,500100 4000100)\",one\n");
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:32633", dir + "/roads.shp",
                                   dir + "/roads.csv"}),
              0);
}

// The vector tab: the user's roads.kml beside the translated roads.shp is
// asked about at the add and, when it appeared after the add (roads.dxf
// here), at the run; Return keeps both and the log says so.
TEST_F(TranslatorRaster, VectorTabKeepsTheUsersFilesAtReturn) {
    makeRoadsShapefile(data.path());
    orv::VectorTab* v = t->vectorTab;
    QDir().mkpath(QString::fromStdString(data.path() + "/Output"));
    const std::string kml = data.path() + "/Output/roads.kml", dxf = data.path() + "/Output/roads.dxf";
    // Placed before the first add, so the question comes at the add. The DXF file is written after
    // its add and covers the question at the run.
    orvtest::writeFile(kml, "the user's kml");
    // The format box is editable, so the format is set as text. The file path is queued before the
    // click, because the scripted dialog answers from that queue during the click.
    auto add = [&](const char* format) {
        v->Combo1->setEditText(format);
        dialogs.files.push_back({QString::fromStdString(data.file("roads.shp"))});
        QTest::mouseClick(v->Command7, Qt::LeftButton);
    };
    dialogs.shown.clear();
    add("Keyhole Markup Language (*.KML)");
    ASSERT_FALSE(dialogs.shown.isEmpty());
    expectWriteOverQuestion(dialogs.shown.last(), "Vector File Exists", kml);
    // Return means No, so the job is not queued at all, unlike a No at the run, which skips a job
    // already in the list.
    EXPECT_EQ(v->List1->count(), 0);

    add("AutoCAD DXF (*.DXF)");
    ASSERT_EQ(v->List1->count(), 1);
    orvtest::writeFile(dxf, "the user's drawing, put there after the add");
    // Points the tab at the program from the build tree, so the run does not depend on an
    // installed copy.
    v->drovikPath = std::string(ORV_BIN_DIR) + "/Drovik";
    dialogs.shown.clear();
    QTest::mouseClick(v->Command10, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2);
    expectWriteOverQuestion(dialogs.shown[0], "Vector File Exists", dxf);
    EXPECT_EQ(dialogs.shown[1].text, "Nothing was translated: 1 job was skipped.");
    // Both files are compared at the end: the one refused at the add and the one skipped by the
    // run.
    EXPECT_EQ(orvtest::readFile(kml), "the user's kml");
    EXPECT_EQ(orvtest::readFile(dxf), "the user's drawing, put there after the add");
    EXPECT_TRUE(v->Text17->toPlainText().contains(QString::fromStdString("Skipped " + data.file("roads.shp") + ": ")))
        << v->Text17->toPlainText().toStdString();
}

// The GPS tab: tracks.kml of the user's in Output is asked about at the add.
TEST_F(TranslatorRaster, GpsTabAsksBeforeWritingOverTheUsersFile) {
    // A minimal GPX document with a single waypoint, enough to be accepted as input.
    orvtest::writeFile(data.file("tracks.gpx"),
                       "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"48\" lon=\"16\"/></gpx>\n");
    QDir().mkpath(QString::fromStdString(data.path() + "/Output"));
    const std::string kml = data.path() + "/Output/tracks.kml";
    orvtest::writeFile(kml, "the user's tracks");
    orv::GpsTab* g = t->gpsTab;
    // Matched by the start of the text, because the entries come from the catalogue and carry more
    // after the name. If several match, the last one stays selected.
    for (int i = 0; i < g->Combo2->count(); ++i)
        if (g->Combo2->itemText(i).startsWith("Google Earth Keyhole Markup Language")) g->Combo2->setCurrentIndex(i);
    ASSERT_GE(g->Combo2->currentIndex(), 0);
    dialogs.shown.clear();
    dialogs.files.push_back({QString::fromStdString(data.file("tracks.gpx"))});
    QTest::mouseClick(g->Command18, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    expectWriteOverQuestion(dialogs.shown[0], "GPS File Exists", kml);
    EXPECT_EQ(g->List16->count(), 0);

    // Agreed, then changed by the user before the run: asked again, kept.
    dialogs.answers.push_back(orv::MsgAnswer::Yes);
    dialogs.files.push_back({QString::fromStdString(data.file("tracks.gpx"))});
    QTest::mouseClick(g->Command18, Qt::LeftButton);
    ASSERT_EQ(g->List16->count(), 1);
    // Agreement given at the add covers the file as it was then. The new text is also longer than
    // the old one, so the change can be seen from more than the modification time.
    orvtest::writeFile(kml, "the user's tracks, edited since");
    dialogs.shown.clear();
    QTest::mouseClick(g->Command17, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2);
    expectWriteOverQuestion(dialogs.shown[0], "GPS File Exists", kml);
    EXPECT_EQ(dialogs.shown[1].text, "Nothing was translated: 1 job was skipped.");
    EXPECT_EQ(orvtest::readFile(kml), "the user's tracks, edited since");
    EXPECT_TRUE(g->Text18->toPlainText().contains("Skipped ")) << g->Text18->toPlainText().toStdString();
}

// The DEM tab asks before its run; Return keeps the user's dem.kml and runs nothing.
TEST_F(TranslatorRaster, DemTabAsksBeforeWritingOverTheUsersFile) {
    orv::DemTab* d = t->demTab;
    const std::string dem = data.file("dem.tif");
    orvtest::makeGeoTiff(dem, 60, 40, 1, 500000, 4000000, 30, 30, 32633);
    // Chosen before the raster is opened, and the output name expected below carries the extension
    // of this format.
    d->Combo12->setCurrentIndex(d->Combo12->findText("Keyhole Markup Language (*.KML)"));
    ASSERT_GE(d->Combo12->currentIndex(), 0);
    dialogs.files.push_back({QString::fromStdString(dem), 12});
    d->Command28_Click();
    const std::string kml = data.path() + "/Output/dem.kml";
    // Fatal, because the rest of the test plants its file at this path. If the tab wrote somewhere
    // else, no question would come up and the failure would be hard to read.
    ASSERT_EQ(d->Text21->text().toStdString(), kml);
    QDir().mkpath(QString::fromStdString(data.path() + "/Output"));
    orvtest::writeFile(kml, "the user's contours");
    d->Text23->setText("50");
    dialogs.shown.clear();
    QTest::mouseClick(d->Command27, Qt::LeftButton);
    // One box: this tab has a single job and no queue, so keeping the file ends the matter without
    // the summary the other tabs show.
    ASSERT_EQ(dialogs.shown.size(), 1);
    expectWriteOverQuestion(dialogs.shown[0], "Contour File Exists", kml);
    EXPECT_EQ(orvtest::readFile(kml), "the user's contours");
    EXPECT_TRUE(d->Text20->toPlainText().endsWith(QString::fromStdString("Skipped " + dem + ": the existing file was kept:\n" + kml)))
        << d->Text20->toPlainText().toStdString();
    // Hidden entries are listed too, so a temporary file left beside the user's would be noticed.
    // The question has to come before the tool starts, not after it.
    EXPECT_EQ(QDir(QString::fromStdString(data.path() + "/Output")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"dem.kml"});
}

// The vector crop boxes take values only while cropping is ticked.
TEST_F(Translator, VectorCropBoxesFollowTheirTick) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    orv::VectorTab* v = t->vectorTab;
    const QList<QLineEdit*> boxes = {v->Text12, v->Text13, v->Text14, v->Text15};
    for (QLineEdit* e : boxes) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    v->Check3->setChecked(true);
    for (QLineEdit* e : boxes) EXPECT_TRUE(e->isEnabled()) << e->objectName().toStdString();
    // Unticking must empty the boxes as well as disable them. A leftover number would be invisible
    // as a setting but could come back with the next tick.
    v->Text13->setText("5");
    v->Check3->setChecked(false);
    for (QLineEdit* e : boxes) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    EXPECT_TRUE(v->Text13->text().isEmpty());
}

// A FIFO given to any open of the window is refused at once, with the one
// message, before a reader (or a tool) waits on it; nothing is queued.
TEST_F(TranslatorRaster, AFifoIsRefusedAtEveryOpenOfTheWindow) {
    // One row for each way of opening a file: what to name the FIFO, how to open it, and a number
    // that is above 0 if anything was taken in. For the tabs without a queue the length of the
    // shown path serves as that number.
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<int()> queued;
    };
    // Formats are chosen first, so that an open cannot be turned down for a missing format before
    // it ever looks at the file.
    t->demTab->Combo12->setCurrentIndex(0);
    t->vectorTab->Combo1->setCurrentIndex(0);
    t->gpsTab->Combo2->setCurrentIndex(0);
    const Case cases[] = {
        {"pic.tif", [&] { QTest::mouseClick(tab->Command14, Qt::LeftButton); }, [&] { return tab->List14->count(); }},
        {"dem.tif", [&] { t->demTab->Command28_Click(); }, [&] { return t->demTab->Text16->text().size(); }},
        {"roads.shp", [&] { t->vectorTab->Command7_Click(); }, [&] { return t->vectorTab->List1->count(); }},
        {"trip.gpx", [&] { t->gpsTab->Command18_Click(); }, [&] { return t->gpsTab->List16->count(); }},
        {"points.csv", [&] { t->pointTab->Command33_Click(); },
         [&] { return t->pointTab->batchfile[0]->text().size(); }},
    };
    for (const Case& c : cases) {
        // Opening a FIFO for reading blocks until somebody writes to it, so an open that did not
        // check the file type first would hang the window, and this test with it.
        expectFifoRefused(data.file(c.name), c.open);
        EXPECT_EQ(c.queued(), 0) << c.name;
    }
}

} // namespace

