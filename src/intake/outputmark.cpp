/*
 * Decides whether what stands at an output's name may be replaced, and puts new outputs in place
 * so that a failed or stopped run can be undone. Outputs carry a mark naming their input: a
 * metadata item in rasters, a closing comment with a digest in documents, a small file in pyramid
 * folders. checkOutputs reads the marks and asks the user where they do not settle the matter. An
 * OutputGuard then claims the names, sets earlier files aside in a work folder and moves new ones
 * in, until commit or rollback. Its record on disk lets recoverLeftWork undo a run that reached
 * neither.
 */
#include "outputmark.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/seams.h"

#include <cpl_error.h>
#include <gdal.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv {

namespace {

// The name the reprojection's outputs have always carried; translated
// outputs carry the same item, so that one test serves every output.
const char* kMarkerKey = "ORV_WARPED_FROM";

// Owns one GDAL handle, null when the open failed. Errors are silenced at the close as well as at
// the open, because GDAL may write pending changes while closing. Copying is barred since two
// owners would close the handle twice.
struct Dataset {
    GDALDatasetH h = nullptr;
    Dataset(const std::string& path, GDALAccess access) {
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        h = GDALOpen(path.c_str(), access);
        CPLPopErrorHandler();
    }
    ~Dataset() {
        if (h) {
            CPLPushErrorHandler(CPLQuietErrorHandler);
            GDALClose(h);
            CPLPopErrorHandler();
        }
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
};

// Describes a symbolic link itself, not its target, so a link counts as something standing at the
// name even when it points nowhere.
bool lstatOf(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// A folder that cannot be read also yields the end iterator; the error code keeps it from passing
// as empty.
bool emptyFolder(const std::string& dir) {
    std::error_code ec;
    return fs::directory_iterator(dir, ec) == fs::directory_iterator() && !ec;
}

} // namespace

// A mark whose input is empty gives false here, because rasterOwner reports it as OursUnknown.
bool carriesOutputMark(const std::string& path) { return rasterOwner(path).kind == OutputOwner::Kind::Ours; }

bool markOutput(const std::string& path, const std::string& input) {
    // When the input is itself a marked output, the mark names the source that input came from,
    // not the intermediate raster.
    const std::string source = inputOrigin(input);
    {
        Dataset ds(path, GA_Update);
        // Once the raster opens for update, the outcome of this call is final; the read-only way
        // below is for rasters where that open fails.
        if (ds.h) return GDALSetMetadataItem(ds.h, kMarkerKey, source.c_str(), nullptr) == CE_None;
    }
    // PNG, JPEG and GIF cannot be updated: the item goes to the .aux.xml
    // that GDAL writes when the raster is closed.
    Dataset ds(path, GA_ReadOnly);
    if (!ds.h) return false;
    return GDALSetMetadataItem(ds.h, kMarkerKey, source.c_str(), nullptr) == CE_None;
}

namespace {
// What stands at path before its mark is read: nothing, or the user's
// (a file or folder); true when a regular file is there to read.
bool ownerOfFile(const std::string& path, OutputOwner& o) {
    struct stat st;
    if (!lstatOf(path, st)) return false;
    o.kind = OutputOwner::Kind::User;
    // A symbolic link is left as the user's without reading its target, since lstat reports it as
    // neither a folder nor a regular file.
    o.folder = S_ISDIR(st.st_mode);
    return S_ISREG(st.st_mode);
}
} // namespace

// ownerOfFile sets the kind to User first and only a mark changes it, so a file GDAL cannot open
// stays the user's.
OutputOwner rasterOwner(const std::string& path) {
    OutputOwner o;
    if (!ownerOfFile(path, o)) return o;
    Dataset ds(path, GA_ReadOnly);
    const char* v = ds.h ? GDALGetMetadataItem(ds.h, kMarkerKey, nullptr) : nullptr;
    if (!v) return o;
    // The value belongs to the dataset and is copied while ds is still open.
    o.input = v;
    o.kind = o.input.empty() ? OutputOwner::Kind::OursUnknown : OutputOwner::Kind::Ours;
    return o;
}

// ---------------------------------------------------------------- documents

namespace {
// The mark's line: the prefix, the input (from this version on), the
// digest as 64 hexadecimal digits, the end.
const std::string kKmlMarkPrefix = "<!-- ORV_OUTPUT ";
const std::string kInputField = "input=";
const std::string kDigestField = "sha256=";
const std::string kKmlMarkEnd = " -->\r\n";

// The input as the comment holds it: no blank, "-", "<", ">" or "&", so
// that the comment stays one and well-formed.
std::string encodeInput(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string o;
    // The bytes are taken as unsigned so that those above 127 index the digit table correctly. The
    // percent sign is encoded as well, which makes the text reversible: "/a b-c.tif" becomes
    // "/a%20b%2Dc.tif".
    for (unsigned char c : s) {
        if (isAsciiLetter(char(c)) || (c >= '0' && c <= '9') || std::strchr("/._+,=@:~", c)) {
            o += static_cast<char>(c);
        } else {
            o += '%';
            o += hex[c >> 4];
            o += hex[c & 15];
        }
    }
    return o;
}

// Reverses encodeInput. A percent sign without two hexadecimal digits after it gives false, and
// out then holds just the part decoded so far.
bool decodeInput(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return false;
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

// Reads the mark of a document: false when the file is no document of
// this program's; else *input holds the input it names (empty for a mark
// of an earlier version).
bool readKmlMark(const std::string& path, std::string* input, bool* named) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    // The mark is looked for in the last 16384 bytes, so a large document need not be held in
    // memory; its body is hashed in blocks further down.
    const long tailSize = std::min<long>(size, 16384);
    // This also catches a failed ftell, whose -1 is below the minimum length.
    if (tailSize < static_cast<long>(kKmlMarkPrefix.size() + kDigestField.size() + 64 + kKmlMarkEnd.size()))
        return false;
    std::string tail(static_cast<size_t>(tailSize), '\0');
    if (std::fseek(f.get(), size - tailSize, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), f.get()) != tail.size())
        return false;
    // The last prefix counts, so similar text earlier in the document is part of the body. The
    // file must end with the mark's end: anything appended after it makes the document the user's.
    const size_t at = tail.rfind(kKmlMarkPrefix);
    if (at == std::string::npos || tail.compare(tail.size() - kKmlMarkEnd.size(), kKmlMarkEnd.size(), kKmlMarkEnd) != 0)
        return false;
    std::string fields = tail.substr(at + kKmlMarkPrefix.size(), tail.size() - kKmlMarkEnd.size() - at - kKmlMarkPrefix.size());
    std::string in;
    bool hasInput = false;
    // The encoded input holds no blank, so the first blank ends it: in "input=/d/a.tif sha256=..."
    // the blank is at 14 and the 8 characters from 6 on are decoded.
    if (fields.compare(0, kInputField.size(), kInputField) == 0) {
        const size_t blank = fields.find(' ');
        if (blank == std::string::npos || !decodeInput(fields.substr(kInputField.size(), blank - kInputField.size()), in))
            return false;
        hasInput = true;
        fields.erase(0, blank + 1);
    }
    // What remains must be the digest field and nothing more, which also turns down a mark with
    // further fields.
    if (fields.size() != kDigestField.size() + 64 || fields.compare(0, kDigestField.size(), kDigestField) != 0)
        return false;
    // The body is what stands before the mark. For a file of 20000 bytes ending in a mark of 93
    // bytes, the tail starts at 3616 and the prefix is found at 16291 in it, so 3616 + 16291 =
    // 19907 bytes are hashed.
    const long body = size - tailSize + static_cast<long>(at);
    KmlMarker m;
    std::rewind(f.get());
    char buf[65536];
    for (long left = body; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<long>(left, static_cast<long>(sizeof buf)));
        if (std::fread(buf, 1, want, f.get()) != want) return false;
        m.add(buf, want);
        left -= static_cast<long>(want);
    }
    const std::string expected = m.mark();
    // The digest alone decides: the input field is not part of it.
    const std::string digest = fields.substr(kDigestField.size());
    // The offset is that of a mark without an input field: 16 characters of prefix and 7 of
    // "sha256=", so the digest starts at 23.
    if (expected.compare(kKmlMarkPrefix.size() + kDigestField.size(), 64, digest) != 0) return false;
    if (input) *input = in;
    if (named) *named = hasInput && !in.empty();
    return true;
}
} // namespace

