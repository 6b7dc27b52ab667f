/*
 * Runs translation tools, judges what they wrote, moves good results into the output folder and
 * words the outcome for logs and message boxes. A job's tools write into a work folder; runTools
 * checks that each expected file exists, has content and reads back through GDAL, and deliverFiles
 * then asks about existing files and moves the whole set in. Outcomes travel as JobResult values,
 * which runJobs gathers into a BatchSummary that decides the closing text. A job should call
 * ensureOutputDir before it puts anything into the output folder, because that call first deals
 * with what a killed run left there, and runJobs picks up the notes afterwards.
 */
#include "batchjob.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "intake/outputmark.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_api.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::wb {

namespace fs = std::filesystem;

std::string jobFailureText(const std::string& input, int blanks) {
    // A negative blanks is raised to 0 first: cast to size_t it would become a huge length and the
    // string constructor would throw.
    return "Error in Translating file" + std::string(size_t(std::max(blanks, 0)), ' ') + input +
           " No Output file is Translated!";
}

std::string jobFailureMessage(const std::string& input, const JobResult& r, int blanks) {
    // Trimming comes before the test, so a reason made only of blanks or line breaks adds no empty
    // second line.
    const std::string why = trim(r.error);
    return jobFailureText(input, blanks) + (why.empty() ? std::string() : "\n" + why);
}

std::string jobToolErrorsText(const std::string& input) {
    return "The file " + input + " was translated, but the tool reported errors: the output may be incomplete.";
}

std::vector<std::string> jobToolErrorsLog(const std::string& input, const JobResult& r) {
    // A failed job gives no lines here even when toolErrors is filled, as damagedResult does: its
    // error text already quotes them, and the warning claims that the file was translated.
    if (!r.ok || r.toolErrors.empty()) return {};
    std::vector<std::string> lines{jobToolErrorsText(input)};
    lines.insert(lines.end(), r.toolErrors.begin(), r.toolErrors.end());
    return lines;
}

std::string nothingTranslatedText(size_t skipped) {
    return "Nothing was translated: " + std::to_string(skipped) + (skipped == 1 ? " job was" : " jobs were") +
           " skipped.";
}

std::string jobToolErrorsMessage(const std::string& input, const JobResult& r) {
    // Neither r.ok nor an empty toolErrors is tested here, unlike in jobToolErrorsLog; the caller
    // decides whether the warning applies.
    std::string m = jobToolErrorsText(input);
    for (const auto& line : r.toolErrors) m += "\n" + line;
    return m;
}

std::string fileAccessText(const std::string& reason) { return std::string(kFileAccessError) + "\n" + trim(reason); }

JobResult fileAccessFailure(const std::string& reason) { return JobResult::failure(fileAccessText(reason)); }

std::string jobSkippedText(const std::string& input, const std::string& reason) {
    return "Skipped " + input + ": " + trim(reason);
}

