/*
 * Tests the program's main window from the outside: each window test builds one with makeWindow,
 * calls its click handlers or activation, then reads back widgets, stored settings and recorded
 * dialog messages. The fixture's dialogs object carries data both ways: a test queues file or
 * folder answers in it before a click and finds the shown messages in it afterwards. Settings and
 * the catalogue path must be in place before makeWindow, because the window has already read them
 * when it is returned. The check of a Google Earth path is also tested alone, without a window.
 */
#include "mainwindow_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// An executable file of that name in d; its full path.
std::string makeExecutable(const orvtest::TempDir& d, const std::string& name, bool exec = true) {
    const std::string p = d.file(name);
    // The mode is set after the write, so the umask has no say in it; with exec false the file
    // keeps a matching name but lacks the execute bit.
    orvtest::writeFile(p, "#!/bin/sh\n");
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p;
}

TEST_F(MainWindow, StartsWithDefaultOptionsAndTheWholeCatalogue) {
    auto w = makeWindow();
    struct {
        const char* combo;
        const char* text;
    } defaults[] = {{"Combo2", "JPEG"}, {"Combo4", "LOW"}, {"Combo5", "100"}, {"Combo1", "256x256"},
                    {"Combo6", "Select All"}, {"Combo7", "Select All"}, {"Combo9", "WGS 84"}};
    for (const auto& d : defaults) {
        // Widgets are found by object name, so a renamed widget gives a null pointer here; the
        // ASSERT ends the test before it is used.
        auto* c = w->findChild<QComboBox*>(QString::fromLatin1(d.combo));
        ASSERT_NE(c, nullptr) << d.combo;
        EXPECT_EQ(c->currentText().toStdString(), d.text) << d.combo;
    }
    EXPECT_EQ(w->findChild<QLabel*>("Combo2ext")->text(), "jpg");
    EXPECT_EQ(w->Combo2->count(), 4);
    EXPECT_EQ(w->Combo5->count(), 11);
    EXPECT_EQ(w->Combo6->count(), 14);
    EXPECT_EQ(w->findChild<QLineEdit*>("projname")->text(), "Default");
    EXPECT_EQ(w->statlab->text(), "Status...");
    EXPECT_TRUE(w->Check3->isChecked()) << "Open Final KML file starts ticked";

    // The lists: every row of Proj, in ascending EPSG order, codes beside names.
    const long long n = projRowCount(ORV_TEST_CATALOGUE);
    // A count of zero or less ends the test with the path in the message, before the lists are
    // compared with a catalogue that isn't there.
    ASSERT_GT(n, 0) << "test catalogue missing: " << ORV_TEST_CATALOGUE;
    auto* list5 = w->findChild<QListWidget*>("List5");
    auto* list6 = w->findChild<QListWidget*>("List6");
    ASSERT_EQ(list6->count(), n);
    EXPECT_EQ(list5->count(), n);
    EXPECT_TRUE(list6->isHidden());
    // Starts below zero so that a first code of 0 would still count as ascending.
    long prev = -1;
    bool sorted = true, has4326 = false, has32633 = false;
    for (int i = 0; i < list6->count(); ++i) {
        const QString t = list6->item(i)->text();
        const long v = t.toLong();
        // The order is strict, so a repeated code fails as well: 4326 followed by 4326 gives v <=
        // prev. Text that is no number converts to 0 and fails after any positive code.
        if (v <= prev) sorted = false;
        prev = v;
        if (t == "4326") {
            has4326 = true;
            // The two lists belong together by row: the name of the code in row i of List6 stands
            // in row i of List5.
            EXPECT_EQ(list5->item(i)->text(), "WGS 84");
        }
        if (t == "32633") {
            has32633 = true;
            EXPECT_EQ(list5->item(i)->text(), "WGS 84 / UTM zone 33N");
        }
    }
    EXPECT_TRUE(sorted);
    EXPECT_TRUE(has4326);
    EXPECT_TRUE(has32633);
    EXPECT_EQ(w->findChild<QLabel*>("Label49")->text().toStdString(), "(" + std::to_string(n) + " found)");
    EXPECT_GT(w->Combo7->count(), 0);
    EXPECT_NE(w->Combo7->findText("WGS 84"), -1);
    EXPECT_EQ(w->Combo7->findText(""), -1) << "empty GEOGCS names are left out";
    // Only messages that mention the catalogue count here; others shown at start do not fail this
    // test.
    EXPECT_TRUE(dialogs.messages.filter("catalogue").isEmpty());

    // Fixed size; commands that need a dataset start disabled.
    EXPECT_EQ(w->width(), 1024);
    EXPECT_EQ(w->height(), 767);
    // A resize is held within the widget's minimum and maximum size, so the request for 800x600
    // changes nothing only while both are fixed at 1024x767.
    w->resize(800, 600);
    EXPECT_EQ(w->size(), QSize(1024, 767));
    EXPECT_FALSE(w->findChild<QPushButton*>("Command25")->isEnabled());
    EXPECT_FALSE(w->findChild<QAction*>("menstartr")->isEnabled());
    EXPECT_FALSE(w->findChild<QAction*>("mnuFileSave")->isEnabled());
    EXPECT_TRUE(w->findChild<QAction*>("mnuFileExit")->isEnabled());
}

