#pragma once
// The marks this program writes into every file it makes beside the user's
// data under a name of its own choosing (a metadata item of a raster, a
// closing comment of a KML document), naming the input it was made from;
// the one rule on replacing a file at an output's name; and the guard that
// puts the earlier outputs back when a run fails partway.
#include "common/paths.h"
#include "common/runner.h"

#include <QCryptographicHash>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace orv {

// ---------------------------------------------------------------- rasters

// True when the raster opens and carries the mark.
bool carriesOutputMark(const std::string& path);

// Writes the mark, naming the file the raster was made from; false when
// the raster cannot be opened. A raster whose driver cannot be updated
// keeps the mark in its ".aux.xml".
bool markOutput(const std::string& path, const std::string& source);

// ---------------------------------------------------------------- documents

// The mark of a KML document this program writes beside the user's data:
// an XML comment after the document's end naming the input the document
// was made from and holding a digest of every byte before it. The globe
// and KML readers pass over comments, so the document stays what it was;
// one changed since it was written no longer carries it.
class KmlMarker {
public:
    // The document's bytes, in order, as they are written.
    void add(const char* data, size_t size);
    void add(const std::string& text) { add(text.data(), text.size()); }
    // The closing line of the mark, to be written after the last byte;
    // input names what the document was made from.
    std::string mark(const std::string& input = {});

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// A whole document with its mark.
std::string withKmlMark(const std::string& text, const std::string& input = {});

// True when the file ends in the mark and its bytes before the mark are
// the ones the mark was made for (marks of earlier versions, which named
// no input, included).
bool carriesKmlMark(const std::string& path);

// ---------------------------------------------------------------- who made a file

// What stands at an output's name.
struct OutputOwner {
    enum class Kind {
        None,         // nothing
        User,         // a file or folder this program did not make
        Ours,         // made by this program from `input`
        OursUnknown,  // made by an earlier version, which did not record its input
    };
    Kind kind = Kind::None;
    bool folder = false; // a folder stands there
    std::string input;
};

// The owner of a file at a raster's name (its ORV_WARPED_FROM item), a
// document's (its mark) and a single raster's pyramid folder (the file
// ".orv-pyramid" in it; an earlier version's pyramid has only its
// Tgroup1.txt; an empty folder is taken as free).
OutputOwner rasterOwner(const std::string& path);
OutputOwner documentOwner(const std::string& path);
OutputOwner pyramidOwner(const std::string& root);

// The file in a single raster's pyramid folder that names the raster cut
// into it; written before the first tile.
extern const char* const kPyramidMark;
bool writePyramidMark(const std::string& root, const std::string& input);

// The input an output of a run counts as made from: a raster this program
// made (a reprojected, cropped or translated one) stands for the raster it
// was made from; any other input for itself. Marks record it, and the rule
// below compares it.
std::string inputOrigin(const std::string& input);

// Whether a recorded input names this input (marks of earlier versions
// name the file alone).
bool sameInput(const std::string& recorded, const std::string& input);

class OutputGuard;

// ---------------------------------------------------------------- the one rule

// Answers whether a file at an output's name may be replaced: given the
// file and the question (which names it, and the inputs when the program
// made it from another one), true for Yes.
using ReplaceQuestion = std::function<bool(const std::string& path, const std::string& question)>;

// A file or folder a step is about to write beside the user's data.
struct PlannedOutput {
    enum class Kind {
        Document,  // a KML document carrying the mark
        Raster,    // a raster carrying the ORV_WARPED_FROM item
        Side,      // a file the tool writes beside `main` (world file, .aux.xml)
        Pyramid,   // a single raster's pyramid folder
    };
    std::string path;
    Kind kind = Kind::Document;
    std::string main; // Side: the raster it belongs to
};

// The side files GDAL may write beside a raster: its ".aux.xml" and its
// world files ("<stem>.wld" and the one of its extension).
std::vector<PlannedOutput> rasterWithSideFiles(const std::string& path);

struct WayCheck {
    bool ok = true;
    bool declined = false; // the user kept a file (no message then)
    std::string message;   // why the way stays blocked
};

// The one rule for every file a step writes beside the user's data, made
// before the first of them is written: a free name, or an output this
// program made from the same input, may be written; an output it made
// from another input, or without recording its input, and any file of
// the user's are asked about through `ask` (without one they stay); a
// folder of the user's, a folder at a file's name and a name too long for
// the folder are refused. A side file goes with its raster when that one
// is the program's.
WayCheck checkOutputs(const std::vector<PlannedOutput>& outputs, const std::string& input, const ReplaceQuestion& ask);

// The same for one document.
bool mayWriteDocument(const std::string& path, const ReplaceQuestion& ask, const std::string& input = {});

// Asks through the dialog seam with No as the default: caption "File
// already Exists", the critical icon and the Help button, as the
// program's other replace questions. A Yes stands for the rest of the
// asker's life, so that one run asks about a file once.
ReplaceQuestion askUserBeforeReplacing(QWidget* parent);

// Moves every file a tool wrote into the work folder `made` to the folder
// `dir` under the same name, through the guard. A file the run did not
// plan (a side file of a newer GDAL) whose name is taken is asked about
// first, as a file of the user's.
WayCheck moveMadeFiles(OutputGuard& guard, const std::string& made, const std::string& dir,
                       const std::vector<PlannedOutput>& planned, const ReplaceQuestion& ask);

// A raster written beside the user's data through a private folder: every
// planned file (the raster and its side files) is checked first; the tool
// writes into the private folder, so that it neither reads a file of the
// user's as its side file nor leaves half a raster beside the data; the
// raster is marked with its input and the files are moved in through the
// guard (the caller's, else one of its own that keeps them on success).
struct RasterBeside {
    bool ok = false;
    bool declined = false; // the user kept a file (no message then)
    std::string message;
    RunResult run;
};
// `command`'s last argument, the output, is set to the raster's place in
// the private folder; it runs in `workDir`.
RasterBeside writeRasterBeside(const std::string& path, const std::string& input, ToolCommand command,
                               const std::string& workDir, Preamble preamble, const ReplaceQuestion& ask,
                               OutputGuard* guard);

// The refusal of a file name the folder cannot hold (longer than the
// file system allows), or of a path longer than GDAL can handle (its tools
// then leave out world files and .aux.xml files without an error), naming
// it; empty when it fits. The path counts as it is while the tools write
// into a work folder beside it.
std::string nameTooLong(const std::string& path);

// The longest path GDAL handles, in bytes with its end.
constexpr size_t kGdalPathLimit = 2048;

// ---------------------------------------------------------------- runs stopped before they ended

// Deals with the work folders in dir left by runs that no longer run (a
// process killed, a machine stopped): an earlier output one of them kept
// aside goes back to its name when nothing stands there now but what that
// run left unfinished (which goes); the rest of the folder is removed. A
// work folder of a running process, one of another user, a link and a
// folder without the program's record are left alone. Returns what was put
// back or removed, a line each (also kept for takeRecoveryNotes).
std::vector<std::string> recoverLeftWork(const std::string& dir);

// The lines of every recovery since the last call, for the window to show.
std::vector<std::string> takeRecoveryNotes();

// The refusal of a run that would write at path while another run of this
// program (another instance) writes there; empty when none does.
std::string writtenByAnotherRun(const std::string& path);

// ---------------------------------------------------------------- a run that fails leaves no trace

// Keeps the earlier outputs of a run aside until the run succeeds: an
// existing file or folder at an output's name is moved into a private work
// folder beside it before the step writes there. When the run fails (or
// the guard goes without commit), whatever the run put at those names is
// removed and the earlier outputs come back; after commit they are
// deleted.
class OutputGuard {
public:
    OutputGuard() = default;
    ~OutputGuard();
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