namespace {

// What tells a file as it is now from the same name made or changed later.
std::string stampOf(const std::string& path) {
    struct stat st {};
    // lstat looks at a link itself, not at the file it points to. An empty stamp means that
    // nothing could be examined at the path.
    if (::lstat(path.c_str(), &st) != 0) return {};
    // Device and inode reveal a file replaced by another under the same name; size and
    // modification time reveal a rewrite. The change time also catches a file whose modification
    // time was set back afterwards.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// Each path brings its own leading line break, so callers append the result straight to a heading.
// With 14 files, 12 are named and the text ends with "and 2 more".
std::string listed(const std::vector<std::string>& files) {
    constexpr size_t kNamed = 12;
    std::string text;
    for (size_t i = 0; i < files.size() && i < kNamed; ++i) text += "\n" + files[i];
    if (files.size() > kNamed) text += "\nand " + std::to_string(files.size() - kNamed) + " more";
    return text;
}

} // namespace

std::string overwriteKept(const std::vector<std::string>& files) {
    return std::string(files.size() == 1 ? "the existing file was kept:" : "the existing files were kept:") +
           listed(files);
}

// A path with nothing at it is passed over, so no empty stamp gets stored and a file that appears
// there later is still asked about. Agreeing again to a changed file replaces its old stamp.
void OutputConsent::agree(const std::vector<std::string>& files) {
    for (const auto& f : files)
        if (const std::string st = stampOf(f); !st.empty()) stamps_[f] = st;
}

std::vector<std::string> OutputConsent::uncovered(const std::vector<std::string>& files) const {
    std::vector<std::string> out;
    for (const auto& f : files) {
        const auto it = stamps_.find(f);
        // A file that vanished since the consent also counts as uncovered: its stamp is now empty,
        // and stored stamps are not.
        if (it == stamps_.end() || it->second != stampOf(f)) out.push_back(f);
    }
    return out;
}

Replacement OutputConsent::uncovered(const Replacement& r) const {
    Replacement out;
    out.writtenOver = uncovered(r.writtenOver);
    out.removed = uncovered(r.removed);
    // unrecorded must stay a subset of the other two lists. If the consent already covers an
    // unrecorded file, it leaves those lists and has to leave this one too, or the question would
    // name a file that needs no answer.
    const std::vector<std::string> left = out.files();
    for (const auto& f : r.unrecorded)
        if (std::find(left.begin(), left.end(), f) != left.end()) out.unrecorded.push_back(f);
    return out;
}

std::vector<std::string> Replacement::files() const {
    std::vector<std::string> all = writtenOver;
    all.insert(all.end(), removed.begin(), removed.end());
    return all;
}

// Expects at least one file. A single path goes into the sentence itself; two or more are counted
// and listed below it.
std::string overwriteQuestion(const std::vector<std::string>& files, const std::string& noun) {
    if (files.size() == 1)
        return "The output " + noun + " [ " + files.front() + " ] already exists. Do you want to overwrite it?" +
               writeProtectedNote(files);
    return "These " + std::to_string(files.size()) + " output files already exist:" + listed(files) +
           "\nDo you want to overwrite them?" + writeProtectedNote(files);
}

std::string overwriteQuestion(const Replacement& r, const std::string& noun) {
    // With nothing to remove and nothing of doubtful origin, the plain question about overwriting
    // is enough.
    if (r.removed.empty() && r.unrecorded.empty()) return overwriteQuestion(r.writtenOver, noun);
    // Files without a record are named in their own part and filtered out of the other two, so a
    // path is not shown twice under different headings.
    const std::set<std::string> odd(r.unrecorded.begin(), r.unrecorded.end());
    auto without = [&odd](const std::vector<std::string>& files) {
        std::vector<std::string> out;
        for (const auto& f : files)
            if (!odd.count(f)) out.push_back(f);
        return out;
    };
    std::string text;
    // Adds one heading with its files, or nothing when the list is empty, so the calls below need
    // no tests of their own. With all set, every path is printed; otherwise listed() cuts the list
    // at 12.
    auto part = [&text](const std::string& head, const std::vector<std::string>& files, bool all) {
        if (files.empty()) return;
        if (!text.empty()) text += "\n";
        text += head;
        if (all)
            for (const auto& f : files) text += "\n" + f;
        else
            text += listed(files);
    };
    // Builds the subject of a heading: one file gives the singular phrase, three give "These 3
    // output files". An empty list yields "These 0 ...", which part() then drops.
    const auto count = [](const std::vector<std::string>& files, const char* one, const char* many) {
        return files.size() == 1 ? std::string(one) : "These " + std::to_string(files.size()) + " " + many;
    };
    // This part goes first and uncut because these files may belong to the user. The singular has
    // its own sentence, so the empty phrase given to count() is not shown.
    part(r.unrecorded.size() == 1
             ? "This file only looks like a file of this result: this program has no record of making it. It will "
               "be removed or overwritten too:"
             : count(r.unrecorded, "", "files") +
                   " only look like files of this result: this program has no record of making them. They will be "
                   "removed or overwritten too:",
         r.unrecorded, true);
    part(count(without(r.writtenOver), "This output file", "output files") + " will be overwritten:",
         without(r.writtenOver), false);
    part(count(without(r.removed), "This earlier file", "earlier files") + " of this result will be removed:",
         without(r.removed), false);
    return text + "\nDo you want to replace them?" + writeProtectedNote(r.files());
}

// ext comes without a dot. The lower-case results matter because existingOutputs lowers a file's
// extension before looking it up; an extension not listed here comes back as the only member.
std::set<std::string> outputExtensions(const std::string& ext) {
    const std::string e = toLower(ext);
    if (e == "shp") return {"shp", "shx", "dbf", "prj", "cpg", "qix"};
    if (e == "tab") return {"tab", "dat", "map", "id", "ind"};
    if (e == "mif") return {"mif", "mid"};
    if (e == "gml") return {"gml", "xsd", "gfs"};
    if (e == "csv") return {"csv", "csvt"};
    return {e};
}

std::vector<std::string> existingOutputs(const std::string& dir, const std::string& stem,
                                         const std::set<std::string>& exts) {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that is missing or cannot be read gives an empty list, not an error: ec stops the
    // loop.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be the stem, a dot and at least one more character. Everything after that
        // dot is the extension, so for the stem "roads" the file "roads.shp.xml" yields "shp.xml"
        // and does not match "shp".
        if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.')
            continue;
        // The link itself is examined, so a link to a folder counts as a file that would be
        // written over, as it does in the lstat test of deliverFiles.
        if (fs::is_directory(it->symlink_status(ec))) continue; // a folder is no file to write over
        if (exts.count(toLower(name.substr(stem.size() + 1)))) out.push_back(joinPath(dir, name));
    }
    // Directory order is unspecified; sorting keeps the list shown to the user stable.
    std::sort(out.begin(), out.end());
    return out;
}