// The pieces may have any size, but they must come in the order in which they stand in the file,
// as the digest is that of the joined bytes.
void KmlMarker::add(const char* data, size_t size) {
    hash_.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
}

// The digest covers what was added so far and not the mark's own line, so this line must be
// written last, directly after those bytes.
std::string KmlMarker::mark(const std::string& input) {
    std::string m = kKmlMarkPrefix;
    if (!input.empty()) m += kInputField + encodeInput(inputOrigin(input)) + " ";
    return m + kDigestField + hash_.result().toHex().toStdString() + kKmlMarkEnd;
}

// The result must reach the file byte for byte: a later edit or a conversion of line ends would
// break the digest, and the document would count as the user's.
std::string withKmlMark(const std::string& text, const std::string& input) {
    KmlMarker m;
    m.add(text);
    return text + m.mark(input);
}

// Accepts a mark with or without an input, unlike carriesOutputMark. The test for a regular file
// comes first, so that folders, links and pipes are not opened.
bool carriesKmlMark(const std::string& path) {
    struct stat st;
    return lstatOf(path, st) && S_ISREG(st.st_mode) && readKmlMark(path, nullptr, nullptr);
}

// A document edited after it was written no longer matches its digest and stays User, so the user
// is asked before the edits are lost.
OutputOwner documentOwner(const std::string& path) {
    OutputOwner o;
    if (!ownerOfFile(path, o)) return o;
    bool named = false;
    if (readKmlMark(path, &o.input, &named)) o.kind = named ? OutputOwner::Kind::Ours : OutputOwner::Kind::OursUnknown;
    return o;
}

// ---------------------------------------------------------------- pyramid folders

const char* const kPyramidMark = ".orv-pyramid";
namespace {
const std::string kPyramidHeader = "pyramid of ";
}

