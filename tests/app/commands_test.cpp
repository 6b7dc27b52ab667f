/*
 * Drives the main window's commands through its buttons, menu actions and click handlers, and
 * checks what the user would see. Each test makes its own window; messages gather in
 * dialogs.messages and opened pages in a recorder instead of reaching the desktop. Modal dialogs
 * block the call that opens them, so whileModal queues the checks beforehand. The preview tests
 * make small rasters, run the preview and read the viewer, the status texts and the cache folder.
 */
#include "mainwindow_fixture.h"

#include "app/frmAbout.h"
#include "app/imgeview.h"
#include "workbench/points/GeoFunction.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// The names of every file below dir.
QStringList filesIn(const std::string& dir) {
    // Hidden files count too, so a leftover whose name starts with a dot would be noticed.
    QStringList all;
    for (QDirIterator it(QString::fromStdString(dir), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        all << it.next();
    return all;
}

// Runs `then` on the modal dialog that `open` shows, once it is up; returns
// the class name of that dialog (empty when none came up).
QString whileModal(const std::function<void()>& open, const std::function<void(QDialog*)>& then) {
    QString seen;
    // The timer must be set before open() is called: open() blocks in the dialog's own event loop,
    // and that loop is what fires it.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = QString::fromLatin1(dlg->metaObject()->className());
        then(dlg);
        // Closes a dialog that the callback left open, since open() would otherwise not return.
        // This also covers a failed ASSERT in the callback, which leaves just the callback and not
        // the test.
        if (dlg->isVisible()) dlg->reject();
    });
    open();
    return seen;
}

// The fixture for the command tests. It points the cache at a temporary folder of its own, so a
// test can tell whether a preview left files behind, and it keeps a second folder for the test's
// rasters and scripts.
class Commands : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.path()));
    }
    void TearDown() override {
        // The viewer is reached through a global lookup and can outlive the test's window.
        // Deleting it keeps its picture and visibility from reaching the next test.
        if (imgeview* v = imgeview::existing()) delete v;
        qunsetenv("XDG_CACHE_HOME");
        MainWindow::TearDown();
    }
    // A loaded raster as the raster open leaves it.
    void loadRaster(frmMain& w, const std::string& path, int width, int height, int bands) {
        // Sets the window's state directly from the values given, so the path need not name a real
        // file unless a preview is run. The two controls are enabled by hand because a click on a
        // disabled button does nothing.
        orv::DatasetInfo d;
        d.Projectimage = path;
        d.xsize = std::to_string(width);
        d.ysize = std::to_string(height);
        d.bands = " " + std::to_string(bands);
        w.setDatasetInfo(d);
        w.Command38->setEnabled(true);
        w.mnuViewmenfittscreen->setEnabled(true);
    }
    orvtest::TempDir cacheHome{"orv-cache"};
    orvtest::TempDir data{"orv-data"};
    orvtest::RecordingOpener opener;
};

