#pragma once
// Path and world-file functions shared by every window. Paths use "/" as
// the only folder separator; the last separator and the last dot split them.
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orv {

// Text before the last "/"; empty when the path holds none.
std::string GetDir(const std::string& p);

// Text after the last "/", cut to its first 100 characters and trimmed of
// blanks; empty when the path holds no "/". For display only.
std::string GetFileName(const std::string& p);

// Text between the last "/" and the last dot; the whole name after the last
// "/" when it holds no dot; empty when the path holds no "/".
std::string Getfilewithoutext(const std::string& p);

// The whole name after the last "/" (the whole text when it holds none),
// never cut or trimmed: the name to give a file.
std::string fileNameOf(const std::string& p);

// fileNameOf without its last extension (the text from its last dot on);
// the whole name when it holds no dot. Unlike Getfilewithoutext it also
// takes a bare name.
std::string baseNameOf(const std::string& p);

// Text after the last dot, case kept; empty when there is no dot or a "/"
// follows it.
std::string GetExtension(const std::string& p);

// What GetProjDir fills on the window that owns it.
struct ProjDirParts {
    std::string dir;               // folder of the path (also kmlpath)
    std::string imagename;         // base name (whole name when it has no extension)
    std::string completerfilename; // whole file name after the folder
    bool valid = false;            // false when the path holds no "/"
};
ProjDirParts GetProjDir(const std::string& p);

// Text shown for a file name: its first 100 characters, trimmed.
std::string displayFileName(const std::string& name);

bool DirExists(const std::string& p);
bool FileExists(const std::string& p);

// FIFOs, devices and sockets. Opening or reading one can block for ever or
// never reach an end, so no reader may be handed one. The three pieces below
// are inline so that the console converter shares them without linking.
//
// True for a file mode that is neither an ordinary file nor a folder.
inline bool isSpecialFileMode(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

// The reason given when a path names such a file.
inline constexpr const char* kNotRegularFile = "Not a regular file";

// The one message for a path that names such a file.
inline std::string notRegularFileMessage(const std::string& p) {
    return "Cannot open file \"" + p + "\". " + kNotRegularFile;
}

// The check at the entry of every open: notRegularFileMessage(p) when p
// names a FIFO, device or socket, "" otherwise (a missing path and a folder
// are left to the reader's own message). stat does not open the file, so a
// FIFO cannot hold the check.
std::string openRefusal(const std::string& p);

// World-file extension of an image extension ("jpg" -> "jgw"), case
// ignored, result lower case; empty for any other extension.
std::string getworldfile(const std::string& imageExt);

// Linux meaning of the shell's special folders: 38 (program files) is
// "/usr"; anything else gives the user's home folder.
std::string GetSpecialPath(int csidl);

// Rewrites a text file with CR LF line ends when it holds a bare LF: every
// bare LF of the whole file becomes CR LF; the file is replaced whole or not
// at all. Returns 1 when rewritten, 0 when left alone, -1 when it cannot be
// read or written.
int ConvertUnix2Dos(const std::string& path);

// Reads a text file as lines without their CR/LF ends; false when unreadable.
bool readTextLines(const std::string& path, std::vector<std::string>& lines);

// Writes bytes to a file in a private work folder beside it, then renames
// it over the target; false (and the target untouched) on failure, with the
// system's error number in *err when given. A file that was at path keeps
// its permission bits (a write-protected one stays protected).
bool writeFileAtomic(const std::string& path, const std::string& bytes, int* err = nullptr);

// The one text of a file that cannot be written: "Cannot write <what>: "
// and the reason, the system's text of an error number or a library's own
// words.
std::string cannotWriteText(const std::string& what, const std::string& reason);
std::string cannotWriteText(const std::string& what, int err);

// Renames made over path; a file that stood at path hands its permission
// bits to the new one. False (errno set) when the rename fails.
bool replaceKeepingMode(const std::string& made, const std::string& path);

// Joins a folder and a name with one "/".
std::string joinPath(const std::string& dir, const std::string& name);

// Why a private work folder in dir could not be made, with the system's
// reason (to be read right after the attempt).
std::string workFolderError(const std::string& dir);

// A private folder for one run's intermediates, made inside a given folder
// under a unique name (mode 0700); removed with everything in it when the
// object goes. path() is empty when the folder could not be made.
//
// Every work folder holds its record, the file kWorkFolderRecord, in place
// before anything else goes in: it names the process that made the folder,
// and the steps that need it note there what the folder holds aside and
// what the run is making. The process keeps the record locked while the
// folder lives, so that the lock ends with the process, however it ends:
// a run that finds a work folder whose record is not locked knows that its
// run was stopped before it ended.
extern const char* const kWorkFolderPrefix; // ".orv-work-"
extern const char* const kWorkFolderRecord; // ".orv-work"

class WorkFolder {
public:
    explicit WorkFolder(const std::string& parentDir);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const; // path/name
    // Appends a line to the record; false (errno set) when it cannot be
    // written whole.
    bool record(const std::string& line);
private:
    std::string path_;
    int lock_ = -1; // the record, locked
};

// The work folders in dir: folders (never links) whose name starts with
// kWorkFolderPrefix, owned by this user and holding a record.
std::vector<std::string> workFoldersIn(const std::string& dir);

// The record of a work folder whose run has ended, locked for the caller:
// its file descriptor, to be closed by the caller once it has dealt with the
// folder; -1 when a process still holds it (or it cannot be read).
int lockLeftWorkFolder(const std::string& folder);

// The lines of a work folder's record; false when it cannot be read.
bool readWorkRecord(const std::string& folder, std::vector<std::string>& lines);

// True for a file that its owner protected from writing: it is no folder,
// and it lacks the write permission of the class this user falls in
// (owner, group, others), whatever this user's privileges.
bool isWriteProtected(const std::string& path);

// What a question about replacing files says of those among them that are
// write-protected (a line a file, each starting with a line end): replaced,
// a file of this user's keeps that protection; another user's file is said
// to be that user's. Empty when none is.
std::string writeProtectedNote(const std::vector<std::string>& files);

} // namespace orv
