// The program's run folders are its own. Whatever another user or a link
// has put where the program keeps the script records of its runs, no script
// runs from a folder the user does not own, and a run either works or says
// which folder it could not use and why.
#include "common/paths.h"
#include "common/runner.h"
#include "testutil.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace orv;

namespace {

void mkdirMode(const std::string& p, mode_t mode) {
    ::mkdir(p.c_str(), 0700);
    ::chmod(p.c_str(), mode);
}

// The process id of a process that has ended.
pid_t endedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A home folder, a temporary folder and a work folder for one run in a
// process of its own, and a folder of another user's (nobody), open to all.
// Another user's folders are made by chown, so the scene needs root.
struct Scene {
    orvtest::TempDir base{"orv-runfolder"};
    std::string home = base.file("home"), cache = home + "/.cache", runs = cache + "/orvanta/runs";
    std::string tmp = base.file("tmp"), work = base.file("work"), theirs = base.file("theirs");
    uid_t other = 0;
    gid_t otherGroup = 0;
    bool ready = false; // false: not root, or no account "nobody"
    Scene() {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw || ::geteuid() != 0) return;
        other = pw->pw_uid;
        otherGroup = pw->pw_gid;
        ::chmod(base.path().c_str(), 0755);
        mkdirMode(home, 0755);
        mkdirMode(cache, 0700);
        mkdirMode(tmp, 01777);
        mkdirMode(work, 01777);
        mkdirMode(theirs, 0777);
        give(theirs);
        ready = true;
    }
    void give(const std::string& p) const { ::lchown(p.c_str(), other, otherGroup); }
    void makeRuns(mode_t mode, mode_t programMode = 0700) const {
        mkdirMode(cache + "/orvanta", programMode);
        mkdirMode(runs, mode);
    }
};

struct ProbeRun {
    int status = -1; // the probe's exit status (124-127: it could not be started); -1: it did not end in time
    std::string output;             // what it printed: "ok" or "failed", then the run's message
    std::vector<std::string> where; // what the run's command saw of the script it ran from; empty: nothing ran
};

// The command of the probe's run: it records the script that runs it (its
// parent's argument) and, without following links, that script and the
// three folders above it ("uid mode type"), and the script folder's real path.
const char* const kWhere =
    "s=$(tr '\\000' '\\n' < /proc/$PPID/cmdline | sed -n 2p); d=$(dirname \"$s\"); p=$(dirname \"$d\"); "
    "g=$(dirname \"$p\"); { echo \"$s\"; realpath \"$d\"; LC_ALL=C stat -c '%u %a %F' \"$s\" \"$d\" \"$p\" \"$g\"; } > where.txt";