const char* const kResultFolderMark = ".orv-result-folder";

std::string outputDirOf(const std::string& inputPath) { return joinPath(GetDir(inputPath), "Output"); }

std::string outputFileOf(const std::string& inputPath, const std::string& ext) {
    return joinPath(outputDirOf(inputPath), baseNameOf(inputPath) + "." + ext);
}

std::string ensureOutputDir(const std::string& inputPath, std::string* error) {
    const std::string dir = ensureDir(outputDirOf(inputPath), error);
    // What a run stopped before it ended left there is dealt with before
    // anything else; runJobs tells the log.
    if (!dir.empty()) recoverLeftWork(dir);
    return dir;
}

std::string ensureDir(const std::string& dir, std::string* error) {
    std::error_code ec;
    // The return value is ignored because it is false for a folder that already exists. Success is
    // read from ec and from looking at the folder afterwards.
    fs::create_directories(dir, ec);
    if (ec || !DirExists(dir)) {
        if (error) *error = "Cannot make the folder " + dir + ": " + ec.message();
        return "";
    }
    return dir;
}

JobResult runTools(const std::string& workDir, const std::vector<ToolCommand>& commands,
                   const std::vector<std::string>& expectedFiles, Preamble preamble, ReadAs readAs) {
    RunResult r = WriteRunBat(workDir, commands, preamble);
    if (!r.ok) return JobResult::failure(r.message.empty() ? "The tool failed." : r.message);
    // The cheap tests run over all files before any is read back, so a missing file is reported
    // without first reading large results in full.
    for (const auto& f : expectedFiles) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0) return JobResult::failure("The tool produced no output: " + f);
        // Size is tested for regular files only, since the size of a folder result says nothing
        // about its content.
        if (S_ISREG(st.st_mode) && st.st_size == 0) return JobResult::failure("The tool produced an empty file: " + f);
    }
    JobResult done = JobResult::success();
    // Collected before the read-back so that damagedResult can quote what the tool said about a
    // cut file.
    done.toolErrors = toolErrorLines(r.log);
    for (const auto& f : expectedFiles) {
        const ReadBack back = readBack(f, readAs);
        // Only Damaged fails the job. Unknown passes: where no GDAL driver reads the format,
        // existence and size are all that can be judged.
        if (back.state == ReadBack::State::Damaged) return damagedResult(f, done.toolErrors, back.errors);
    }
    return done;
}