    // Takes the names for this run before it writes anything: the work
    // folder beside each notes that this run writes it, so that another run
    // that would write there at the same time is refused. False (with why)
    // when another run writes one of them, or the note cannot be written.
    // The steps below take their names themselves.
    bool claim(const std::vector<std::string>& paths, std::string* why = nullptr);
    // Before a step writes at path. False (with why) when an existing file
    // cannot be moved aside.
    bool setAside(const std::string& path, std::string* why = nullptr);
    // A file or folder a step made at path itself (after setAside): a run
    // stopped before it ended knows it as its own.
    void noteMade(const std::string& path);
    // A folder the step changes in place (shared with other inputs): its
    // files are kept as they are (hard links, or copies) and the whole
    // folder comes back on a rollback.
    bool keepFolder(const std::string& path, std::string* why = nullptr);
    // Moves a file this run made in a work folder to its name, setting
    // aside what stood there.
    bool moveIn(const std::string& made, const std::string& path, std::string* why = nullptr);
    // A fresh private folder beside `dir` (in a work folder made there) for
    // a tool to write into; removed with the guard. Empty when it cannot be
    // made.
    std::string workFolderIn(const std::string& dir);

    void commit();
    void rollback();
    // Hands what this guard keeps to an outer one, which then decides.
    void handTo(OutputGuard& outer);
    bool guards(const std::string& path) const;

private:
    struct Entry {
        std::string path;
        std::string kept; // empty: nothing stood there
        int mode = -1;    // the permission bits of the file that stood there
    };
    std::string keepPlace(const std::string& path, std::string* rel);
    WorkFolder* workIn(const std::string& dir);
    bool claimOne(const std::string& path, std::string* why);
    bool note(const std::string& path, const std::string& line, std::string* why);
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string, std::unique_ptr<WorkFolder>>> work_;
    std::set<std::string> claimed_;
    int kept_ = 0;
    bool done_ = false;
};

} // namespace orv