// Encoding keeps the input on one line even if its name holds a line break; pyramidOwner accepts a
// mark of exactly one line.
bool writePyramidMark(const std::string& root, const std::string& input) {
    return writeFileAtomic(joinPath(root, kPyramidMark), kPyramidHeader + encodeInput(inputOrigin(input)) + "\n");
}

OutputOwner pyramidOwner(const std::string& root) {
    OutputOwner o;
    struct stat st;
    if (!lstatOf(root, st)) return o;
    o.kind = OutputOwner::Kind::User;
    o.folder = S_ISDIR(st.st_mode);
    // A plain file at the folder's name is reported as the user's with folder false, which
    // checkOutputs handles by the question for a user's file.
    if (!o.folder) return o;
    std::vector<std::string> lines;
    const std::string mark = joinPath(root, kPyramidMark);
    // A mark file that exists settles the matter: if it cannot be read or decoded the folder stays
    // the user's, and the test for Tgroup1.txt is not tried.
    if (FileExists(mark)) {
        if (readTextLines(mark, lines) && lines.size() == 1 && lines[0].rfind(kPyramidHeader, 0) == 0 &&
            decodeInput(lines[0].substr(kPyramidHeader.size()), o.input) && !o.input.empty())
            o.kind = OutputOwner::Kind::Ours;
        return o;
    }
    // Without a mark file, Tgroup1.txt tells a folder of tiles whose input is unknown. An empty
    // folder counts as nothing there, since no content can be lost.
    if (FileExists(joinPath(root, "Tgroup1.txt"))) o.kind = OutputOwner::Kind::OursUnknown;
    else if (emptyFolder(root)) o.kind = OutputOwner::Kind::None;
    return o;
}

// Names that do not start with "/" come back unchanged, without being opened. One step back is
// enough, because the marks are themselves written with the origin. A bare recorded name is taken
// as lying beside the raster: "a.tif" in the mark of /d/out.tif gives /d/a.tif.
std::string inputOrigin(const std::string& input) {
    if (input.empty() || input[0] != '/') return input;
    const OutputOwner o = rasterOwner(input);
    if (o.kind != OutputOwner::Kind::Ours) return input;
    return o.input.find('/') == std::string::npos ? joinPath(GetDir(input), o.input) : o.input;
}

// A mark with a bare file name cannot tell folders apart, so "a.tif" matches both /d/a.tif and
// /e/a.tif; a recorded name with a slash must match in full.
bool sameInput(const std::string& recorded, const std::string& input) {
    if (recorded == input) return true;
    return recorded.find('/') == std::string::npos && recorded == fileNameOf(input);
}

// ---------------------------------------------------------------- the one rule

std::vector<PlannedOutput> rasterWithSideFiles(const std::string& path) {
    // For /d/a.tif the stem is /d/a, so the list holds /d/a.tif, /d/a.tif.aux.xml and /d/a.wld,
    // and the world file of the format if it has one. The side files name the raster as their
    // main, which is how checkOutputs lets them go with it.
    std::vector<PlannedOutput> out{{path, PlannedOutput::Kind::Raster, ""}};
    const std::string ext = GetExtension(path);
    const std::string stem = ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
    std::vector<std::string> sides{path + ".aux.xml", stem + ".wld"};
    const std::string wf = getworldfile(ext);
    if (!wf.empty()) sides.push_back(stem + "." + wf);
    for (const std::string& s : sides) out.push_back({s, PlannedOutput::Kind::Side, path});
    return out;
}

