/*
 * Splits and joins path text, asks the file system what a path names, and replaces files whole by
 * way of locked work folders. The splitting functions work on the text alone and never touch the
 * disk. A write goes from writeFileAtomic into a WorkFolder made beside the target, then through
 * replaceKeepingMode, whose rename puts the finished file in place. A WorkFolder keeps an flock on
 * its record while it lives. A later run lists such folders with workFoldersIn, then takes the
 * record's lock with lockLeftWorkFolder to learn whether their run has ended. Failure reasons
 * travel in errno, so cleanup must not overwrite it before the caller reads it.
 */
#include "paths.h"
#include "numtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv {

namespace {
size_t lastSlash(const std::string& p) { return p.rfind('/'); }
}

std::string GetDir(const std::string& p) {
    size_t s = lastSlash(p);
    if (s == std::string::npos) return "";
    return p.substr(0, s);
}

std::string displayFileName(const std::string& name) {
    return trim(name.substr(0, 100));
}

std::string GetFileName(const std::string& p) {
    size_t s = lastSlash(p);
    if (s == std::string::npos) return "";
    return displayFileName(p.substr(s + 1));
}

// The last dot splits, so "/a/b.tar.gz" gives "b.tar", and a name whose only dot comes first, as
// in "/a/.x", gives an empty text.
std::string Getfilewithoutext(const std::string& p) {
    size_t s = lastSlash(p);
    if (s == std::string::npos) return "";
    std::string name = p.substr(s + 1);
    size_t d = name.rfind('.');
    if (d == std::string::npos) return name;
    return name.substr(0, d);
}

// Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string fileNameOf(const std::string& p) { return p.substr(p.find_last_of('/') + 1); }

std::string baseNameOf(const std::string& p) {
    std::string name = fileNameOf(p);
    size_t d = name.rfind('.');
    return d == std::string::npos ? name : name.substr(0, d);
}

std::string GetExtension(const std::string& p) {
    size_t d = p.rfind('.');
    if (d == std::string::npos) return "";
    size_t s = lastSlash(p);
    // The last dot belongs to a folder here: in "/a.b/c" it stands at 2 and the last "/" at 4, so
    // the name has no extension.
    if (s != std::string::npos && s > d) return "";
    return p.substr(d + 1);
}

// "/a/b.tif" gives dir "/a", imagename "b" and completerfilename "b.tif". Without a "/" the parts
// stay empty and valid stays false.
ProjDirParts GetProjDir(const std::string& p) {
    ProjDirParts r;
    size_t s = lastSlash(p);
    if (s == std::string::npos) return r;
    r.valid = true;
    r.dir = p.substr(0, s);
    r.imagename = Getfilewithoutext(p);
    r.completerfilename = p.substr(s + 1);
    return r;
}