JobResult damagedResult(const std::string& file, const std::vector<std::string>& toolErrors,
                        const std::vector<std::string>& readErrors) {
    std::string why = "The result " + fileNameOf(file) + " was not written whole, so nothing was delivered.";
    for (const auto& line : toolErrors) why += "\n" + line;
    // What reading it back said, in short: the first lines tell the fault.
    for (size_t i = 0; i < readErrors.size() && i < 3; ++i) why += "\nReading it back: " + readErrors[i];
    JobResult r = JobResult::failure(why);
    r.toolErrors = toolErrors;
    return r;
}

// GDAL calls back through a plain function pointer, so the collecting object travels as the
// handler's user data.
struct GdalErrorHandler {
    static void CPL_STDCALL handle(CPLErr cls, CPLErrorNum num, const char* msg) {
        auto* self = static_cast<GdalErrorLines*>(CPLGetErrorHandlerUserData());
        // Warnings and debug messages are swallowed: they are neither printed nor recorded, and so
        // cannot make a file count as damaged.
        if (!self || (cls != CE_Failure && cls != CE_Fatal)) return;
        // first_ keeps the bare message without the "ERROR n: " prefix. Lines a caller passes to
        // add() do not set it.
        if (self->first_.empty()) self->first_ = msg ? msg : "";
        self->add("ERROR " + std::to_string(num) + ": " + (msg ? msg : ""));
    }
};

// GDAL keeps its handlers as a stack for each thread. The object must therefore go on the thread
// that made it, and in reverse order to any handler pushed after it.
GdalErrorLines::GdalErrorLines() { CPLPushErrorHandlerEx(&GdalErrorHandler::handle, this); }

GdalErrorLines::~GdalErrorLines() { CPLPopErrorHandler(); }