std::string nameTooLong(const std::string& path) {
    const std::string dir = GetDir(path);
    long max = ::pathconf(dir.empty() ? "/" : dir.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails, for instance for a folder that does not exist, and the
    // system's usual limit then serves.
    if (max <= 0) max = NAME_MAX;
    if (fileNameOf(path).size() > static_cast<size_t>(max) || path.size() >= PATH_MAX)
        return "The name of the file " + path + " is longer than the folder can hold (" + std::to_string(max) +
               " characters). Please give the input a shorter name.";
    // The tools write it as "<folder>/.orv-work-XXXXXX/<place>/<name>",
    // the place being a number or "result".
    const size_t inWork = std::strlen(kWorkFolderPrefix) + 6 + 1 + 8 + 1;
    // The tools see the longer path inside the work folder, so its extra length counts too. With a
    // prefix of 10 characters that is 10 + 6 + 1 + 8 + 1 = 26 bytes.
    if (path.size() + inWork >= kGdalPathLimit)
        return "The path of the file " + path + " is " + std::to_string(path.size()) +
               " bytes long, longer than GDAL can handle (" + std::to_string(kGdalPathLimit - 1 - inWork) +
               " bytes). Please move the input into a folder with a shorter path, or give it a shorter name.";
    return "";
}

namespace {

std::string userFileQuestion(const std::string& path) {
    return "The file " + path + " already exists and was not written by this program. Do you want to replace it?";
}

std::string protectionNote(const std::string& path) { return writeProtectedNote({path}); }

// Serves outputs of this program whose input is unknown or differs from the present one; files of
// the user have userFileQuestion.
std::string question(const std::string& path, const OutputOwner& o, const std::string& input, bool folder) {
    const std::string what = folder ? "The folder " + path + " holds tiles that this program cut" : "The file " + path +
                                                                                                      " was written by this program";
    if (o.kind == OutputOwner::Kind::OursUnknown)
        return what + " in an earlier version, which did not record the input. Do you want to replace it with the output of " +
               input + "?";
    return what + " from " + o.input + ", not from " + input + ". Do you want to replace it?";
}

} // namespace

// Works in passes over the whole list: lengths, left work and running claims, then main outputs,
// then side files. The side files come last because their treatment depends on whether their
// raster may be replaced. An answer of no ends the check at once.
WayCheck checkOutputs(const std::vector<PlannedOutput>& outputs, const std::string& given, const ReplaceQuestion& ask) {
    WayCheck w;
    const std::string input = inputOrigin(given);
    auto refuse = [&](const std::string& m) {
        w.ok = false;
        w.message = m;
        return w;
    };
    // A missing ask function counts as no. The result then has declined set and no message, so a
    // caller can tell the user's own no from a refusal that needs explaining.
    auto askAbout = [&](const std::string& path, const std::string& q) {
        if (ask && ask(path, q)) return true;
        w.ok = false;
        w.declined = true;
        return false;
    };
    // The names are gathered as a set so that a folder shared by several outputs is recovered
    // once, and all lengths are tested before any folder is touched.
    std::set<std::string> dirs;
    for (const PlannedOutput& p : outputs) {
        const std::string tooLong = nameTooLong(p.path);
        if (!tooLong.empty()) return refuse(tooLong);
        dirs.insert(GetDir(p.path));
    }
    // What a run stopped before it ended left there is dealt with first,
    // and a run that writes these names now (another instance) stops this one.
    for (const std::string& d : dirs) recoverLeftWork(d);
    for (const PlannedOutput& p : outputs) {
        const std::string other = writtenByAnotherRun(p.path);
        if (!other.empty()) return refuse(other);
    }
    std::set<std::string> allowedMains; // rasters this run may replace, whose side files go with them
    for (const PlannedOutput& p : outputs) {
        if (p.kind == PlannedOutput::Kind::Side) continue;
        OutputOwner o = p.kind == PlannedOutput::Kind::Raster    ? rasterOwner(p.path)
                        : p.kind == PlannedOutput::Kind::Pyramid ? pyramidOwner(p.path)
                                                                 : documentOwner(p.path);
        const bool folderWanted = p.kind == PlannedOutput::Kind::Pyramid;
        // Nothing stands there, or it is an empty folder where a pyramid is wanted.
        if (o.kind == OutputOwner::Kind::None) continue;
        if (o.folder && !folderWanted)
            return refuse("A folder " + p.path + " stands at the name of a file this run writes. Please move or rename it.");
        if (o.folder && o.kind == OutputOwner::Kind::User)
            return refuse("The folder " + p.path + " already exists and was not made by this program. Please move or "
                          "rename it, so that the tiles of " + input + " are cut into a folder of their own.");
        // An output made from the same input is replaced without a question, unless it is
        // write-protected.
        if (o.kind == OutputOwner::Kind::Ours && sameInput(o.input, input)) {
            allowedMains.insert(p.path);
            if (isWriteProtected(p.path) &&
                !askAbout(p.path, "The file " + p.path + " was written by this program from the same input, and it "
                                  "is write-protected. Do you want to replace it?" + protectionNote(p.path)))
                return w;
            continue;
        }
        const std::string q = o.kind == OutputOwner::Kind::User ? userFileQuestion(p.path)
                                                                : question(p.path, o, input, o.folder);
        if (!askAbout(p.path, q + protectionNote(p.path))) return w;
        // Agreeing to replace a user's raster does not cover the files beside it: they stay out of
        // the set, and the user is asked about them one by one below.
        if (o.kind != OutputOwner::Kind::User) allowedMains.insert(p.path);
    }
    for (const PlannedOutput& p : outputs) {
        if (p.kind != PlannedOutput::Kind::Side) continue;
        struct stat st;
        if (!lstatOf(p.path, st)) continue;
        if (allowedMains.count(p.main)) {
            // A side file goes with its raster, unless it is protected.
            if (isWriteProtected(p.path) &&
                !askAbout(p.path, "The file " + p.path + " belongs to " + p.main + ", and it is write-protected. Do "
                                  "you want to replace it?" + protectionNote(p.path)))
                return w;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            return refuse("A folder " + p.path + " stands at the name of a file this run writes. Please move or rename it.");
        if (!askAbout(p.path, userFileQuestion(p.path) + protectionNote(p.path))) return w;
    }
    return w;
}

// Passes on just yes or no; the message of a refusal is dropped, so a caller that must explain it
// needs checkOutputs.
bool mayWriteDocument(const std::string& path, const ReplaceQuestion& ask, const std::string& input) {
    return checkOutputs({{path, PlannedOutput::Kind::Document, ""}}, input, ask).ok;
}

ReplaceQuestion askUserBeforeReplacing(QWidget* parent) {
    // The set is shared so that copies of the returned function remember the same answers. A yes
    // is kept per path and not asked again; a no is not kept. The parent must outlive the
    // function.
    auto agreed = std::make_shared<std::set<std::string>>();
    return [parent, agreed](const std::string& path, const std::string& text) {
        if (agreed->count(path)) return true;
        if (!askStopQuestion(parent, QStringLiteral("File already Exists"), QString::fromStdString(text))) return false;
        agreed->insert(path);
        return true;
    };
}

// Stops at the first refusal or failed move. What was already moved in stays there until the guard
// that holds it is rolled back.
WayCheck moveMadeFiles(OutputGuard& guard, const std::string& made, const std::string& dir,
                       const std::vector<PlannedOutput>& planned, const ReplaceQuestion& ask) {
    WayCheck w;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(made, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // A directory is listed in no set order; sorting makes the order of moves and questions the
    // same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string to = joinPath(dir, n);
        const bool known = std::any_of(planned.begin(), planned.end(), [&](const PlannedOutput& p) { return p.path == to; });
        // Planned names were checked before the tool ran, and guarded ones have been set aside by
        // this guard already. Another file the tool wrote is checked here, as a side file without
        // a main, so an existing one at its name leads to a question.
        if (!known && !guard.guards(to)) {
            w = checkOutputs({{to, PlannedOutput::Kind::Side, ""}}, "", ask);
            if (!w.ok) return w;
        }
        std::string why;
        if (!guard.moveIn(joinPath(made, n), to, &why)) {
            w.ok = false;
            w.message = why;
            return w;
        }
    }
    return w;
}

// Each step runs only while way is still ok: check, claim, make a work folder, run the tool, mark
// its raster, move the files in. Marking comes before the move, so no unmarked raster stands at
// the final name. With an outer guard, that guard decides later between keeping and undoing.
RasterBeside writeRasterBeside(const std::string& path, const std::string& input, ToolCommand command,
                               const std::string& workDir, Preamble preamble, const ReplaceQuestion& ask,
                               OutputGuard* outer) {
    RasterBeside r;
    const std::vector<PlannedOutput> planned = rasterWithSideFiles(path);
    WayCheck way = checkOutputs(planned, input, ask);
    OutputGuard own;
    OutputGuard& guard = outer ? *outer : own;
    std::string made;
    if (way.ok) {
        std::vector<std::string> names;
        for (const PlannedOutput& p : planned) names.push_back(p.path);
        if (!guard.claim(names, &way.message)) way.ok = false;
    }
    if (way.ok) {
        made = guard.workFolderIn(GetDir(path));
        if (made.empty()) way = {false, false, workFolderError(GetDir(path))};
    }
    if (way.ok) {
        const std::string madeRaster = joinPath(made, fileNameOf(path));
        // The command's last argument must be its output path: it is replaced by the place in the
        // work folder, so args must not be empty.
        command.args.back() = madeRaster;
        r.run = WriteRunBat(workDir, {command}, preamble);
        if (!r.run.ok) way = {false, false, r.run.message};
        else if (!FileExists(madeRaster) || !markOutput(madeRaster, input))
            way = {false, false, command.program + " wrote no readable raster " + path + "."};
    }
    if (way.ok) way = moveMadeFiles(guard, made, GetDir(path), planned, ask);
    r.ok = way.ok;
    r.declined = way.declined;
    r.message = way.message;
    // On failure the local guard goes out of scope without a commit, and its destructor undoes
    // what was moved.
    if (r.ok && !outer) own.commit();
    return r;
}

// ---------------------------------------------------------------- the guard

// What a guard notes in the record of its work folder beside the user's
// data, each before the step it tells of, so that the next run can undo a
// run stopped halfway:
//   claim <name>                  the run writes <name> in this folder
//   aside <kept> <name>           the earlier <name> stands at <kept> in the work folder
//   folder <kept> <name> <dev> <ino>  the folder <name> is changed in place; its files as they were are at <kept>
//   made <name> <dev> <ino>       what the run put at <name> itself
//   done                          the run succeeded: what is aside goes
// Names are encoded as the input of a mark (no blank, no line end).
namespace {

// Device and inode stay the same through a rename within one file system, so they tell whether the
// file at a name is still the one that was recorded.
std::string identity(const struct stat& st) { return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino); }

// Two blanks in a row give an empty word, so the word counts that undoLeftRun tests stay strict.
// "aside 1/kept a%20b.tif" gives three words, since the encoding leaves no blank in a name.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= line.size()) {
        const size_t blank = line.find(' ', at);
        out.push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos) break;
        at = blank + 1;
    }
    return out;
}