TEST_F(MainWindow, MissingCatalogueIsReportedAndListsStayEmpty) {
    orvtest::TempDir d;
    // The folder does not exist either, so an open that would create a missing file fails too.
    const std::string missing = d.file("nowhere/data.dat");
    orv::Catalogue::setDefaultPath(missing);
    auto w = makeWindow();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QString::fromStdString(missing))) << dialogs.messages[0].toStdString();
    EXPECT_EQ(w->List5->count(), 0);
    EXPECT_EQ(w->List6->count(), 0);
    EXPECT_EQ(w->Label49->text(), "(0 found)");
    EXPECT_EQ(w->Combo6->count(), 14) << "the group list needs no catalogue";
    EXPECT_EQ(w->Combo2->currentText(), "JPEG");
}

TEST_F(MainWindow, PlacementIsWrittenAtExitUnlessMinimised) {
    {
        auto w = makeWindow();
        w->show();
        w->close();
        // The stored size is the size in pixels times 15: 1024 * 15 = 15360 and 767 * 15 = 11505.
        EXPECT_EQ(setting("MainWidth"), "15360");
        EXPECT_EQ(setting("MainHeight"), "11505");
        // The position depends on where the window system puts the window, so the test asks only
        // that something was stored.
        EXPECT_FALSE(setting("MainLeft").isEmpty());
        EXPECT_FALSE(setting("MainTop").isEmpty());
    }
    // Marker values that saving this window's size would not produce: a write at the second close
    // would replace the 1 with 15360.
    putSetting("MainWidth", "1");
    putSetting("MainLeft", "2");
    {
        auto w = makeWindow();
        w->show();
        w->setWindowState(Qt::WindowMinimized);
        w->close();
        EXPECT_EQ(setting("MainWidth"), "1");
        EXPECT_EQ(setting("MainLeft"), "2");
    }
}