void GdalErrorLines::add(const std::string& line) {
    // GDAL says the same again for every block or layer read after a cut: once is enough.
    if (lines_.size() < 20 && std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
}

std::string GdalErrorLines::report(const std::string& what) const {
    std::string r = what + ":";
    for (const auto& l : lines_) r += "\n" + l;
    return r;
}

namespace {

// What a file holds of the bytes its own layout says it has: GDAL reads the
// rows of a cut raw file (ENVI, EHdr, ...) and of a cut SGI file as zeros,
// without an error. Empty when nothing is missing, else why.
std::string fileSizeOf(const std::string& path, unsigned long long& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string("it cannot be read: ") + std::strerror(errno);
    // size is written only on success; callers test the returned text before using it.
    size = static_cast<unsigned long long>(st.st_size);
    return {};
}

std::string missingBytes(const std::string& what, unsigned long long held, unsigned long long needed) {
    return what + " holds " + std::to_string(held) + " of the " + std::to_string(needed) + " bytes its rows need";
}

// A raw raster: the image offset and the pixel, line and band steps give
// the last byte of the last pixel.
std::string rawLayoutShortfall(GDALDatasetH ds) {
    GDALDataset::RawBinaryLayout layout;
    // Formats that GDAL does not describe as a raw layout stop here with nothing missing, so this
    // check judges only files whose pixels lie at fixed steps.
    if (!GDALDataset::FromHandle(ds)->GetRawBinaryLayout(layout) || layout.osRawFilename.empty()) return {};
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), bands = GDALGetRasterCount(ds);
    if (width <= 0 || height <= 0 || bands <= 0) return {};
    // Starts with the size of one pixel and adds the steps to the last one. For 100 x 50 one-byte
    // pixels in 3 bands, with steps 1, 100 and 5000 and no offset, that is 1 + 99 + 4900 + 10000 =
    // 15000 bytes.
    unsigned long long needed = layout.nImageOffset + unsigned(GDALGetDataTypeSizeBytes(layout.eDataType));
    // The counts are widened to long long before multiplying, since the product can pass the range
    // of int in a large raster. A negative step adds nothing: it runs back from the image offset,
    // so the starting pixel is already the furthest one in that direction.
    for (const auto& [count, step] : {std::pair<long long, long long>{width, layout.nPixelOffset},
                                      {height, layout.nLineOffset},
                                      {bands, layout.nBandOffset}})
        if (step > 0) needed += static_cast<unsigned long long>((count - 1) * step);
    unsigned long long size = 0;
    if (std::string why = fileSizeOf(layout.osRawFilename, size); !why.empty()) return why;
    // Only too few bytes count as a fault; extra bytes behind the last pixel are accepted.
    return size < needed ? missingBytes(fileNameOf(layout.osRawFilename), size, needed) : std::string();
}

// The first byte is the highest: 0x02 0x00 gives 512. At most 4 bytes fit into the result.
unsigned readBigEndian(const unsigned char* p, int bytes) {
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// An SGI image: 512 header bytes, then its rows as they are (verbatim) or
// run-length coded (RLE), where a table of each row's offset and length
// follows the header. GDAL lays down a table whose rows all point at one
// blank row before it writes the first one, and writes the real table when
// the image is complete: a cut file still holds the blank table, with the
// rows it did write lying beyond the last row the table knows.
std::string sgiShortfall(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("it cannot be read: ") + std::strerror(errno);
    unsigned long long size = 0;
    std::string why = fileSizeOf(path, size);
    unsigned char head[512];
    // From here on each step runs only while why is empty, so every outcome reaches the single
    // fclose at the end.
    if (why.empty() && std::fread(head, 1, sizeof head, f) != sizeof head) why = "its header is cut";
    if (why.empty()) {
        const unsigned storage = head[2], perChannel = head[3];
        // A channel count of 0 is read as 1; otherwise the row count would be 0 and nothing would
        // be checked.
        const unsigned long long xsize = readBigEndian(head + 6, 2), ysize = readBigEndian(head + 8, 2),
                                 zsize = std::max(1u, readBigEndian(head + 10, 2));
        // A row here is one line of one channel: 50 lines in 3 channels make 150 rows.
        const unsigned long long rows = ysize * zsize;
        if (storage == 0) {
            // With 100 pixels a row, 150 rows and one byte a value this needs 512 + 15000 = 15512
            // bytes.
            const unsigned long long needed = 512 + xsize * rows * std::max(1u, perChannel);
            if (size < needed) why = missingBytes(fileNameOf(path), size, needed);
        } else {
            // Eight bytes a row: first the 4-byte offsets of all rows, then their 4-byte lengths.
            // The read continues right behind the header, where the file position already stands.
            std::vector<unsigned char> table(size_t(rows) * 8);
            if (std::fread(table.data(), 1, table.size(), f) != table.size()) {
                why = missingBytes(fileNameOf(path), size, 512 + table.size());
            } else {
                unsigned long long end = 0;
                std::set<unsigned> starts;
                for (unsigned long long r = 0; r < rows && why.empty(); ++r) {
                    // The offset of row r lies at r * 4 and its length at (rows + r) * 4. With 150
                    // rows, row 2 uses bytes 8 and 608 of the table.
                    const unsigned start = readBigEndian(&table[size_t(r) * 4], 4);
                    const unsigned long long rowEnd =
                        static_cast<unsigned long long>(start) + readBigEndian(&table[size_t(rows + r) * 4], 4);
                    starts.insert(start);
                    end = std::max(end, rowEnd);
                }
                // A row ending beyond the file means that data is missing. Data beyond the last
                // known row, or several rows sharing one start, means the table is still the blank
                // one. A one-row image has a single start by nature, hence the test for rows > 1.
                if (end > size) why = missingBytes(fileNameOf(path), size, end);
                else if (end < size || (rows > 1 && starts.size() == 1))
                    why = "the table of rows of " + fileNameOf(path) +
                          " was never written: the rows it holds were cut before the image was complete";
            }
        }
    }
    std::fclose(f);
    return why;
}

} // namespace

ReadBack readBack(const std::string& path, ReadAs as) {
    ReadBack back;
    GDALAllRegister();
    // Must be in place before the file is opened. From here on an empty list of lines means no
    // fault so far, and the loops below stop as soon as it fills.
    GdalErrorLines errors;
    // A format no driver knows opens nothing and says nothing; a driver
    // that knows the file says why it cannot open it.
    const unsigned kinds = as == ReadAs::Vector ? GDAL_OF_VECTOR : GDAL_OF_RASTER | GDAL_OF_VECTOR;
    // GDAL_OF_VERBOSE_ERROR is left out on purpose: with it, an unrecognised format would report
    // an error and be judged Damaged instead of Unknown.
    GDALDatasetH ds = GDALOpenEx(path.c_str(), kinds | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds) {
        // Every pixel of every band, every feature of every layer. The
        // bands are read together, a strip of rows at a time, so that a
        // format storing a pixel's bands side by side (JPEG, PNG, most
        // GeoTIFFs) is decoded once, not once a band.
        const int bands = GDALGetRasterCount(ds);
        if (bands > 0) {
            const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds);
            GDALRasterBandH first = GDALGetRasterBand(ds, 1);
            // All bands are read in the type of the first one. The values are thrown away, so a
            // conversion does no harm; only whether the read works matters.
            const GDALDataType type = GDALGetRasterDataType(first);
            const size_t rowBytes = size_t(width) * size_t(bands) * size_t(GDALGetDataTypeSizeBytes(type));
            int blockW = 0, blockH = 0;
            GDALGetBlockSize(first, &blockW, &blockH);
            blockH = std::max(blockH, 1);
            // Whole blocks of rows, within about 16 MiB.
            const size_t fit = std::max<size_t>(rowBytes ? (size_t(16) << 20) / rowBytes : 1, 1);
            const int rows = int(std::min<size_t>(size_t(height), fit >= size_t(blockH) ? fit / blockH * blockH : fit));
            std::vector<unsigned char> strip(rowBytes * size_t(std::max(rows, 1)));
            for (int y = 0; y < height && errors.lines().empty(); y += rows) {
                // The last strip may be shorter: with 1300 rows in steps of 512 it has 276.
                const int h = std::min(rows, height - y);
                // The zero spacings ask for GDAL's default packing, which is what strip is sized
                // for. A read that fails without a GDAL message gets a line of its own, or the
                // failure would go unnoticed.
                if (GDALDatasetRasterIO(ds, GF_Read, 0, y, width, h, strip.data(), width, h, type, bands, nullptr, 0,
                                        0, 0) != CE_None &&
                    errors.lines().empty())
                    errors.add("rows " + std::to_string(y) + " to " + std::to_string(y + h - 1) +
                                           " cannot be read.");
            }
        }
        // A file of a raster format that holds neither a band nor a layer
        // (an HDF4 file cut before its first band) holds nothing.
        if (bands == 0 && GDALDatasetGetLayerCount(ds) == 0)
            errors.add("it holds no raster band and no layer");
        // OGR_L_GetNextFeature returns null both at the end of a layer and on an error; the
        // collected lines tell the two apart.
        for (int l = 0; l < GDALDatasetGetLayerCount(ds) && errors.lines().empty(); ++l) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, l);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) OGR_F_Destroy(f);
        }
        // Formats whose cut rows read as zeros without an error: the file
        // must hold every byte its layout needs.
        if (bands > 0 && errors.lines().empty()) {
            GDALDriverH driver = GDALGetDatasetDriver(ds);
            const std::string shortfall = driver && iequals(GDALGetDriverShortName(driver), "SGI")
                                              ? sgiShortfall(path)
                                              : rawLayoutShortfall(ds);
            if (!shortfall.empty()) errors.add(shortfall);
        }
        // Closed before the lines are copied, so errors GDAL raises while closing count as well.
        GDALClose(ds);
    }
    back.errors = errors.lines();
    // Errors decide first, even when nothing opened: a driver that knew the file and complained
    // makes it Damaged, while silence with no dataset leaves it Unknown.
    if (!back.errors.empty()) back.state = ReadBack::State::Damaged;
    else back.state = ds ? ReadBack::State::Whole : ReadBack::State::Unknown;
    return back;
}

