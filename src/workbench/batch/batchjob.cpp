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

JobResult deliverFiles(const std::vector<std::string>& files, const std::string& destDir) {
    for (const auto& f : files) {
        std::string target = joinPath(destDir, fileNameOf(f));
        if (::rename(f.c_str(), target.c_str()) != 0)
            return JobResult::failure("Cannot move " + f + " to " + target + ": " + std::strerror(errno));
    }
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
        if (!r.ok) s.failed.push_back(i);
        else if (!r.toolErrors.empty()) s.warned.push_back(i);
        if (onDone) onDone(i, r);
    }
    return s;
}

std::string progressText(size_t index, size_t n) {
    return "Translating file " + std::to_string(index + 1) + " from " + std::to_string(n);
}

} // namespace orv::wb