// A file name as a record holds it: one name, neither "." nor "..".
bool recordedName(const std::string& field, std::string& name) {
    // The name is joined to the folder being recovered; a slash or ".." would lead the undo out of
    // that folder.
    return decodeInput(field, name) && !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos;
}

// A place inside the work folder as the guard makes it: "<number>/kept".
bool keptPlace(const std::string& rel) {
    // "1/kept" passes, while "/kept" and "1/2/kept" do not.
    const size_t slash = rel.find('/');
    return slash != std::string::npos && slash > 0 && rel.substr(slash) == "/kept" &&
           std::all_of(rel.begin(), rel.begin() + static_cast<long>(slash),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Guards pendingNotes, which recoverLeftWork fills and takeRecoveryNotes empties.
std::mutex notesMutex;
std::vector<std::string> pendingNotes;

// The process that made a work folder, from its record's first line.
long recordedProcess(const std::vector<std::string>& lines) {
    // Gives -1 when the first line is not the expected one, which matches no process.
    const std::string head = "work folder of process ";
    if (lines.empty() || lines[0].compare(0, head.size(), head) != 0) return -1;
    return std::strtol(lines[0].c_str() + head.size(), nullptr, 10);
}

// Whether what stands at path (described by st) is a file or folder that a
// run of this program wrote, by its mark.
bool programOutput(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        const OutputOwner o = pyramidOwner(path);
        return o.kind == OutputOwner::Kind::Ours || o.kind == OutputOwner::Kind::OursUnknown;
    }
    if (!S_ISREG(st.st_mode)) return false;
    // Both readers are tried because the name alone does not tell a document from a raster.
    for (const OutputOwner& o : {documentOwner(path), rasterOwner(path)})
        if (o.kind == OutputOwner::Kind::Ours || o.kind == OutputOwner::Kind::OursUnknown) return true;
    return false;
}

// Undoes what the run of a work folder in dir did before it was stopped;
// the caller holds the folder's record locked.
void undoLeftRun(const std::string& dir, const std::string& folder, const std::vector<std::string>& lines,
                 std::vector<std::string>& notes) {
    // A finished run has nothing to undo; its record ends here and the caller removes the folder
    // with the files set aside.
    if (std::find(lines.begin(), lines.end(), "done") != lines.end()) return;
    struct Aside {
        std::string kept, name, folderId; // folderId: a folder changed in place
    };
    std::vector<Aside> aside;
    std::map<std::string, std::string> made;
    // A line that does not fit one of the three forms is passed over, so a last line cut short by
    // the stop does not hinder the rest.
    for (const std::string& line : lines) {
        const std::vector<std::string> w = words(line);
        std::string name;
        if (w.size() == 3 && w[0] == "aside" && keptPlace(w[1]) && recordedName(w[2], name))
            aside.push_back({w[1], name, ""});
        else if (w.size() == 5 && w[0] == "folder" && keptPlace(w[1]) && recordedName(w[2], name))
            aside.push_back({w[1], name, w[3] + " " + w[4]});
        else if (w.size() == 4 && w[0] == "made" && recordedName(w[1], name))
            made[name] = w[2] + " " + w[3];
    }
    int gone = 0;
    // What the run left at a name goes into its work folder, to go with it.
    auto takeAway = [&](const std::string& target) {
        const std::string to = joinPath(folder, "left-" + std::to_string(++gone));
        return std::rename(target.c_str(), to.c_str()) == 0;
    };
    // Tells whether what stands at the target may be taken away: the very file recorded as made,
    // the same folder that was changed in place, or else an output recognised by its mark. For a
    // folder changed in place the identity decides alone.
    auto theRunsOwn = [&](const std::string& target, const std::string& name, const std::string& folderId) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) return false;
        const auto m = made.find(name);
        if (m != made.end() && m->second == identity(st)) return true;
        if (!folderId.empty()) return S_ISDIR(st.st_mode) && folderId == identity(st);
        return programOutput(target, st);
    };
    std::set<std::string> dealt;
    for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
        // The walk goes from the newest record back, and just the newest one for a name counts.
        if (!dealt.insert(it->name).second) continue;
        const std::string target = joinPath(dir, it->name);
        const std::string kept = joinPath(folder, it->kept);
        struct stat st {};
        // The record is written before the rename, so a run stopped between the two left nothing
        // at the kept place; the earlier file still stands at its name and is not touched.
        if (::lstat(kept.c_str(), &st) != 0) continue;
        if (theRunsOwn(target, it->name, it->folderId) && !takeAway(target)) continue;
        // The flag makes the rename fail if something stands at the name, so a file put there by
        // someone else in the meantime is never overwritten.
        if (::renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            notes.push_back("The earlier " + target +
                            " was put back: a run of this program that was stopped before it ended had set it aside.");
        else
            notes.push_back("The earlier " + target +
                            ", which a run of this program stopped before it ended had set aside, was removed: "
                            "another file now stands at its name.");
    }
    // What the run put at a name where nothing stood goes too.
    for (const auto& [name, id] : made) {
        // Names with something set aside were handled above, including those where the earlier
        // file never left its place.
        if (dealt.count(name)) continue;
        const std::string target = joinPath(dir, name);
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && identity(st) == id && takeAway(target))
            notes.push_back("The unfinished " + target + " of a run of this program that was stopped before it ended "
                            "was removed.");
    }
}

} // namespace

