// The translator window as the main window opens it: one instance, Close
// keeping everything, the title-bar close starting afresh, the run lock.
#include "mainwindow_fixture.h"

#include "workbench/batch/Gtransform.h"
#include "workbench/batch/demtab.h"
#include "workbench/batch/gpstab.h"
#include "workbench/batch/propertiespanel.h"
#include "workbench/batch/rastertab.h"
#include "workbench/batch/vectortab.h"
#include "workbench/points/pointtab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using orv::Gtransform;

namespace {

class Translator : public MainWindow {
protected:
    void TearDown() override {
        if (Gtransform* t = Gtransform::instance()) delete t;
        MainWindow::TearDown();
    }
    // The main window, shown, with the translator opened from its button.
    Gtransform* openFrom(frmMain& w) {
        QTest::mouseClick(w.Command43, Qt::LeftButton);
        return Gtransform::instance();
    }
    orvtest::RecordingOpener opener;
};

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
    ASSERT_EQ(t->SSTab1->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t->SSTab1->tabText(i), tabs[i].caption);
        QWidget* page = t->SSTab1->widget(i);
        EXPECT_NE(page->findChild<QWidget*>(tabs[i].frame), nullptr) << tabs[i].frame;
        auto* log = page->findChild<QPlainTextEdit*>(tabs[i].log);
        ASSERT_NE(log, nullptr) << tabs[i].log;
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
    int lastX[5] = {-1, -1, -1, -1, -1};
    for (const Button& b : buttons) {
        auto* p = t->SSTab1->widget(b.tab)->findChild<QPushButton*>(b.name);
        ASSERT_NE(p, nullptr) << b.name;
        EXPECT_EQ(p->toolTip(), b.tip) << b.name;
        EXPECT_TRUE(p->text().isEmpty()) << b.name;
        EXPECT_EQ(p->size(), QSize(39, 39)) << b.name;
        EXPECT_EQ(p->isEnabled(), b.enabled) << b.name;
        if (b.tab != 4) EXPECT_GT(p->x(), lastX[b.tab]) << b.name << " is right of the one before";
        lastX[b.tab] = p->x();
    }
    EXPECT_EQ(t->statlab->objectName(), "statlab");
    EXPECT_NE(t->findChild<orv::CrsTwinPicker*>(), nullptr);
    EXPECT_EQ(t->Frame1->title(), " Select Coordinate System");
    EXPECT_EQ(t->Frame10->title(), "Vector / Raster Properties");
}

TEST_F(Translator, CloseHidesAndKeepsEverythingTitleBarCloseStartsAfresh) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    orv::WorkbenchContext::appendLog(t->rasterTab->RasterErrLog, "kept line");
    t->rasterTab->List14->addItem("/data/kept.tif");

    QTest::mouseClick(t->Command37, Qt::LeftButton);
    EXPECT_TRUE(t->isHidden());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Gtransform::instance(), t) << "Close keeps the window loaded";

    w->menfregis->trigger();
    EXPECT_EQ(Gtransform::instance(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(t->rasterTab->List14->count(), 1);
    EXPECT_EQ(t->rasterTab->RasterErrLog->toPlainText(), "Raster Dataset Translation\nkept line");

    // The title bar's close unloads it and shows the main window.
    t->close();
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
    QList<QPushButton*> runChanging = {t->rasterTab->Command14, t->rasterTab->Command13, t->rasterTab->Command12,
                                       t->rasterTab->Command11, t->vectorTab->Command10, t->gpsTab->Command16,
                                       t->pointTab->Command32,  t->demTab->Command27};
    t->ctx.beginRun();
    for (QPushButton* b : runChanging) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(t->rasterTab->Command38->isEnabled());

    t->close(); // waits for the run
    EXPECT_EQ(Gtransform::instance(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(w->isHidden());

    QPointer<Gtransform> guard(t);
    t->ctx.endRun(); // the deferred close happens now
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Gtransform::instance(), nullptr);
    EXPECT_TRUE(w->isVisible());
}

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
    EXPECT_FALSE(t->rasterTab->Command38->isEnabled()) << "a control disabled before stays disabled";
}

TEST_F(Translator, HelpGoesToTheOpenerAndPanelValuesCopyTrimmed) {
    auto w = makeWindow();
    w->show();
    Gtransform* t = openFrom(*w);
    ASSERT_NE(t, nullptr);
    QTest::mouseClick(t->Command29, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].endsWith("ORVHelp.html"));

    orv::PropertiesPanel* p = t->Frame10;
    struct Copy {
        QLabel* label;
        bool copies;
    };
    const Copy labels[] = {{p->Label16, true}, {p->Label17, true}, {p->Label36, true}, {p->Label41, true},
                           {p->Label39, true}, {p->Label33, true}, {p->Label15, false}, {p->Label32, false}};
    for (const Copy& c : labels) {
        QGuiApplication::clipboard()->setText("before");
        c.label->setText(" 12.5 ");
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copies ? "12.5" : "before")
            << c.label->objectName().toStdString();
    }
    p->Label16->clear();
    QTest::mouseClick(p->Label16, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

} // namespace