TEST(GoogleEarthPath, CheckedByNameAndExecutable) {
    orvtest::TempDir d;
    auto make = [&](const std::string& name, bool exec) { return QString::fromStdString(makeExecutable(d, name, exec)); };
    // The accepted names show that case and the hyphen do not matter and that more text may
    // follow. The others each fail for their own reason: the name, the execute bit, a missing
    // file, a folder, a null string.
    struct {
        QString path;
        bool ok;
    } cases[] = {
        {make("google-earth-pro", true), true},
        {make("GoogleEarth", true), true},
        {make("googleearth-bin", true), true},
        {make("earth", true), false},
        {make("google-earth-noexec", false), false},
        {QString::fromStdString(d.file("google-earth-missing")), false},
        {QString::fromStdString(d.path()), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(googleEarthPathOk(c.path), c.ok) << c.path.toStdString();
}

TEST_F(MainWindow, ActivationDropsAnInvalidPathAndKeepsTheSetting) {
    orvtest::TempDir d;
    const std::string good = makeExecutable(d, "google-earth-pro");
    const std::string bad = makeExecutable(d, "earth");

    putSetting("pathtogoogle", QString::fromStdString(good));
    {
        auto w = makeWindow();
        // Wide enough to keep the screen warning out of Form_Activate, as the test ends by
        // expecting no message at all.
        w->setScreenWidthOverride(1280);
        w->Form_Activate();
        EXPECT_EQ(w->pathtogoogle->text().toStdString(), good);
    }
    putSetting("pathtogoogle", QString::fromStdString(bad));
    {
        auto w = makeWindow();
        // Building the window takes the stored path unchecked; the check comes with Form_Activate,
        // which clears the text but not the setting.
        EXPECT_EQ(w->pathtogoogle->text().toStdString(), bad) << "the setting overrides the initial text";
        w->setScreenWidthOverride(1280);
        w->Form_Activate();
        EXPECT_EQ(w->pathtogoogle->text(), "");
        EXPECT_EQ(setting("pathtogoogle").toStdString(), bad) << "the stored setting is left alone";
    }
    putSetting("pathtogoogle", "");
    {
        auto w = makeWindow();
        EXPECT_EQ(w->pathtogoogle->text(), defaultGoogleEarthPath());
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindow, NarrowScreenWarnsOnEveryActivation) {
    auto w = makeWindow();
    const QString warning = "ORV Pro is best Viewed on 1024x768 Pixels Screen Resolution!";
    struct {
        int px;
        // The limit lies between 866 and 867 pixels. Each case activates twice and expects two
        // warnings, so a window that remembered having warned would fail.
        bool warns;
    } cases[] = {{800, true}, {866, true}, {867, false}, {1024, false}};
    for (const auto& c : cases) {
        // One window serves all cases, so messages from the case before must go first.
        dialogs.messages.clear();
        w->setScreenWidthOverride(c.px);
        w->Form_Activate();
        w->Form_Activate();
        EXPECT_EQ(dialogs.messages.count(warning), c.warns ? 2 : 0) << c.px;
    }
}

TEST_F(MainWindow, DatasetInfoIsMirroredInTheLabels) {
    auto w = makeWindow();
    orv::DatasetInfo d;
    d.xsize = "2048";
    d.ysize = "1024";
    // The leading blanks in these values are part of the text: the label must show " 3" with its
    // blank, and datasetInfo must hand such values back unchanged.
    d.bands = " 3";
    d.pixelx = " 0.5";
    d.pixely = " 0.25";
    d.xmin = " 10";
    d.ymax = " 50";
    d.xmax = " 11";
    d.ymin = " 49";
    d.projcs = "WGS 84 / UTM zone 33N";
    d.geogcs = "WGS 84";
    d.datum = "WGS_1984";
    d.projection = "Transverse_Mercator";
    d.namesFromPicker = true;
    d.fieldlist = {"NAME: String (80.0)", "ID: Integer (9.0)"};
    d.epsgcode = "32633";
    d.Projectimage = "/data/a b/scan.tif";
    d.projdir = "/data/a b";
    d.imagename = "scan";
    d.completerfilename = "scan.tif";
    d.rasterloaded = 1;
    d.pyr2048 = 1;
    w->setDatasetInfo(d);
    EXPECT_EQ(w->findChild<QLabel*>("Label1")->text(), "2048");
    EXPECT_EQ(w->findChild<QLabel*>("Label4")->text(), " 3");
    EXPECT_EQ(w->findChild<QLineEdit*>("Text1")->text(), "32633");
    EXPECT_EQ(w->Combo3->currentText(), "NAME: String (80.0)");
    const orv::DatasetInfo back = w->datasetInfo();
    EXPECT_EQ(back.xsize, d.xsize);
    EXPECT_EQ(back.pixely, d.pixely);
    EXPECT_EQ(back.ymin, d.ymin);
    EXPECT_EQ(back.projection, d.projection);
    EXPECT_TRUE(back.namesFromPicker);
    EXPECT_EQ(back.fieldlist, d.fieldlist);
    EXPECT_EQ(back.Projectimage, d.Projectimage);
    EXPECT_EQ(back.completerfilename, d.completerfilename);
    EXPECT_EQ(back.pyr2048, 1);
    EXPECT_EQ(back.rasterloaded, 1);
    // Setting the flag back to false shows that each setDatasetInfo overwrites it and an earlier
    // true does not stick.
    d.namesFromPicker = false;
    w->setDatasetInfo(d);
    EXPECT_FALSE(w->datasetInfo().namesFromPicker);
}


// A settings file that cannot be written does not lose the chosen path in
// silence: the message names the file and the reason, and the path holds
// for the session. A write-protected file is tried as the user nobody when
// the test runs as root, who may write any file.
TEST_F(MainWindow, TheGoogleEarthPathThatCannotBeSavedIsSaidSo) {
    // The folder is opened to other users (0755) because the path chosen from it may be checked
    // while the test acts as nobody.
    orvtest::TempDir d;
    ::chmod(d.path().c_str(), 0755);
    const std::string good = makeExecutable(d, "google-earth-pro");
    // The name comes from the program's own settings object, so the obstacle is put exactly where
    // the window will write. The unique_ptr deletes that object at once.
    const QString file = std::unique_ptr<QSettings>(newProgramSettings())->fileName();
    const std::string folder = QFileInfo(file).absolutePath().toStdString();
    struct Case {
        const char* what;
        bool protectedFile; // else a folder stands at the file's name
        std::string reason;
    } cases[] = {
        {"write-protected file", true, "the file is write-protected"},
        {"folder at the name", false, std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file.toStdString());
        std::filesystem::create_directories(folder);
        if (c.protectedFile) {
            orvtest::writeFile(file.toStdString(), "[Settings]\npathtogoogle=\n");
            ::chmod(file.toStdString().c_str(), 0444);
        } else {
            // A folder cannot be opened for writing even by root, so this case needs no change of
            // user.
            std::filesystem::create_directories(file.toStdString());
        }
        auto w = makeWindow();
        // Messages from the start are dropped, so that the count of one below covers the click
        // alone.
        dialogs.messages.clear();
        dialogs.files.push_back({QString::fromStdString(good)});
        bool asNobody = false;
        if (c.protectedFile && ::geteuid() == 0) {
            // The whole settings tree is handed to nobody, so the save fails on the file's 0444
            // mode and not on a folder that user may not enter. The iterator leaves out the top
            // folder itself, hence the separate chown after the loop.
            for (const auto& e : std::filesystem::recursive_directory_iterator(settingsDir.path()))
                ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(settingsDir.path().c_str(), 65534, 65534), 0);
            // Only the effective user changes; the real one stays root, which is what allows the
            // switch back after the click.
            asNobody = ::seteuid(65534) == 0;
            if (!asNobody) GTEST_SKIP() << "cannot act as the user nobody";
        }
        w->Command23_Click();
        // Root is restored before the checks, since a failing ASSERT leaves the test at once and
        // would otherwise leave the process running as nobody.
        if (asNobody) ASSERT_EQ(::seteuid(0), 0);
        EXPECT_EQ(w->pathtogoogle->text().toStdString(), good) << "the path holds for the session";
        ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join("|").toStdString();
        const std::string shown = dialogs.messages[0].toStdString();
        EXPECT_NE(shown.find("The settings could not be saved in " + file.toStdString() + ": " + c.reason), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("must be chosen again at the next start"), std::string::npos) << shown;
        // The window goes before its settings file does, so nothing it might write while closing
        // down is left for the next case.
        w.reset();
        std::filesystem::remove_all(file.toStdString());
    }
}

TEST_F(MainWindow, ChoosingTheGoogleEarthPathAndTheOutputFolder) {
    orvtest::TempDir d;
    const std::string good = makeExecutable(d, "google-earth-pro");
    const std::string bad = makeExecutable(d, "earth");
    auto w = makeWindow();
    dialogs.files.push_back({QString::fromStdString(good)});
    w->Command23_Click();
    EXPECT_EQ(w->pathtogoogle->text().toStdString(), good);
    EXPECT_EQ(setting("pathtogoogle").toStdString(), good);
    // Unlike activation, which leaves the stored setting alone, choosing a path that fails the
    // check clears both the text and the setting.
    dialogs.files.push_back({QString::fromStdString(bad)});
    w->Command23_Click();
    EXPECT_EQ(w->pathtogoogle->text(), "");
    EXPECT_TRUE(setting("pathtogoogle").isEmpty()) << "a failed check is stored cleared";
    w->Command23_Click(); // cancelled: nothing changes
    EXPECT_EQ(w->pathtogoogle->text(), "");

    dialogs.folders.push_back(QString::fromStdString(d.path()));
    w->Command24_Click();
    EXPECT_EQ(w->kmlpath->text().toStdString(), d.path());
    // No folder is queued any more, so this click counts as cancelled and the earlier folder must
    // stay.
    w->Command24_Click();
    EXPECT_EQ(w->kmlpath->text().toStdString(), d.path());
}

} // namespace

TEST_F(MainWindow, ShowingTheWindowActivatesIt) {
    auto w = makeWindow();
    // A narrow screen makes activation visible: each one shows the warning, so the count of one at
    // the end means exactly one activation.
    w->setScreenWidthOverride(800);
    w->show();
    w->activateWindow();
    // The window system reports activation through the event loop, so the test must wait for it
    // before counting messages.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(dialogs.messages.count("ORV Pro is best Viewed on 1024x768 Pixels Screen Resolution!"), 1);
}

// A FIFO chosen in any open is refused at once with the one message (GDAL
// or a tool would wait on it for ever); nothing becomes the loaded dataset.
TEST_F(MainWindow, AFifoIsRefusedAtEveryOpen) {
    orvtest::TempDir d;
    auto w = makeWindow();
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"pic.tif", [&] { w->mnuFileOpen_Click(); }},
        {"roads.shp", [&] { w->mnuErdas_Click(); }},
        {"trip.gpx", [&] { w->Command8_Click(); }},
    };
    // The same window goes through all three opens, so anything a refused file left loaded would
    // also show up in the cases after it.
    for (const Case& c : cases) {
        expectFifoRefused(d.file(c.name), c.open);
        EXPECT_EQ(w->datasetInfo().rasterloaded, 0) << c.name;
        EXPECT_EQ(w->datasetInfo().vectorfile, "") << c.name;
        // Command25 starts disabled and needs a dataset, so it must still be disabled after a
        // refusal.
        EXPECT_FALSE(w->Command25->isEnabled()) << c.name;
    }
}