// A folder without a readable record is left as it is. The lock is held until the folder is
// removed, so that two instances do not undo the same run at once.
std::vector<std::string> recoverLeftWork(const std::string& dir) {
    std::vector<std::string> notes;
    for (const std::string& folder : workFoldersIn(dir)) {
        const int lock = lockLeftWorkFolder(folder);
        if (lock < 0) continue; // its run goes on
        std::vector<std::string> lines;
        if (readWorkRecord(folder, lines)) {
            // An empty dir stands for the root folder, as elsewhere in the guard.
            undoLeftRun(dir.empty() ? std::string("/") : dir, folder, lines, notes);
            std::error_code ec; // links inside are removed, never followed
            fs::remove_all(folder, ec);
        }
        ::close(lock);
    }
    // The notes are queued as well as returned: checkOutputs ignores the returned ones, and they
    // still reach the user of takeRecoveryNotes.
    if (!notes.empty()) {
        std::lock_guard<std::mutex> hold(notesMutex);
        pendingNotes.insert(pendingNotes.end(), notes.begin(), notes.end());
    }
    return notes;
}

std::vector<std::string> takeRecoveryNotes() {
    std::lock_guard<std::mutex> hold(notesMutex);
    std::vector<std::string> out;
    // Swapping empties the queue, so a note is handed out once.
    out.swap(pendingNotes);
    return out;
}

