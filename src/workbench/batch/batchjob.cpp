#include "batchjob.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::wb {

namespace fs = std::filesystem;

std::string jobFailureText(const std::string& input, int blanks) {
    return "Error in Translating file" + std::string(size_t(std::max(blanks, 0)), ' ') + input +
           " No Output file is Translated!";
}

std::string jobFailureMessage(const std::string& input, const JobResult& r, int blanks) {
    const std::string why = trim(r.error);
    return jobFailureText(input, blanks) + (why.empty() ? std::string() : "\n" + why);
}

std::string jobToolErrorsText(const std::string& input) {
    return "The file " + input + " was translated, but the tool reported errors: the output may be incomplete.";
}

std::string jobToolErrorsMessage(const std::string& input, const JobResult& r) {
    std::string m = jobToolErrorsText(input);
    for (const auto& line : r.toolErrors) m += "\n" + line;
    return m;
}

std::string fileAccessText(const std::string& reason) { return std::string(kFileAccessError) + "\n" + trim(reason); }

JobResult fileAccessFailure(const std::string& reason) { return JobResult::failure(fileAccessText(reason)); }

std::string workFolderError(const std::string& outDir) {
    return "Cannot make a work folder in " + outDir + ": " + std::strerror(errno);
}

std::string jobSkippedText(const std::string& input, const std::string& reason) {
    return "Skipped " + input + ": " + trim(reason);
}

namespace {

// What tells a file as it is now from the same name made or changed later.
std::string stampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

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

void OutputConsent::agree(const std::vector<std::string>& files) {
    for (const auto& f : files)
        if (const std::string st = stampOf(f); !st.empty()) stamps_[f] = st;
}

std::vector<std::string> OutputConsent::uncovered(const std::vector<std::string>& files) const {
    std::vector<std::string> out;
    for (const auto& f : files) {
        const auto it = stamps_.find(f);
        if (it == stamps_.end() || it->second != stampOf(f)) out.push_back(f);
    }
    return out;
}

std::string overwriteQuestion(const std::vector<std::string>& files, const std::string& noun) {
    if (files.size() == 1)
        return "The output " + noun + " [ " + files.front() + " ] already exists. Do you want to overwrite it?";
    return "These " + std::to_string(files.size()) + " output files already exist:" + listed(files) +
           "\nDo you want to overwrite them?";
}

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
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.')
            continue;
        if (fs::is_directory(it->symlink_status(ec))) continue; // a folder is no file to write over
        if (exts.count(toLower(name.substr(stem.size() + 1)))) out.push_back(joinPath(dir, name));
    }
    std::sort(out.begin(), out.end());
    return out;
}

const char* const kResultFolderMark = ".orv-result-folder";

std::string outputDirOf(const std::string& inputPath) { return joinPath(GetDir(inputPath), "Output"); }

std::string outputFileOf(const std::string& inputPath, const std::string& ext) {
    return joinPath(outputDirOf(inputPath), baseNameOf(inputPath) + "." + ext);
}

std::string ensureOutputDir(const std::string& inputPath, std::string* error) {
    return ensureDir(outputDirOf(inputPath), error);
}

std::string ensureDir(const std::string& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !DirExists(dir)) {
        if (error) *error = "Cannot make the folder " + dir + ": " + ec.message();
        return "";
    }
    return dir;
}

JobResult runTools(const std::string& workDir, const std::vector<ToolCommand>& commands,
                   const std::vector<std::string>& expectedFiles, Preamble preamble) {
    RunResult r = WriteRunBat(workDir, commands, preamble);
    if (!r.ok) return JobResult::failure(r.message.empty() ? "The tool failed." : r.message);
    for (const auto& f : expectedFiles) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0) return JobResult::failure("The tool produced no output: " + f);
        if (S_ISREG(st.st_mode) && st.st_size == 0) return JobResult::failure("The tool produced an empty file: " + f);
    }
    JobResult done = JobResult::success();
    done.toolErrors = toolErrorLines(r.log);
    return done;
}

std::string toolFileArg(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::vector<std::string> companionFiles(const std::string& dir, const std::string& base) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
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
                       const ReplaceCheck& mayReplace, const std::vector<std::string>& stale) {
    // First what stands at the names: nothing changes before every entry may go in.
    std::vector<std::string> writtenOver, ourFolders;
    for (const auto& f : files) {
        const std::string target = joinPath(destDir, fileNameOf(f));
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            writtenOver.push_back(target);
        } else if (FileExists(joinPath(target, kResultFolderMark))) {
            ourFolders.push_back(target);
        } else {
            return JobResult::failure("The folder " + target +
                                      " already exists and was not made by this program. Please move or rename it "
                                      "and try again.");
        }
    }
    for (const auto& f : stale) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) writtenOver.push_back(f);
    }
    if (!writtenOver.empty() && (!mayReplace || !mayReplace(writtenOver)))
        return JobResult::skip(overwriteKept(writtenOver));

    for (const auto& folder : ourFolders) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec) return fileAccessFailure("Cannot replace the folder " + folder + ": " + ec.message());
    }
    for (const auto& f : files) {
        const std::string target = joinPath(destDir, fileNameOf(f));
        if (DirExists(f)) {
            // A folder result: marked as this program's, and a file of its name gives way.
            if (!writeFileAtomic(joinPath(f, kResultFolderMark), "result folder of this program\n"))
                return fileAccessFailure("Cannot mark the folder " + f + ".");
            if (::unlink(target.c_str()) != 0 && errno != ENOENT)
                return fileAccessFailure("Cannot replace " + target + ": " + std::strerror(errno));
        }
        if (::rename(f.c_str(), target.c_str()) != 0)
            return fileAccessFailure("Cannot move " + f + " to " + target + ": " + std::strerror(errno));
    }
    if (!removeFiles(stale))
        return fileAccessFailure("An earlier side file of this result in " + destDir + " could not be removed.");
    return JobResult::success();
}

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
        try {
            r = job(i);
        } catch (const std::exception& e) {
            r = JobResult::failure(std::string("Error : ") + e.what());
        }
        if (!r.ok && !r.skipped) s.failed.push_back(i);
        else if (r.ok && !r.toolErrors.empty()) s.warned.push_back(i);
        if (onDone) onDone(i, r);
    }
    return s;
}

std::string progressText(size_t index, size_t n) {
    return "Translating file " + std::to_string(index + 1) + " from " + std::to_string(n);
}

} // namespace orv::wb
