// A run stopped before it ended (a killed process) and a second run at the
// same time (another instance): what the next run makes of the work folders
// they leave beside the user's data, and how a run is kept from writing
// what another one writes.
#include "intake/outputmark.h"

#include "forkedchild.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

using namespace orv;
namespace fs = std::filesystem;

namespace {

using orvtest::ForkedChild;

bool workFolderLeft(const std::string& dir) {
    for (const std::string& n : orvtest::listDir(dir))
        if (n.rfind(".orv-work", 0) == 0) return true;
    return false;
}

bool says(const std::vector<std::string>& notes, const std::string& what, const std::string& path) {
    for (const std::string& n : notes)
        if (n.find(what) != std::string::npos && n.find(path) != std::string::npos) return true;
    return false;
}

} // namespace

// A child process takes steps of a run through the guard and is killed; the
// next run in the folder puts back what stood there before, removes what
// the run left unfinished and its work folder, and says what it put back.
TEST(LeftWork, ARunKilledHalfwayIsUndoneByTheNextRun) {
    const struct Case {
        const char* name;
        // The folder as it was before the killed run.
        std::function<void(const std::string& dir)> before;
        // The killed run's steps.
        std::function<void(OutputGuard& g, const std::string& dir)> steps;
        // What someone else put there after it was killed.
        std::function<void(const std::string& dir)> meanwhile;
        const char* putBack; // "": nothing is put back
        std::map<std::string, std::string> after; // the folder after the next run (empty: as before)
    } cases[] = {
        {"an earlier document set aside, its name free",
         [](const std::string& d) { orvtest::writeFile(d + "/big.kml", withKmlMark("<kml/>\r\n", d + "/big.tif")); },
         [](OutputGuard& g, const std::string& d) { ASSERT_TRUE(g.setAside(d + "/big.kml")); }, {}, "big.kml", {}},
        {"an earlier raster set aside, half the run's own moved in",
         [](const std::string& d) {
             orvtest::writeFile(d + "/big_.tif", "the earlier raster");
             orvtest::writeFile(d + "/big_.tfw", "the earlier world file");
         },
         [](OutputGuard& g, const std::string& d) {
             const std::string made = g.workFolderIn(d);
             orvtest::writeFile(made + "/big_.tfw", "the new world file");
             ASSERT_TRUE(g.moveIn(made + "/big_.tfw", d + "/big_.tfw"));
             ASSERT_TRUE(g.setAside(d + "/big_.tif"));
         },
         {}, "big_.tif", {}},
        {"an earlier pyramid set aside, the run's half pyramid at its name",
         [](const std::string& d) {
             fs::create_directories(d + "/big/0");
             orvtest::writeFile(d + "/big/.orv-pyramid", "pyramid of " + d + "/big.tif\n");
             orvtest::writeFile(d + "/big/0/0.png", "an earlier tile");
         },
         [](OutputGuard& g, const std::string& d) {
             ASSERT_TRUE(g.setAside(d + "/big"));
             fs::create_directories(d + "/big/0");
             orvtest::writeFile(d + "/big/.orv-pyramid", "pyramid of " + d + "/big.tif\n");
             orvtest::writeFile(d + "/big/0/0.png", "half a new tile");
         },
         {}, "big", {}},
        {"a shared chunk folder changed in place",
         [](const std::string& d) {
             fs::create_directories(d + "/DefaultB");
             orvtest::writeFile(d + "/DefaultB/a1-1.png", "a chunk of another raster");
             orvtest::writeFile(d + "/DefaultB/.orv-chunk-folder", "the list of chunks");
         },
         [](OutputGuard& g, const std::string& d) {
             ASSERT_TRUE(g.keepFolder(d + "/DefaultB"));
             fs::remove(d + "/DefaultB/a1-1.png");
             // Files are replaced by new ones, as the slicer does.
             orvtest::writeFile(d + "/DefaultB/list.new", "the list, half rewritten");
             fs::rename(d + "/DefaultB/list.new", d + "/DefaultB/.orv-chunk-folder");
             orvtest::writeFile(d + "/DefaultB/b1-1.png", "half a chunk");
         },
         {}, "DefaultB", {}},
        {"a new set half moved in where nothing stood", [](const std::string&) {},
         [](OutputGuard& g, const std::string& d) {
             const std::string made = g.workFolderIn(d);
             orvtest::writeFile(made + "/roads.dbf", "new");
             ASSERT_TRUE(g.moveIn(made + "/roads.dbf", d + "/roads.dbf"));
         },
         {}, "", {}},
        // The user put a file of their own at the name meanwhile: it stays,
        // and the earlier output goes with the work folder.
        {"an earlier file set aside, the user's file at its name now",
         [](const std::string& d) { orvtest::writeFile(d + "/big.kml", withKmlMark("<kml/>\r\n", d + "/big.tif")); },
         [](OutputGuard& g, const std::string& d) { ASSERT_TRUE(g.setAside(d + "/big.kml")); },
         [](const std::string& d) { orvtest::writeFile(d + "/big.kml", "the user's own document"); }, "",
         {{"big.kml", "the user's own document"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir;
        const std::string d = dir.path();
        orvtest::writeFile(d + "/big.tif", "the input");
        c.before(d);
        const auto was = orvtest::folderContents(d);
        std::unique_ptr<OutputGuard> guard;
        {
            ForkedChild run([&] {
                guard = std::make_unique<OutputGuard>();
                c.steps(*guard, d);
            },
                            ForkedChild::Then::Killed);
            ASSERT_TRUE(run.ok());
        }
        ASSERT_TRUE(workFolderLeft(d)) << "the killed run left no work folder";
        if (c.meanwhile) c.meanwhile(d);

        const std::vector<std::string> notes = recoverLeftWork(d);
        takeRecoveryNotes();
        auto expected = was;
        for (const auto& [name, bytes] : c.after) expected[name] = bytes;
        EXPECT_EQ(orvtest::folderContents(d), expected);
        EXPECT_FALSE(workFolderLeft(d));
        if (*c.putBack) EXPECT_TRUE(says(notes, "put back", d + "/" + c.putBack)) << ::testing::PrintToString(notes);
        else EXPECT_FALSE(says(notes, "put back", d)) << ::testing::PrintToString(notes);
        // Once is enough.
        EXPECT_TRUE(recoverLeftWork(d).empty());
    }
}

// A run that goes on (another instance) keeps its work folder, and what it
// set aside stays aside; a run that would write the same name meanwhile is
// refused, naming it, before it writes anything. A folder that only looks
// like a work folder is not the program's and stays as it is.
TEST(LeftWork, ARunThatGoesOnIsLeftAloneAndItsNamesAreItsOwn) {
    orvtest::TempDir dir;
    const std::string d = dir.path();
    orvtest::writeFile(d + "/big.kml", withKmlMark("<kml/>\r\n", d + "/big.tif"));
    orvtest::writeFile(d + "/big.tif", "the input");
    // Not the program's: no record, and a link to a folder that has one.
    fs::create_directories(d + "/.orv-work-mine");
    orvtest::writeFile(d + "/.orv-work-mine/notes.txt", "the user's");
    orvtest::TempDir elsewhere;
    fs::create_directories(elsewhere.file("w"));
    orvtest::writeFile(elsewhere.file("w/.orv-work"), "work folder of process 1\naside 1/kept big.kml\n");
    fs::create_directory_symlink(elsewhere.file("w"), d + "/.orv-work-link");

    std::unique_ptr<OutputGuard> guard;
    ForkedChild other([&] {
        guard = std::make_unique<OutputGuard>();
        guard->setAside(d + "/big.kml");
    },
                      ForkedChild::Then::Waits, [&] { guard->rollback(); });
    ASSERT_TRUE(other.ok());
    const auto during = orvtest::folderContents(d);
    const auto beside = orvtest::folderContents(elsewhere.path());

    EXPECT_TRUE(recoverLeftWork(d).empty());
    EXPECT_EQ(orvtest::folderContents(d), during);
    EXPECT_EQ(orvtest::folderContents(elsewhere.path()), beside);

    int asked = 0;
    const WayCheck way = checkOutputs({{d + "/big.kml", PlannedOutput::Kind::Document, ""}}, d + "/big.tif",
                                      [&](const std::string&, const std::string&) { return ++asked, true; });
    EXPECT_FALSE(way.ok);
    EXPECT_NE(way.message.find("Another run of this program is writing " + d + "/big.kml"), std::string::npos)
        << way.message;
    EXPECT_EQ(asked, 0);
    OutputGuard mine;
    std::string why;
    EXPECT_FALSE(mine.setAside(d + "/big.kml", &why));
    EXPECT_NE(why.find(d + "/big.kml"), std::string::npos) << why;
    EXPECT_FALSE(mine.claim({d + "/big.kml"}));
    mine.rollback();
    EXPECT_EQ(orvtest::folderContents(d), during);

    // Once the other run has ended, the name is free again.
    other.release();
    EXPECT_TRUE(orvtest::fileExists(d + "/big.kml"));
    EXPECT_TRUE(checkOutputs({{d + "/big.kml", PlannedOutput::Kind::Document, ""}}, d + "/big.tif", {}).ok);
    EXPECT_TRUE(fs::exists(d + "/.orv-work-mine/notes.txt"));
    EXPECT_TRUE(fs::is_symlink(d + "/.orv-work-link"));
}

// A work folder that cannot be made beside an output (its folder is no
// folder, or is full) fails the step, naming the folder and the system's
// reason once.
TEST(LeftWork, AWorkFolderThatCannotBeMadeIsNamedWithItsReasonOnce) {
    orvtest::TempDir dir;
    const std::string plain = dir.file("plain");
    orvtest::writeFile(plain, "a file, not a folder");
    OutputGuard g;
    std::string why;
    EXPECT_FALSE(g.setAside(plain + "/out.kml", &why));
    EXPECT_EQ(why, "Cannot make a work folder in " + plain + ": " + std::strerror(ENOTDIR) + ".");
    g.rollback();
}