// Gives an empty string when the name is free. Claims of this very process are skipped, or a guard
// would be stopped by its own record. The whole line is compared, so "a.tif" does not match a
// claim on "a.tif.aux.xml".
std::string writtenByAnotherRun(const std::string& path) {
    const std::string claim = "claim " + encodeInput(fileNameOf(path));
    for (const std::string& folder : workFoldersIn(GetDir(path))) {
        std::vector<std::string> lines;
        if (!readWorkRecord(folder, lines) || recordedProcess(lines) == ::getpid()) continue;
        if (std::find(lines.begin(), lines.end(), claim) == lines.end()) continue;
        const int lock = lockLeftWorkFolder(folder);
        if (lock >= 0) {
            ::close(lock); // a run that ended: the next run clears it
            continue;
        }
        return "Another run of this program is writing " + path +
               " at this moment. Please wait until it has ended, then run again.";
    }
    return "";
}

OutputGuard::~OutputGuard() {
    // Leaving the scope without commit or handTo undoes the run, so early returns need no clean-up
    // of their own.
    if (!done_) rollback();
}

bool OutputGuard::guards(const std::string& path) const {
    // Paths are compared as text, so callers must spell the same output the same way.
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
}

// Keeps one work folder per directory, made when first needed. It lies inside the directory of the
// outputs so that files can be renamed between the two. A failure gives nullptr and is not
// remembered, so the next call tries again.
WorkFolder* OutputGuard::workIn(const std::string& dir) {
    for (auto& [d, w] : work_)
        if (d == dir) return w.get();
    auto w = std::make_unique<WorkFolder>(dir.empty() ? std::string("/") : dir);
    if (!w->ok()) return nullptr;
    work_.emplace_back(dir, std::move(w));
    return work_.back().second.get();
}

std::string OutputGuard::workFolderIn(const std::string& dir) {
    WorkFolder* w = workIn(dir);
    if (!w) return "";
    // The counter runs through the whole guard, so a number is not used twice, whatever the
    // directory.
    const std::string p = joinPath(w->path(), std::to_string(++kept_));
    return ::mkdir(p.c_str(), 0700) == 0 ? p : "";
}

bool OutputGuard::note(const std::string& path, const std::string& line, std::string* why) {
    const std::string dir = GetDir(path);
    WorkFolder* w = workIn(dir);
    if (w && w->record(line)) return true;
    if (why) *why = (w ? "Cannot write in " + w->path() + ": " + std::strerror(errno) : workFolderError(dir)) + ".";
    return false;
}

// Checks for other runs both before and after writing the claim: had two runs passed the first
// check together, each would find the other's claim in the second.
bool OutputGuard::claimOne(const std::string& path, std::string* why) {
    if (claimed_.count(path)) return true;
    const std::string other = writtenByAnotherRun(path);
    if (!other.empty()) {
        if (why) *why = other;
        return false;
    }
    if (!note(path, "claim " + encodeInput(fileNameOf(path)), why)) return false;
    claimed_.insert(path);
    // Two runs that took the same name at the same moment both stop.
    const std::string both = writtenByAnotherRun(path);
    if (both.empty()) return true;
    if (why) *why = both;
    return false;
}

bool OutputGuard::claim(const std::vector<std::string>& paths, std::string* why) {
    for (const std::string& p : paths)
        if (!claimOne(p, why)) return false;
    return true;
}

// Each kept item gets a numbered folder of its own, so its name there can be a plain "kept". rel
// receives the form the record uses, such as "3/kept", and must not be null.
std::string OutputGuard::keepPlace(const std::string& path, std::string* rel) {
    const std::string work = workFolderIn(GetDir(path));
    if (work.empty()) return "";
    *rel = fileNameOf(work) + "/kept";
    return joinPath(work, "kept");
}

// For an output written directly at its name, to be called once it exists. A missing file is
// passed over, and a failed record is not reported.
void OutputGuard::noteMade(const std::string& path) {
    struct stat st;
    if (lstatOf(path, st)) note(path, "made " + encodeInput(fileNameOf(path)) + " " + identity(st), nullptr);
}