long long featureCount(const std::string& path, const double* window) {
    GDALAllRegister();
    // GDAL's messages are dropped, because here a file that does not open is told by the -1 alone.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    long long n = -1;
    if (ds) {
        // From here 0 means an opened file without features, which callers can tell from the -1 of
        // one that did not open.
        n = 0;
        for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, i);
            // The filter must be set before counting. Layers are summed, so 10 and 5 matching
            // features give 15.
            if (window) OGR_L_SetSpatialFilterRect(layer, window[0], window[1], window[2], window[3]);
            n += OGR_L_GetFeatureCount(layer, TRUE);
        }
        GDALClose(ds);
    }
    CPLPopErrorHandler();
    return n;
}

JobResult expectFeatures(const std::string& file, long long expected, const std::string& shownAs,
                         const std::vector<std::string>& toolErrors) {
    const long long held = featureCount(file);
    // Any difference is a fault, too many features as well as too few. A text such as "it holds 80
    // of the 100 features" then goes to damagedResult as if reading back had reported it.
    if (held < 0 || held == expected) return JobResult::success();
    return damagedResult(shownAs, toolErrors,
                         {"it holds " + std::to_string(held) + " of the " + std::to_string(expected) + " features"});
}

std::string toolFileArg(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::vector<std::string> companionFiles(const std::string& dir, const std::string& base) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // This test follows links, so a link to a regular file is a companion, while folders and
        // links that lead nowhere are not.
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
            continue;
        // Only one extension: "roads.shp" is a companion of "roads", "roads.shp.xml" is not.
        if (name.find('.', base.size() + 1) != std::string::npos) continue;
        out.push_back(joinPath(dir, name));
    }
    std::sort(out.begin(), out.end());
    return out;
}