bool DirExists(const std::string& p) {
    if (p.empty()) return false;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& p) {
    if (p.empty()) return false;
    struct stat st {};
    // stat follows links, so a link to an ordinary file counts as one and a dangling link does
    // not.
    if (::stat(p.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

std::string openRefusal(const std::string& p) {
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || !isSpecialFileMode(st.st_mode)) return std::string();
    return notRegularFileMessage(p);
}

std::string getworldfile(const std::string& imageExt) {
    static const char* table[][2] = {{"jpg", "jgw"}, {"tif", "tfw"}, {"gif", "gfw"}, {"png", "pgw"},
                                     {"jp2", "j2w"}, {"bmp", "bpw"}, {"sid", "sdw"}};
    std::string e = toLower(imageExt);
    for (auto& row : table)
        if (e == row[0]) return row[1];
    return "";
}

std::string GetSpecialPath(int csidl) {
    if (csidl == 38) return "/usr";
    // With HOME unset the root folder stands in, so the caller never builds a string from a null
    // pointer.
    const char* home = ::getenv("HOME");
    return home ? home : "/";
}

namespace {
bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, int* err) {
    // Written in a private folder beside the target, never under a fixed
    // name that a file of the user's may bear.
    int failure = 0;
    // Keeps the first error only: a later failing close must not hide why the write failed. EIO
    // stands in when errno holds nothing, so a failure can never be reported as 0.
    const auto failed = [&failure] {
        if (!failure) failure = errno ? errno : EIO;
    };
    {
        const std::string dir = GetDir(path);
        // The folder must lie beside the target because rename cannot cross file systems. The
        // enclosing block ends its life before the result is returned; the error is already in
        // failure, so the folder's removal cannot change it.
        WorkFolder work(dir.empty() ? std::string(".") : dir);
        if (!work.ok()) {
            failed();
        } else {
            const std::string tmp = work.file("part");
            // Mode 0666 is cut by the umask, which gives a new file the user's usual permissions;
            // the folder around it is what keeps the unfinished file private.
            const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) failed();
            // write may take only part of the bytes, so done moves on by what was taken. A call
            // interrupted by a signal (EINTR) is tried again from the same place.
            for (size_t done = 0; fd >= 0 && !failure && done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n > 0) done += size_t(n);
                else if (n == 0 || errno != EINTR) failed();
            }
            // Some file systems report a failed write only at close, so this must come before the
            // rename lets the new file replace the old one.
            if (fd >= 0 && ::close(fd) != 0) failed();
            if (!failure && !replaceKeepingMode(tmp, path)) failed();
        }
    }
    if (err) *err = failure;
    return failure == 0;
}

bool replaceKeepingMode(const std::string& made, const std::string& path) {
    struct stat st {};
    // The mode has to be read before the rename, after which the old file is gone. lstat sees a
    // link itself: a link at path is replaced, and its target's mode is not taken over.
    const bool earlier = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (std::rename(made.c_str(), path.c_str()) != 0) return false;
    // The mask drops the file type bits: 0100444 becomes 0444. The result of chmod is not looked
    // at, since the new content is already in place.
    if (earlier) ::chmod(path.c_str(), st.st_mode & 07777);
    return true;
}

std::string cannotWriteText(const std::string& what, const std::string& reason) {
    return "Cannot write " + what + ": " + reason;
}

std::string cannotWriteText(const std::string& what, int err) {
    return cannotWriteText(what, std::string(std::strerror(err)));
}

int ConvertUnix2Dos(const std::string& path) {
    std::string text;
    if (!readAll(path, text)) return -1;
    bool bare = false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) { bare = true; break; }
    // A file without a bare LF is left before any write, so its time stamp and inode stay as they
    // were.
    if (!bare) return 0;
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // The test looks at the original text, not at out, so an LF that already follows a CR gets
        // no second one: "a\nb\r\n" has a CR added only before its first LF.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    out += "\r\n";
    return writeFileAtomic(path, out) ? 1 : -1;
}

// LF, CR and CR LF each end one line, even mixed in one file: "a\r\nb\n\nc" gives "a", "b", "" and
// "c". A line end at the very end adds no empty line. When the file cannot be read, lines keeps
// its former content.
bool readTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::string text;
    if (!readAll(path, text)) return false;
    lines.clear();
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c == '\r') {
            lines.push_back(cur);
            cur.clear();
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return true;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

const char* const kWorkFolderPrefix = ".orv-work-";
const char* const kWorkFolderRecord = ".orv-work";

WorkFolder::WorkFolder(const std::string& parentDir) {
    std::string tmpl = joinPath(parentDir, std::string(kWorkFolderPrefix) + "XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return;
    const std::string dir = buf.data();
    // The record is locked before it bears its name, so that no other run
    // ever finds it unlocked while this one lives.
    const std::string part = joinPath(dir, std::string(kWorkFolderRecord) + ".part");
    // O_CLOEXEC matters for the lock: a started tool that inherited the descriptor would hold the
    // lock on after this process ended.
    lock_ = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        path_ = dir;
        // Which process made it: the lock alone tells whether it still runs.
        if (record("work folder of process " + std::to_string(::getpid())) &&
            ::rename(part.c_str(), joinPath(dir, kWorkFolderRecord).c_str()) == 0)
            return;
        // With path_ empty, ok() is false and the destructor leaves alone what is cleaned up
        // below.
        path_.clear();
    }
    // close and remove_all may change errno, which workFolderError reads after the constructor
    // returns.
    const int why = errno;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    std::error_code ec;
    fs::remove_all(dir, ec);
    errno = why;
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    // Links inside are removed, never followed. The record goes last, so
    // that a run stopped meanwhile leaves a folder that the next run knows.
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == kWorkFolderRecord) continue;
        // Each entry has an error code of its own, so one that cannot be removed does not end the
        // loop over the others.
        std::error_code one;
        fs::remove_all(it->path(), one);
    }
    fs::remove_all(path_, ec);
    ::close(lock_);
}