bool OutputGuard::setAside(const std::string& path, std::string* why) {
    // A second call does nothing: by then the run's own file may stand at the name, and it must
    // not be kept as the earlier one.
    if (guards(path)) return true;
    if (!claimOne(path, why)) return false;
    struct stat st;
    // The entry is made even when nothing stands at the path; its empty kept then tells rollback
    // to remove the new file and put nothing back.
    Entry e{path, "", -1};
    if (lstatOf(path, st)) {
        std::string rel;
        e.kept = keepPlace(path, &rel);
        if (S_ISREG(st.st_mode)) e.mode = static_cast<int>(st.st_mode & 07777);
        if (e.kept.empty() || !note(path, "aside " + rel + " " + encodeInput(fileNameOf(path)), why)) {
            if (why && e.kept.empty()) *why = "Unable to replace " + path + ": " + std::strerror(errno) + ".";
            return false;
        }
        // The rename follows the record; in the other order a stop between them would leave a file
        // set aside that no record tells of.
        if (std::rename(path.c_str(), e.kept.c_str()) != 0) {
            if (why) *why = "Unable to replace " + path + ": " + std::strerror(errno) + ".";
            return false;
        }
    }
    entries_.push_back(e);
    return true;
}

// Leaves the folder in place for the run to change and builds a second tree of its files at the
// kept place, which rollback puts back as a whole.
bool OutputGuard::keepFolder(const std::string& path, std::string* why) {
    if (guards(path)) return true;
    if (!claimOne(path, why)) return false;
    Entry e{path, "", -1};
    struct stat st;
    if (lstatOf(path, st) && S_ISDIR(st.st_mode)) {
        std::string rel;
        e.kept = keepPlace(path, &rel);
        std::error_code ec;
        bool ok = !e.kept.empty() &&
                  note(path, "folder " + rel + " " + encodeInput(fileNameOf(path)) + " " + identity(st), nullptr);
        if (ok) fs::create_directory(e.kept, ec);
        ok = ok && !ec;
        for (fs::recursive_directory_iterator it(path, ec), end; ok && !ec && it != end; it.increment(ec)) {
            const fs::path to = fs::path(e.kept) / fs::relative(it->path(), path);
            std::error_code one;
            // A link to a folder is not entered but kept as a link, like a file.
            if (it->is_directory(one) && !it->is_symlink(one)) {
                fs::create_directory(to, one);
            } else {
                // The run replaces files by new ones, never writing into
                // them: a hard link keeps the old bytes.
                fs::create_hard_link(it->path(), to, one);
                // Where a hard link cannot be made, for instance on a file system without them,
                // the file is copied.
                if (one) {
                    one.clear();
                    fs::copy(it->path(), to, fs::copy_options::copy_symlinks, one);
                }
            }
            ok = !one;
        }
        if (!ok || ec) {
            // The folder itself has not been changed yet, so dropping the partial copy is all
            // there is to undo.
            if (!e.kept.empty()) fs::remove_all(e.kept, ec);
            if (why) *why = "Unable to keep the folder " + path + " as it is while the run goes on.";
            return false;
        }
    }
    entries_.push_back(e);
    return true;
}

bool OutputGuard::moveIn(const std::string& made, const std::string& path, std::string* why) {
    if (!setAside(path, why)) return false;
    struct stat st;
    // The identity is taken before the move because a rename keeps the inode, so the record
    // already fits the file that will stand at path.
    if (lstatOf(made, st) && !note(path, "made " + encodeInput(fileNameOf(path)) + " " + identity(st), why))
        return false;
    if (std::rename(made.c_str(), path.c_str()) != 0) {
        if (why) *why = "Unable to write " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

void OutputGuard::commit() {
    done_ = true;
    // "done" is recorded before anything else is cleared: if the run stops during the clean-up,
    // the next one will not put the earlier files back over the new ones.
    for (auto& [dir, w] : work_) w->record("done");
    // A file written over keeps the permission bits of the one it replaced
    // (a write-protected one stays protected).
    for (const Entry& e : entries_) {
        struct stat st;
        if (e.mode >= 0 && lstatOf(e.path, st) && S_ISREG(st.st_mode) && static_cast<int>(st.st_mode & 07777) != e.mode)
            ::chmod(e.path.c_str(), static_cast<mode_t>(e.mode));
    }
    entries_.clear();
    work_.clear();
    claimed_.clear();
}

// Moves the duty to keep or undo over to outer. Where outer already guards a path, its entry holds
// the older state and this one is dropped. The work folders go along, since the kept files lie in
// them.
void OutputGuard::handTo(OutputGuard& outer) {
    done_ = true;
    for (Entry& e : entries_)
        if (!outer.guards(e.path)) outer.entries_.push_back(e);
    for (auto& w : work_) outer.work_.push_back(std::move(w));
    outer.claimed_.insert(claimed_.begin(), claimed_.end());
    entries_.clear();
    work_.clear();
    claimed_.clear();
}

void OutputGuard::rollback() {
    done_ = true;
    // Undone from the newest entry back. What the run left at a path is removed first, so that the
    // rename can put the kept file or folder there; a path without a kept one ends up empty.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        std::error_code ec;
        fs::remove_all(it->path, ec);
        if (!it->kept.empty()) std::rename(it->kept.c_str(), it->path.c_str());
    }
    entries_.clear();
    // The work folders are released after the loop, because until then the kept files lie inside
    // them.
    work_.clear();
    claimed_.clear();
}

} // namespace orv