JobResult deliverFiles(const std::vector<std::string>& files, const std::string& destDir,
                       const ReplaceCheck& mayReplace, const std::vector<std::string>& stale,
                       const std::vector<std::string>& unrecorded) {
    // First what stands at the names: nothing changes before every entry may go in.
    for (const auto& f : files) {
        // All names are tested before anything else, so one that is too long cannot stop the
        // delivery halfway.
        const std::string tooLong = nameTooLong(joinPath(destDir, fileNameOf(f)));
        if (!tooLong.empty()) return JobResult::failure(tooLong);
    }
    Replacement change;
    for (const auto& f : files) {
        const std::string target = joinPath(destDir, fileNameOf(f));
        struct stat st {};
        // lstat also finds a link whose target is gone, which a plain existence test would miss
        // although the move would replace it.
        if (::lstat(target.c_str(), &st) != 0) continue;
        // A folder carrying the mark is not added to change, so an earlier result folder is
        // replaced without a question.
        if (!S_ISDIR(st.st_mode)) {
            change.writtenOver.push_back(target);
        } else if (!FileExists(joinPath(target, kResultFolderMark))) {
            return JobResult::failure("The folder " + target +
                                      " already exists and was not made by this program. Please move or rename it "
                                      "and try again.");
        }
    }
    for (const auto& f : stale) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) change.removed.push_back(f);
    }
    // An unrecorded file is passed on only if this delivery would really change it.
    for (const auto& f : change.files())
        if (std::find(unrecorded.begin(), unrecorded.end(), f) != unrecorded.end()) change.unrecorded.push_back(f);
    // With nothing to change no question is asked. A missing mayReplace counts as a no, and the
    // return comes before the guard exists, so nothing has been moved yet.
    if (!change.empty() && (!mayReplace || !mayReplace(change))) return JobResult::skip(overwriteKept(change.files()));

    // The set goes in whole or not at all: what stood at its names (a file,
    // or an earlier result folder) and the stale files are kept aside until
    // the last entry is in; a move that fails puts them back.
    OutputGuard guard;
    std::string why;
    for (const auto& f : files) {
        // The mark is written while the folder is still in the work area, so a result folder does
        // not stand in destDir without it, where the next delivery would refuse to replace it.
        const std::string target = joinPath(destDir, fileNameOf(f));
        // A folder result is marked as this program's.
        if (DirExists(f) && !writeFileAtomic(joinPath(f, kResultFolderMark), "result folder of this program\n"))
            return fileAccessFailure("Cannot mark the folder " + f + ".");
        if (!guard.moveIn(f, target, &why)) return fileAccessFailure(why);
    }
    for (const auto& f : stale)
        if (!guard.setAside(f, &why)) return fileAccessFailure(why);
    // Every step that can fail must stay above this line: returning without the commit is what
    // brings the old files back.
    guard.commit();
    return JobResult::success();
}