// Checks captions, start states, tooltips and the order of the menus against tables. Widgets are
// looked up by object name, so renaming one breaks this test even when the window looks the same.
TEST_F(Commands, MenusAndToolStripAsTheWindowOpens) {
    auto w = makeWindow();
    // Every item: caption, and whether it is usable at start.
    struct Item {
        const char* name;
        const char* text;
        bool enabled;
    } items[] = {
        {"mnuFileNew", "&New", true},           {"mnuFileOpen", "&Open Raster...", false},
        {"mnuErdas", "Open &Vector...", false}, {"meopgps", "Open GPS Files...", false},
        {"mnuFileClose", "&Close", false},      {"mnuFileSave", "&Save Project", false},
        {"mnuFileSaveAs", "Save Project &As...", false}, {"mnuFileSaveAll", "Save A&ll", false},
        {"mnuFileExit", "E&xit", true},         {"mn1", "KML Options", false},
        {"mnuEditCut", "GPS Options", false},   {"mnuViewmenfittscreen", "Raster Image Preview", false},
        {"menstartr", "Start Transformation", false}, {"mekmlopt", "Launch Google Earth", true},
        {"menfregis", "Free GIS Translator", true},  {"mecalc", "GIS Calculator", true},
        {"mnuHelpContents", "&Contents", true}, {"men_home", "Homepage", true},
        {"mnuHelpmesupport", "Online Support", true}, {"mnuHelpAbout", "&About ", true},
    };
    // The opens, Transform and the option dialogs are another road's; only
    // check the items whose start state this window fixes.
    const QStringList othersRoad = {"mnuFileOpen", "mnuErdas", "meopgps", "mn1", "mnuEditCut"};
    // The caption is compared for each item, but the start state is skipped for those listed in
    // othersRoad.
    for (const Item& it : items) {
        auto* a = w->findChild<QAction*>(QString::fromLatin1(it.name));
        // The pointer is used right below, so a missing item has to end the test here.
        ASSERT_NE(a, nullptr) << it.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(it.text)) << it.name;
        if (!othersRoad.contains(QString::fromLatin1(it.name))) EXPECT_EQ(a->isEnabled(), it.enabled) << it.name;
    }
    EXPECT_EQ(w->mnuFileNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QStringList menus;
    for (QAction* m : w->menuBar()->actions()) menus << m->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Settings", "&View", "&Tools", "&Help"}));

    struct Button {
        const char* name;
        const char* text;
        const char* tip;
        bool enabled;
    } buttons[] = {
        {"Command6", "New Project", "New Project", true},
        {"Command38", "PreView", "Raster Preview", false},
        {"Command25", "Transform", "Transfrom to KML", false},
        {"Command26", "Launch GE", "Load Final Project Files in Google Earth", true},
        {"Command43", "GIS Translator", "Free GIS Translator Tools", true},
        {"Command36", "Calculator", "", true},
        {"Command29", "Help", "ORV Pro Help", true},
        {"Command37", "Exit", "Exit ORV Pro", true},
        {"Command23", nullptr, "Set the Path to Google Earth Executable", true},
        {"Command24", nullptr, "Set the Path for the Output KML File", true},
    };
    for (const Button& b : buttons) {
        auto* p = w->findChild<QPushButton*>(QString::fromLatin1(b.name));
        ASSERT_NE(p, nullptr) << b.name;
        // A null text means the caption is not compared, as for Command23 and Command24. An empty
        // tip, as for the calculator, is still compared and must be empty.
        if (b.text) EXPECT_EQ(p->text(), QString::fromLatin1(b.text)) << b.name;
        EXPECT_EQ(p->toolTip(), QString::fromLatin1(b.tip)) << b.name;
        EXPECT_EQ(p->isEnabled(), b.enabled) << b.name;
    }
}

// Covers the help page, the case with no address set, and how the two address settings work
// together.
TEST_F(Commands, HelpAndTheMakersPagesGoToTheOpener) {
    auto w = makeWindow();
    // Checked first, so that a page missing from the build shows up as such and not as a wrong
    // command.
    ASSERT_TRUE(QFileInfo(orv::helpPagePath()).isFile()) << "the help page ships beside the programs: "
                                                    << orv::helpPagePath().toStdString();
    QTest::mouseClick(w->Command29, Qt::LeftButton);
    w->mnuHelpContents->trigger();
    // Two entries, one from the button and one from the menu item.
    EXPECT_EQ(opener.opened, (QStringList{orv::helpPagePath(), orv::helpPagePath()}));

    // No address set: the user is told where to set one; nothing opens.
    opener.opened.clear();
    w->men_home->trigger();
    w->mnuHelpmesupport->trigger();
    EXPECT_TRUE(opener.opened.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].contains("HomePage")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[1].contains("SupportPage")) << dialogs.messages[1].toStdString();

    // The settings change while the window is open, so they have to be read at each command. With
    // HomePage alone the support page is "support.html" below it; once SupportPage is set, that
    // address is taken as it stands.
    putSetting("HomePage", QStringLiteral("file:///srv/orvanta/"));
    w->men_home->trigger();
    w->mnuHelpmesupport->trigger();
    putSetting("SupportPage", QStringLiteral("file:///srv/orvanta/help/ask.html"));
    w->mnuHelpmesupport->trigger();
    EXPECT_EQ(opener.opened, (QStringList{"file:///srv/orvanta/", "file:///srv/orvanta/support.html",
                                          "file:///srv/orvanta/help/ask.html"}));
}