bool WorkFolder::record(const std::string& line) {
    if (lock_ < 0) {
        errno = EBADF;
        return false;
    }
    const std::string text = line + "\n";
    // One write call for the whole line; a short write counts as failure and is not continued.
    return ::write(lock_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::string> workFoldersIn(const std::string& dir) {
    std::vector<std::string> out;
    const std::string prefix = kWorkFolderPrefix;
    std::error_code ec;
    // An empty dir means the root folder, since GetDir("/x") gives an empty text.
    for (fs::directory_iterator it(dir.empty() ? std::string("/") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string folder = joinPath(dir.empty() ? std::string("/") : dir, name);
        struct stat st {}, rec {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const std::string record = joinPath(folder, kWorkFolderRecord);
        // A folder whose record is absent, or still bears its ".part" name, is passed over.
        if (::lstat(record.c_str(), &rec) != 0 || !S_ISREG(rec.st_mode) || rec.st_uid != ::geteuid()) continue;
        out.push_back(folder);
    }
    // Directory order is unspecified; sorting gives callers the same order each time.
    std::sort(out.begin(), out.end());
    return out;
}

int lockLeftWorkFolder(const std::string& folder) {
    const int fd = ::open(joinPath(folder, kWorkFolderRecord).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    // LOCK_NB refuses at once instead of waiting for the other run to end. A folder still held by
    // this very process is refused too, because flock treats a second open of the record as
    // another holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWorkRecord(const std::string& folder, std::vector<std::string>& lines) {
    struct stat st {};
    const std::string record = joinPath(folder, kWorkFolderRecord);
    return ::lstat(record.c_str(), &st) == 0 && S_ISREG(st.st_mode) && readTextLines(record, lines);
}

std::string writeProtectedNote(const std::vector<std::string>& files) {
    std::string note;
    for (const std::string& f : files) {
        if (!isWriteProtected(f)) continue;
        struct stat st {};
        // Another user's file is protected by its owner, which a file of
        // this user's put in its place cannot keep (and a folder with the
        // sticky bit does not let it be replaced at all).
        if (::lstat(f.c_str(), &st) == 0 && st.st_uid != ::geteuid())
            note += "\nThe file " + f + " is write-protected: it belongs to another user (uid " +
                    std::to_string(st.st_uid) + ").";
        else
            note += "\nThe file " + f + " is write-protected: the file that replaces it keeps that protection.";
    }
    return note;
}

// Only the first class that fits counts, as in the system's own check: the owner of a file with
// mode 0464 is refused although the group may write. The mode bits are read instead of calling
// access, which would let root write anywhere. A missing path, a folder or a link gives false.
bool isWriteProtected(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return false;
    if (st.st_uid == ::geteuid()) return !(st.st_mode & S_IWUSR);
    if (st.st_gid == ::getegid() || ::group_member(st.st_gid)) return !(st.st_mode & S_IWGRP);
    return !(st.st_mode & S_IWOTH);
}

std::string workFolderError(const std::string& dir) {
    return "Cannot make a work folder in " + dir + ": " + std::strerror(errno);
}

// Check ok() first: with path_ empty joinPath returns the bare name, which would lie in the
// current folder.
std::string WorkFolder::file(const std::string& name) const { return joinPath(path_, name); }

} // namespace orv