// Runs the probe (one tool run through the runner) in a process of its own
// with the scene's home and the given temporary folder, as the scene's other
// user when asOther. plant(pid) runs before the probe starts, knowing the
// process id the probe will have.
ProbeRun runProbe(const Scene& s, bool asOther, const std::string& tmpdir, const std::function<void(pid_t)>& plant) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) != 0 && v.rfind("TMPDIR=", 0) != 0 && v.rfind("XDG_CACHE_HOME=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("HOME=" + s.home);
    env.push_back("TMPDIR=" + tmpdir);
    std::vector<std::string> args = {ORV_RUNPROBE, s.work, "sh", "-c", kWhere};
    std::vector<char*> envp, argv;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ProbeRun r;
    const std::string outPath = s.base.file("probe.txt");
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int go[2];
    if (out < 0 || ::pipe2(go, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (asOther && (::setgroups(0, nullptr) != 0 || ::setgid(s.otherGroup) != 0 || ::setuid(s.other) != 0))
            ::_exit(125);
        if (::access(s.work.c_str(), W_OK | X_OK) != 0) ::_exit(124); // the scene is out of this user's reach
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(go[0]);
    plant(pid);
    (void)!::write(go[1], "x", 1);
    ::close(go[1]);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > until) { // e.g. held by a FIFO
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.output = orvtest::readFile(outPath);
    std::istringstream in(orvtest::fileExists(s.work + "/where.txt") ? orvtest::readFile(s.work + "/where.txt") : "");
    for (std::string line; std::getline(in, line);) r.where.push_back(line);
    return r;
}

// The script ran from folders of the user's own reached through no link: it
// is the user's 0600 file, its folder and the one above are the user's 0700
// folders, and the folder above those is the user's and closed to others, or
// the temporary folder (sticky).
void expectOwnScriptFolder(const std::vector<std::string>& where, uid_t uid) {
    std::string all;
    for (const std::string& w : where) all += w + "\n";
    ASSERT_EQ(where.size(), 6u) << all;
    const std::string u = std::to_string(uid);
    EXPECT_EQ(where[1], GetDir(where[0])) << "the script's folder is reached through a link\n" << all;
    EXPECT_EQ(where[2], u + " 600 regular file") << all;
    EXPECT_EQ(where[3], u + " 700 directory") << all;
    EXPECT_EQ(where[4], u + " 700 directory") << all;
    std::istringstream g(where[5]);
    std::string owner, mode, type;
    g >> owner >> mode;
    std::getline(g >> std::ws, type);
    const long bits = std::strtol(mode.c_str(), nullptr, 8);
    EXPECT_EQ(type, "directory") << all;
    EXPECT_TRUE((owner == u && (bits & 022) == 0) || (bits & 01000)) << "an open folder holds the run folder\n" << all;
}

bool isEmptyFolder(const std::string& p) { return DirExists(p) && orvtest::listDir(p).empty(); }

} // namespace

// Where the program keeps its run folders, another user or a link has put
// something of theirs. Either the run works from folders of the user's own,
// or it says which folders it could not use and why; nothing of the other
// user's is touched. The last two rows run as an ordinary user (nobody),
// where permissions are real: the cache's run folder left to root after a
// sudo, and then no temporary folder to write in either.
TEST(RunFolder, NoScriptRunsFromAFolderTheUserDoesNotOwn) {
    Scene probeScene;
    if (!probeScene.ready) GTEST_SKIP() << "needs root and the account nobody: another user's folders are made by chown";
    struct Row {
        const char* name;
        bool asOther; // run as nobody
        bool works;
        std::function<void(Scene&, pid_t)> plant;
        std::function<void(const Scene&)> untouched; // what must stay as it was planted
    };
    const Row rows[] = {
        {"the run folder belongs to another user", false, true,
         [](Scene& s, pid_t) {
             s.makeRuns(0755);
             s.give(s.runs);
         },
         [](const Scene& s) { EXPECT_TRUE(isEmptyFolder(s.runs)); }},
        {"the run folder is open to all", false, true, [](Scene& s, pid_t) { s.makeRuns(0777); },
         [](const Scene& s) { EXPECT_TRUE(isEmptyFolder(s.runs)); }},
        {"a link at the run folder", false, true,
         [](Scene& s, pid_t) {
             mkdirMode(s.cache + "/orvanta", 0700);
             ASSERT_EQ(::symlink(s.theirs.c_str(), s.runs.c_str()), 0);
         },
         nullptr},
        {"a link at the instance's sub-folder", false, true,
         [](Scene& s, pid_t pid) {
             s.makeRuns(0700);
             ASSERT_EQ(::symlink(s.theirs.c_str(), (s.runs + "/" + std::to_string(pid)).c_str()), 0);
         },
         nullptr},
        {"another user's folder at the instance's sub-folder", false, true,
         [](Scene& s, pid_t pid) {
             s.makeRuns(0700);
             const std::string sub = s.runs + "/" + std::to_string(pid);
             mkdirMode(sub, 0777);
             s.give(sub);
         },
         [](const Scene& s) {
             for (const std::string& n : orvtest::listDir(s.runs))
                 if (n.find('-') == std::string::npos) EXPECT_TRUE(isEmptyFolder(s.runs + "/" + n)) << n;
         }},
        {"a FIFO at run.bat", false, true,
         [](Scene& s, pid_t pid) {
             s.makeRuns(0700);
             const std::string sub = s.runs + "/" + std::to_string(pid);
             mkdirMode(sub, 0700);
             mkdirMode(sub + "/1", 0700);
             ASSERT_EQ(::mkfifo((sub + "/1/run.bat").c_str(), 0600), 0);
         },
         [](const Scene& s) {
             struct stat st {};
             bool fifo = false;
             for (const std::string& n : orvtest::listDir(s.runs))
                 fifo |= ::lstat((s.runs + "/" + n + "/1/run.bat").c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
             EXPECT_TRUE(fifo) << "the FIFO stays where it was";
         }},
        {"no cache folder; another user's orvanta-runs folder in the temporary folder, a link in it", false, true,
         [](Scene& s, pid_t pid) {
             ASSERT_EQ(::rmdir(s.cache.c_str()), 0);
             orvtest::writeFile(s.cache, "not a folder");
             const std::string fixed = s.tmp + "/orvanta-runs-" + std::to_string(::geteuid());
             mkdirMode(fixed, 0777);
             s.give(fixed);
             const std::string link = fixed + "/" + std::to_string(pid);
             ASSERT_EQ(::symlink(s.theirs.c_str(), link.c_str()), 0);
             ASSERT_EQ(::lchown(link.c_str(), s.other, s.otherGroup), 0);
         },
         [](const Scene& s) {
             EXPECT_EQ(orvtest::listDir(s.tmp + "/orvanta-runs-" + std::to_string(::geteuid())).size(), 1u);
         }},
        {"the cache's run folder belongs to root (an ordinary user)", true, true,
         [](Scene& s, pid_t) {
             s.give(s.home);
             s.give(s.cache);
             s.makeRuns(0755, 0755);
         },
         [](const Scene& s) { EXPECT_TRUE(isEmptyFolder(s.runs)); }},
        {"nothing the user may write in (an ordinary user)", true, false,
         [](Scene& s, pid_t) {
             s.give(s.home);
             s.give(s.cache);
             s.makeRuns(0755, 0755);
             mkdirMode(s.tmp, 0755); // the temporary folder of this row: root's, closed
         },
         [](const Scene& s) { EXPECT_TRUE(isEmptyFolder(s.runs)); }},
    };
    std::vector<std::string> skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s;
        if (row.asOther) mkdirMode(s.tmp, 01777);
        ProbeRun r = runProbe(s, row.asOther, s.tmp, [&](pid_t pid) { row.plant(s, pid); });
        if (row.asOther && r.status >= 124 && r.status <= 127) {
            skipped.push_back(std::string(row.name) + ": the probe cannot be run as nobody");
            continue;
        }
        ASSERT_NE(r.status, -1) << "the run did not end";
        if (row.works) {
            EXPECT_EQ(r.status, 0) << r.output;
            expectOwnScriptFolder(r.where, row.asOther ? s.other : ::geteuid());
        } else {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_TRUE(r.where.empty()) << "no script ran";
            EXPECT_NE(r.output.find(s.cache + "/orvanta"), std::string::npos) << "names the cache's folder\n" << r.output;
            EXPECT_NE(r.output.find(s.tmp), std::string::npos) << "names the temporary folder\n" << r.output;
            EXPECT_NE(r.output.find(std::strerror(EACCES)), std::string::npos) << "with the system's reason\n" << r.output;
        }
        EXPECT_TRUE(isEmptyFolder(s.theirs)) << "nothing goes into another user's folder";
        if (row.untouched) row.untouched(s);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped.front();
}

// The next instance clears the record folders of instances that no longer
// run, in the cache's run folder and in the temporary folder, as far as
// they are the user's own: another user's folders and files stay, and a
// link is removed, never followed.
TEST(RunFolder, EndedInstancesRecordsAreClearedOnlyWhereTheyAreTheUsers) {
    Scene s;
    if (!s.ready) GTEST_SKIP() << "needs root and the account nobody: another user's folders are made by chown";
    const std::string dead = std::to_string(endedPid());
    const std::string uid = std::to_string(::geteuid());
    s.makeRuns(0700);
    mkdirMode(s.theirs + "/kept", 0777);
    struct Planted {
        std::string path;
        bool theirs; // another user's
        bool stays;
    };
    const Planted planted[] = {
        {s.runs + "/" + dead, false, false},
        {s.runs + "/" + dead + "-a1B2c3", false, false},
        {s.runs + "/" + dead + "-theirs", true, true},
        {s.runs + "/" + dead + "-mixed", false, true}, // holds another user's file
        {s.tmp + "/orvanta-runs-" + uid + "-" + dead + "-x1Y2z3", false, false},
        {s.tmp + "/orvanta-runs-" + uid + "-" + dead + "-theirs", true, true},
    };
    for (const Planted& p : planted) {
        mkdirMode(p.path, 0700);
        orvtest::writeFile(p.path + "/run.bat", "echo");
        ASSERT_EQ(::symlink((s.theirs + "/kept").c_str(), (p.path + "/link").c_str()), 0);
        if (p.theirs) {
            s.give(p.path + "/run.bat");
            s.give(p.path);
        }
    }
    s.give(s.runs + "/" + dead + "-mixed/run.bat");

    const ProbeRun r = runProbe(s, false, s.tmp, [](pid_t) {});
    EXPECT_EQ(r.status, 0) << r.output;
    for (const Planted& p : planted) EXPECT_EQ(DirExists(p.path), p.stays) << p.path;
    EXPECT_TRUE(orvtest::fileExists(s.runs + "/" + dead + "-mixed/run.bat")) << "another user's file stays";
    EXPECT_TRUE(DirExists(s.theirs + "/kept")) << "a link is not followed";

    // A run folder reached through a link is not cleared at all.
    const std::string elsewhere = s.base.file("elsewhere");
    mkdirMode(elsewhere, 0700);
    mkdirMode(elsewhere + "/" + dead, 0700);
    const std::string link = s.base.file("runs-link");
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    clearStaleRecords(link);
    EXPECT_TRUE(DirExists(elsewhere + "/" + dead));
}

// A script record is always a new file in a folder of the user's own: a
// FIFO, a link or an older file at its name is never opened, and a folder
// that is a link, another user's or open to others is not written in. Each
// refusal names the folder or file and the reason.
TEST(RunFolder, ScriptRecordIsANewFileInAFolderOfTheUsersOwn) {
    orvtest::TempDir d;
    const std::string elsewhere = d.file("elsewhere.txt");
    orvtest::writeFile(elsewhere, "mine");
    struct Row {
        const char* name;
        std::function<std::string()> make; // returns the folder
        std::string reason;
    };
    int n = 0;
    auto fresh = [&] {
        const std::string f = d.file("f" + std::to_string(++n));
        mkdirMode(f, 0700);
        return f;
    };
    const bool root = ::geteuid() == 0 && ::getpwnam("nobody");
    std::vector<Row> rows = {
        {"a FIFO at run.bat", [&] {
             const std::string f = fresh();
             ::mkfifo((f + "/run.bat").c_str(), 0600);
             return f;
         }, std::strerror(EEXIST)},
        {"a link at run.bat", [&] {
             const std::string f = fresh();
             ::symlink(elsewhere.c_str(), (f + "/run.bat").c_str());
             return f;
         }, std::strerror(EEXIST)},
        {"an older run.bat", [&] {
             const std::string f = fresh();
             orvtest::writeFile(f + "/run.bat", "older");
             return f;
         }, std::strerror(EEXIST)},
        {"the folder is a link", [&] {
             const std::string f = fresh(), l = f + "-link";
             ::symlink(f.c_str(), l.c_str());
             return l;
         }, "symbolic link"},
        {"the folder is open to others", [&] {
             const std::string f = fresh();
             ::chmod(f.c_str(), 0777);
             return f;
         }, "other users may write"},
        {"no such folder", [&] { return d.file("missing"); }, std::strerror(ENOENT)},
    };
    if (root)
        rows.push_back({"the folder belongs to another user", [&] {
                            const std::string f = fresh();
                            ::chown(f.c_str(), ::getpwnam("nobody")->pw_uid, ::getpwnam("nobody")->pw_gid);
                            return f;
                        }, "another user"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = row.make();
        const std::string script = folder + "/run.bat";
        // A reader on the FIFO, so that a writer that opens it does not wait for ever.
        struct stat before {};
        ::lstat(script.c_str(), &before);
        const int reader = S_ISFIFO(before.st_mode) ? ::open(script.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        std::string why;
        EXPECT_FALSE(writeScriptRecord(folder, "run.bat", "echo written\n", why));
        EXPECT_NE(why.find(folder), std::string::npos) << why;
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        struct stat after {};
        ::lstat(script.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        if (reader >= 0) {
            char buf[64];
            EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "nothing was written into the FIFO";
            ::close(reader);
        }
    }
    EXPECT_EQ(orvtest::readFile(elsewhere), "mine");

    const std::string f = fresh();
    std::string why;
    ASSERT_TRUE(writeScriptRecord(f, "run.bat", "echo written\n", why)) << why;
    EXPECT_EQ(orvtest::readFile(f + "/run.bat"), "echo written\n");
    struct stat st {};
    ASSERT_EQ(::lstat((f + "/run.bat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