TEST_F(Commands, AboutIsModalOverTheMainWindow) {
    auto w = makeWindow();
    putSetting("HomePage", QStringLiteral("file:///srv/orvanta/"));
    bool closedByOk = false;
    // The callback runs while trigger() is still blocked. If its first ASSERT fails, closedByOk
    // stays false and the check after the dialog reports it as well.
    const QString cls = whileModal([&] { w->mnuHelpAbout->trigger(); }, [&](QDialog* dlg) {
        auto* about = qobject_cast<frmAbout*>(dlg);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->parentWidget(), w.get());
        EXPECT_EQ(about->windowTitle(), "About Orvanta");
        EXPECT_EQ(about->lblTitle->text(), orv::programTitle());
        EXPECT_EQ(about->lblVersion->text(), "Version 2.31.0");
        EXPECT_TRUE(about->lblDescription->text().startsWith("ORV Pro integrates the rich world of GIS datasets"));
        EXPECT_FALSE(about->picIcon->pixmap().isNull());
        EXPECT_EQ(about->cmdSysInfo->text(), "&System Info...");
        // The clicks are told apart by their traces: the system information button leaves the one
        // message, the disclaimer label opens the home page, and OK closes the dialog.
        QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
        QTest::mouseClick(about->lblDisclaimer, Qt::LeftButton);
        QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        // Read inside the callback because whileModal rejects a dialog that is still visible,
        // after which it would look closed in any case.
        closedByOk = !about->isVisible();
    });
    EXPECT_EQ(cls, "frmAbout");
    EXPECT_TRUE(closedByOk);
    EXPECT_EQ(dialogs.messages, QStringList{"System Information Is Unavailable At This Time"});
    EXPECT_EQ(opener.opened, QStringList{"file:///srv/orvanta/"});
}

// The calculator opens at the top of the screen, centred across it, not
// over the main window.
TEST_F(Commands, CalculatorIsModalFromTheButtonAndTheMenu) {
    auto w = makeWindow();
    w->show();
    // Moves the window away from the screen's corner, so that a calculator placed relative to the
    // window would not pass for one placed on the screen.
    w->move(40, 60);
    // The first round opens the calculator from the button, the second from the menu.
    for (int i = 0; i < 2; ++i) {
        QWidget* owner = nullptr;
        QRect frame, screen;
        const QString cls = whileModal(
            [&] {
                if (i == 0) QTest::mouseClick(w->Command36, Qt::LeftButton);
                else w->mecalc->trigger();
            },
            [&](QDialog* dlg) {
                // Owner and geometry are copied while the dialog is up, since it is closed before
                // the comparisons run.
                owner = dlg->parentWidget();
                frame = dlg->frameGeometry();
                screen = dlg->screen()->availableGeometry();
                auto* calc = qobject_cast<GeoFunction*>(dlg);
                ASSERT_NE(calc, nullptr);
                QTest::mouseClick(calc->Command37, Qt::LeftButton); // its Exit closes it
            });
        EXPECT_EQ(cls, "GeoFunction") << i;
        EXPECT_EQ(owner, w.get()) << i;
        EXPECT_EQ(frame.top(), screen.top()) << i;
        // The halving is in whole pixels: a screen 1920 wide and a frame 601 wide give an offset
        // of 1319 / 2 = 659.
        EXPECT_EQ(frame.left(), screen.left() + (screen.width() - frame.width()) / 2) << i;
    }
}

// Uses a small shell script in place of the real program. The script writes its argument count to
// the marker file, so the marker shows both that it was started and with how many arguments.
TEST_F(Commands, LaunchGoogleEarthStartsTheChosenProgram) {
    const std::string marker = data.file("started");
    const std::string ge = data.file("google-earth-pro");
    orvtest::writeFile(ge, "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    ::chmod(ge.c_str(), 0755);
    auto w = makeWindow();

    w->pathtogoogle->setText(QString());
    QTest::mouseClick(w->Command26, Qt::LeftButton);
    w->mekmlopt->trigger();
    // Gives a program started by mistake the time to write its marker before its absence is
    // checked.
    QTest::qWait(100);
    EXPECT_FALSE(orvtest::fileExists(marker)) << "an empty path starts nothing";

    w->pathtogoogle->setText(QString::fromStdString(ge));
    QTest::mouseClick(w->Command26, Qt::LeftButton);
    // The program runs as a separate process, so its marker is waited for rather than expected at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orvtest::fileExists(marker); }, 5000));
    EXPECT_EQ(orvtest::readFile(marker), "0\n") << "started without arguments";
    ::remove(marker.c_str());
    // The first marker has been removed, so a marker that appears now comes from the menu item.
    w->mekmlopt->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return orvtest::fileExists(marker); }, 5000));
}