// Goes on after a failure, so one stubborn file does not keep the others. Folders are not removed
// by unlink and make the result false.
bool removeFiles(const std::vector<std::string>& files) {
    bool ok = true;
    for (const auto& f : files)
        if (::unlink(f.c_str()) != 0 && errno != ENOENT) ok = false;
    return ok;
}

BatchSummary runJobs(size_t n, const std::function<JobResult(size_t)>& job,
                     const std::function<void(size_t, size_t)>& onStart,
                     const std::function<void(size_t, const JobResult&)>& onDone) {
    BatchSummary s;
    s.total = n;
    for (size_t i = 0; i < n; ++i) {
        if (onStart) onStart(i, n);
        JobResult r;
        // The job alone is covered: an exception thrown by onStart or onDone ends the loop.
        try {
            r = job(i);
        } catch (const std::exception& e) {
            r = JobResult::failure(std::string("Error : ") + e.what());
        }
        // What the job found left by a run stopped before it ended.
        r.recovered = takeRecoveryNotes();
        s.add(i, r);
        if (onDone) onDone(i, r);
    }
    return s;
}

void BatchSummary::add(size_t i, const JobResult& r) {
    // An index beyond the known total raises it: adding index 4 to an empty summary makes the
    // total 5.
    total = std::max(total, i + 1);
    // Skipped must be tested first: JobResult::skip builds on failure, so ok is false there too
    // and the job would count as failed.
    if (r.skipped) skipped.push_back(i);
    else if (!r.ok) failed.push_back(i);
    else if (!r.toolErrors.empty()) warned.push_back(i);
}

BatchClosing batchClosing(const BatchSummary& s) {
    // One failed or warned job outweighs any number of skipped ones.
    if (s.anyFailed() || !s.warned.empty()) return BatchClosing::WithErrors;
    // An empty queue closes as finished, because 0 skipped of 0 would otherwise read as nothing
    // translated. Two skipped jobs out of three also close as finished if the third went well.
    if (s.total > 0 && s.skipped.size() == s.total) return BatchClosing::NothingTranslated;
    return BatchClosing::Finished;
}

std::string batchClosingText(const BatchSummary& s) {
    switch (batchClosing(s)) {
    case BatchClosing::WithErrors: return kBatchWithErrors;
    case BatchClosing::NothingTranslated: return nothingTranslatedText(s.skipped.size());
    case BatchClosing::Finished: break;
    }
    return kBatchFinished;
}

std::string progressText(size_t index, size_t n) {
    return "Translating file " + std::to_string(index + 1) + " from " + std::to_string(n);
}

} // namespace orv::wb