// New must clear the project from the menu and from the button, so a raster is loaded again
// between the two. Exit is tried on two windows because the first is closed by then.
TEST_F(Commands, NewAndExit) {
    auto w = makeWindow();
    loadRaster(*w, data.file("x.tif"), 100, 100, 3);
    w->mnuFileNew->trigger();
    EXPECT_EQ(w->Projectimage->text(), "");
    EXPECT_FALSE(w->Command38->isEnabled());
    loadRaster(*w, data.file("x.tif"), 100, 100, 3);
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    EXPECT_EQ(w->Projectimage->text(), "");

    w->show();
    QTest::mouseClick(w->Command37, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    auto w2 = makeWindow();
    w2->show();
    w2->mnuFileExit->trigger();
    EXPECT_FALSE(w2->isVisible());
}

// ---------------------------------------------------------------- preview

TEST_F(Commands, PreviewShowsTheReducedRaster) {
    const std::string wide = data.file("wide.tif"), square = data.file("square.tif");
    orvtest::makeGeoTiff(wide, 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    orvtest::makeGeoTiff(square, 2048, 2048, 1, 10, 50, 0.001, 0.001, 4326);
    auto w = makeWindow();

    // The expected sizes are the largest that fit 800 by 600: 2048 x 1024 scales by 800 / 2048 to
    // 800 x 400, and 2048 x 2048 by 600 / 2048 to 600 x 600.
    loadRaster(*w, wide, 2048, 1024, 3);
    QTest::mouseClick(w->Command38, Qt::LeftButton);
    imgeview* v = imgeview::existing();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    // The label is the preview's result flag: "0" after a preview that worked, "1" after one that
    // failed.
    EXPECT_EQ(w->Label52->text(), "0");
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(v->Label1->isVisible());
    EXPECT_EQ(v->windowTitle(), "Image Viewer");
    EXPECT_EQ(v->picDisplay->pixmap().size(), QSize(800, 400));
    EXPECT_EQ(v->size(), QSize(800, 400));
    EXPECT_EQ(w->statlab->text(), "Loading image preview is Finished...");
    EXPECT_TRUE(filesIn(cacheHome.path()).isEmpty()) << "the preview goes once shown";

    loadRaster(*w, square, 2048, 2048, 1);
    w->mnuViewmenfittscreen->trigger();
    EXPECT_EQ(w->Label52->text(), "0");
    EXPECT_EQ(imgeview::existing(), v) << "the viewer is reused";
    EXPECT_EQ(v->picDisplay->pixmap().size(), QSize(600, 600));
    // The one-band preview shows the raster's grey values.
    const QImage shown = v->picDisplay->pixmap().toImage();
    EXPECT_TRUE(shown.isGrayscale());

    // The current row's pixel window: the preview starts at its corner.
    auto source = [](int x, int y) { return (x * 7 + y * 13 + 61 + (x / 37) * (y / 29)) & 0xFF; };
    // 2048 -> 600: the first preview pixel samples source pixel (1, 1).
    EXPECT_EQ(shown.pixelColor(0, 0).red(), source(1, 1));
    // The window starts at pixel (1024, 1024) and is 1024 pixels each way. Here the middle of the
    // first preview pixel, about 0.85, still lies in the window's first pixel, whose value is 238
    // and not the 81 seen without a crop.
    w->rasterInputs.crops = {orv::CropWindow{"1", "True", "1024", "1024", "1024", "1024"}};
    w->rasterInputs.idvalp = 0;
    QTest::mouseClick(w->Command38, Qt::LeftButton);
    ASSERT_EQ(w->Label52->text(), "0");
    EXPECT_EQ(v->picDisplay->pixmap().size(), QSize(600, 600));
    EXPECT_EQ(v->picDisplay->pixmap().toImage().pixelColor(0, 0).red(), source(1024, 1024));
}

// The shape of the preview must follow the crop window and not the whole raster, for windows given
// in pixels and in map units.
TEST_F(Commands, CroppedPreviewIsSizedFromItsWindow) {
    // Pixels twice as wide as high: 1000 x 1000 pixels over 2 x 1 degrees.
    const std::string src = data.file("pic.tif");
    orvtest::makeGeoTiff(src, 1000, 1000, 3, 10, 50, 0.002, 0.001, 4326);
    auto w = makeWindow();
    const std::string wide = data.file("wide.tif");
    orvtest::makeGeoTiff(wide, 2048, 1024, 3, 10, 50, 0.001, 0.001, 4326);
    // The second window is 1000 by 500 pixels, starting at 100 across and 10 down, so it keeps the
    // 2 to 1 shape. The first is square although its raster is not.
    struct Case {
        const char* name;
        std::string raster;
        int width, height;
        orv::CropWindow crop;
        QSize shown;
    } cases[] = {
        {"square pixel window of a wide raster", wide, 2048, 1024, {"1", "True", "0", "1024", "1024", "0"}, {600, 600}},
        {"wide pixel window", wide, 2048, 1024, {"1", "True", "100", "1000", "500", "10"}, {800, 400}},
        // 1 x 0.5 degrees of pixels 0.002 x 0.001: 500 x 500 pixels.
        {"square map window", src, 1000, 1000, {"1", "no", "10", "11", "49.5", "50"}, {600, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadRaster(*w, c.raster, c.width, c.height, 3);
        // loadRaster does not fill in the pixel sizes, so they are written into their labels here.
        // The map window needs both: using 0.002 for the height as well would make it 500 by 250
        // and the preview 800 x 400.
        w->Label3->setText(c.raster == src ? " 0.002" : " 0.001");
        w->Label27->setText(" -0.001");
        w->rasterInputs.crops = {c.crop};
        w->rasterInputs.idvalp = 0;
        QTest::mouseClick(w->Command38, Qt::LeftButton);
        ASSERT_EQ(w->Label52->text(), "0") << dialogs.messages.join("|").toStdString();
        ASSERT_NE(imgeview::existing(), nullptr);
        EXPECT_EQ(imgeview::existing()->picDisplay->pixmap().size(), c.shown);
    }
}

TEST_F(Commands, FailingPreviewShowsTheMessageAndNoStaleImage) {
    const std::string wide = data.file("wide.tif"), two = data.file("two.tif");
    orvtest::makeGeoTiff(wide, 256, 128, 3, 10, 50, 0.01, 0.01, 4326);
    orvtest::makeGeoTiff(two, 256, 128, 2, 10, 50, 0.01, 0.01, 4326);
    auto w = makeWindow();
    // A preview that works comes first, so that the empty picture checked later proves the old one
    // was cleared.
    loadRaster(*w, wide, 256, 128, 3);
    w->mnuViewmenfittscreen_Click();
    imgeview* v = imgeview::existing();
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(v->picDisplay->pixmap().isNull());

    // JPEG holds no two-band image: the tool fails, the viewer stays open and empty.
    loadRaster(*w, two, 256, 128, 2);
    w->mnuViewmenfittscreen_Click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("This type of image cannot be previewed"));
    EXPECT_TRUE(dialogs.messages[0].contains("gdal_translate")) << "with the tool's reason";
    EXPECT_TRUE(dialogs.messages[0].contains("\nERROR ")) << "the tool's progress stays out of the reason";
    // A progress line that has got no further than its "0" would otherwise run straight into the
    // error text.
    EXPECT_FALSE(dialogs.messages[0].contains("0ERROR")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(w->Label52->text(), "1");
    EXPECT_EQ(w->statlab->text(), "Error, Unable to Preview the Raster File...");
    EXPECT_TRUE(v->picDisplay->pixmap().isNull());
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(v->Label1->isVisible());
    EXPECT_TRUE(filesIn(cacheHome.path()).isEmpty());

    // A failure with no viewer on show leaves it hidden.
    v->hide();
    w->mnuViewmenfittscreen_Click();
    EXPECT_FALSE(v->isVisible());

    // Nothing loaded: nothing happens, the flag keeps its value.
    dialogs.messages.clear();
    // The flag still holds "1" from the failures above. A preview that ran would either set it to
    // "0" or show a message, and neither may happen once the raster is closed.
    w->mnuFileClose_Click();
    w->mnuViewmenfittscreen_Click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(w->Label52->text(), "1");
}

// A cache folder that cannot be written stops no preview: it is written in
// a private folder of the program's own and shown.
TEST_F(Commands, PreviewWithAnUnwritableCacheIsShown) {
    const std::string wide = data.file("wide.tif");
    orvtest::makeGeoTiff(wide, 256, 128, 3, 10, 50, 0.01, 0.01, 4326);
    // A plain file in the folder's place makes creating anything below it fail for any user,
    // whereas permission bits would not stop the superuser.
    const std::string notAFolder = data.file("cache-file");
    orvtest::writeFile(notAFolder, "a file where the cache folder should be");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(notAFolder));
    auto w = makeWindow();
    loadRaster(*w, wide, 256, 128, 3);
    w->mnuViewmenfittscreen_Click();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    EXPECT_EQ(w->Label52->text(), "0");
    ASSERT_NE(imgeview::existing(), nullptr);
    // A small raster is enlarged to the same frame: 256 x 128 times 3.125 is 800 x 400.
    EXPECT_EQ(imgeview::existing()->picDisplay->pixmap().size(), QSize(800, 400));
    EXPECT_EQ(orvtest::readFile(notAFolder), "a file where the cache folder should be");
}

// Calls the loading function directly, once with a picture that already has the preview's size and
// once with a missing file.
TEST_F(Commands, LoadScaledPicture) {
    auto w = makeWindow();
    imgeview* v = imgeview::instance(w.get());
    // A format without transparency and a lossless file type let the loaded picture be compared
    // pixel for pixel.
    QImage img(800, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString png = QString::fromStdString(data.file("p.png"));
    ASSERT_TRUE(img.save(png));

    // Starting from -1 shows that the function really wrote both sizes.
    int width = -1, height = -1;
    QPixmap pic = LoadScaledPicture(png, width, height, Qt::white, v, w->Label52);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 400);
    ASSERT_EQ(pic.size(), QSize(800, 400));
    // Both sides need the same pixel format, because images in different formats do not compare
    // equal.
    EXPECT_EQ(pic.toImage().convertToFormat(QImage::Format_RGB32), img) << "pixel for pixel";
    EXPECT_EQ(w->Label52->text(), "0");

    width = height = -1;
    pic = LoadScaledPicture(QString::fromStdString(data.file("missing.jpg")), width, height, Qt::white, v,
                            w->Label52);
    EXPECT_TRUE(pic.isNull());
    EXPECT_EQ(dialogs.messages, QStringList{"This type of image cannot be previewed"});
    EXPECT_EQ(w->Label52->text(), "1");
    // The viewer is not shown in this test, so isVisible() would be false whatever the label's
    // state; isHidden() reads the label's own flag.
    EXPECT_FALSE(v->Label1->isHidden());
    v->setPicture(pic);
    EXPECT_TRUE(v->picDisplay->pixmap().isNull());
}

} // namespace

namespace {
TEST_F(Commands, ClosingAModalDialogActivatesTheMainWindowAgain) {
    auto w = makeWindow();
    // With a screen this narrow each activation of the window adds one warning, so counting
    // warnings counts activations.
    w->setScreenWidthOverride(800); // every activation warns
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const QString warn = QStringLiteral("ORV Pro is best Viewed on 1024x768 Pixels Screen Resolution!");
    // Showing the window has already warned, so the count is taken after it became active and
    // compared as a difference.
    const int before = dialogs.messages.count(warn);
    whileModal([&] { w->Command36_Click(); }, [](QDialog* dlg) {
        // The dialog must really have become active first; otherwise the main window might not
        // lose activation and closing the dialog would prove nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->reject();
    });
    (void)QTest::qWaitFor([&] { return dialogs.messages.count(warn) > before; }, 2000);
    // The wait above may run out without failing the test; this line decides, and it also catches
    // a second warning.
    EXPECT_EQ(dialogs.messages.count(warn), before + 1);
}
} // namespace
