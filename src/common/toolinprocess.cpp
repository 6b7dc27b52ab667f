#include "toolinprocess.h"
#include "paths.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace orv {

namespace {

using Tool = InProcessCall::Tool;

void registerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // Some drivers (JPEG) build their option lists on first request,
        // without a lock: two tool calls meeting there at once corrupt the
        // heap. Ask every driver once, before any call runs side by side.
        for (int i = 0; i < GDALGetDriverCount(); ++i) {
            GDALDriverH d = GDALGetDriver(i);
            GDALGetMetadata(d, nullptr);
            GDALGetMetadataItem(d, GDAL_DMD_CREATIONOPTIONLIST, nullptr);
            GDALGetMetadataItem(d, GDAL_DMD_OPENOPTIONLIST, nullptr);
            GDALGetMetadataItem(d, GDAL_DS_LAYER_CREATIONOPTIONLIST, nullptr);
        }
    });
}

std::atomic<long long> cacheBytes{0};

// Options only a tool's own main() handles (or that make it open its
// output for update): such commands run as a process.
bool binaryOnlyOption(Tool t, const std::string& a) {
    if (a.rfind("--", 0) == 0) return true;
    if (a == "-oo" || a == "-if") return true;
    switch (t) {
    case Tool::Translate: return a == "-sds";
    case Tool::Warp: return a == "-doo" || a == "-overwrite";
    case Tool::VectorTranslate:
        return a == "-doo" || a == "-update" || a == "-append" || a == "-overwrite" || a == "-upsert";
    }
    return false;
}

// Errors raised on this thread while a handler is pushed go to it.
struct Capture {
    std::string* log = nullptr;
    int failures = 0;
};

void CPL_STDCALL captureHandler(CPLErr cls, CPLErrorNum num, const char* msg) {
    auto* c = static_cast<Capture*>(CPLGetErrorHandlerUserData());
    if (!c) return;
    if (cls == CE_Debug || cls == CE_None) return;
    const bool failure = cls == CE_Failure || cls == CE_Fatal;
    if (failure) ++c->failures;
    if (c->log) {
        char head[48];
        std::snprintf(head, sizeof head, failure ? "ERROR %d: " : "Warning %d: ", static_cast<int>(num));
        *c->log += head;
        *c->log += msg ? msg : "";
        *c->log += "\n";
    }
}

// Pushes the capture handler for the lifetime of the guard (this thread only).
class CaptureScope {
public:
    explicit CaptureScope(Capture& c) { CPLPushErrorHandlerEx(captureHandler, &c); }
    ~CaptureScope() { CPLPopErrorHandler(); }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
};

std::vector<char*> cArgv(const std::vector<std::string>& args) {
    std::vector<char*> v;
    for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// Whether the library's parser accepts the argument list; errors go to c.
bool parses(Tool t, const std::vector<std::string>& args) {
    std::vector<char*> v = cArgv(args);
    switch (t) {
    case Tool::Translate: {
        GDALTranslateOptions* o = GDALTranslateOptionsNew(v.data(), nullptr);
        GDALTranslateOptionsFree(o);
        return o != nullptr;
    }
    case Tool::Warp: {
        GDALWarpAppOptions* o = GDALWarpAppOptionsNew(v.data(), nullptr);
        GDALWarpAppOptionsFree(o);
        return o != nullptr;
    }
    case Tool::VectorTranslate: {
        GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(v.data(), nullptr);
        GDALVectorTranslateOptionsFree(o);
        return o != nullptr;
    }
    }
    return false;
}

// Whether args[j] (not starting with "-") is a file name rather than the
// value of an option: put in its place, a name no option takes is met by the
// parser as an option of its own only when nothing consumed it as a value.
bool isPositional(Tool t, std::vector<std::string> args, size_t j) {
    static const char* const probe = "-orv-not-an-option";
    args[j] = probe;
    Capture c;
    std::string log;
    c.log = &log;
    {
        CaptureScope scope(c);
        if (parses(t, args)) return false;
    }
    return log.find(std::string("'") + probe + "'") != std::string::npos;
}

bool isAbsolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

} // namespace

void prepareInProcessRuns(long long bytes) {
    registerOnce();
    long long expected = 0;
    if (bytes > 0 && cacheBytes.compare_exchange_strong(expected, bytes)) GDALSetCacheMax64(bytes);
}


bool planInProcess(const ToolCommand& c, const std::string& workDir, InProcessCall& call) {
    if (!c.outputFile.empty()) return false;
    // Only the tools found on the search path: a program named by its path
    // is run as that program.
    const std::string& prog = c.program;
    if (prog == "gdal_translate") call.tool = Tool::Translate;
    else if (prog == "gdalwarp") call.tool = Tool::Warp;
    else if (prog == "ogr2ogr") call.tool = Tool::VectorTranslate;
    else return false;
    registerOnce();
    call.options.clear();
    call.files.clear();
    for (const auto& a : c.args)
        if (binaryOnlyOption(call.tool, a)) return false;
    std::vector<size_t> filesAt;
    for (size_t j = 0; j < c.args.size(); ++j) {
        const std::string& a = c.args[j];
        if (a.empty() || a[0] == '-') continue;
        if (isPositional(call.tool, c.args, j)) filesAt.push_back(j);
    }
    size_t next = 0;
    for (size_t j = 0; j < c.args.size(); ++j) {
        const std::string& a = c.args[j];
        if (next < filesAt.size() && filesAt[next] == j) {
            ++next;
            if (isAbsolute(a)) {
                call.files.push_back(a);
            } else {
                // Connection strings and subdataset names keep their own
                // meaning only in the tool's own folder.
                if (a.find(':') != std::string::npos) return false;
                call.files.push_back(joinPath(workDir, a));
            }
            continue;
        }
        // An option value naming a file of the work folder would be looked
        // for in the program's folder instead.
        if (!a.empty() && a[0] != '-' && !isAbsolute(a)) {
            const std::string name = a[0] == '@' ? a.substr(1) : a;
            if (!name.empty() && FileExists(joinPath(workDir, name))) return false;
        }
        call.options.push_back(a);
    }
    switch (call.tool) {
    case Tool::Translate:
    case Tool::VectorTranslate:
        if (call.files.size() != 2) return false;
        break;
    case Tool::Warp:
        if (call.files.size() < 2) return false;
        break;
    }
    Capture quiet;
    CaptureScope scope(quiet);
    return parses(call.tool, call.options);
}

int runInProcess(const InProcessCall& call, std::string& log, bool& fallback) {
    fallback = false;
    registerOnce();
    Capture cap;
    cap.log = &log;
    CaptureScope scope(cap);
    std::vector<char*> argv = cArgv(call.options);
    std::vector<GDALDatasetH> sources;
    auto closeAll = [&] {
        for (GDALDatasetH h : sources)
            if (h) GDALClose(h);
        sources.clear();
    };
    const unsigned rasterOpen = GDAL_OF_RASTER | GDAL_OF_VERBOSE_ERROR;
    int usage = 0;
    GDALDatasetH out = nullptr;
    switch (call.tool) {
    case Tool::Translate: {
        const std::string& src = call.files[0];
        const std::string& dst = call.files[1];
        GDALDatasetH h = GDALOpenEx(src.c_str(), rasterOpen, nullptr, nullptr, nullptr);
        if (!h) return 1;
        sources.push_back(h);
        if (src == dst) {
            CPLError(CE_Failure, CPLE_AppDefined, "Source and destination datasets must be different.");
            closeAll();
            return 1;
        }
        GDALTranslateOptions* o = GDALTranslateOptionsNew(argv.data(), nullptr);
        if (!o) {
            closeAll();
            return 1;
        }
        out = GDALTranslate(dst.c_str(), h, o, &usage);
        GDALTranslateOptionsFree(o);
        break;
    }
    case Tool::Warp: {
        const std::string& dst = call.files.back();
        VSIStatBufL st;
        if (VSIStatL(dst.c_str(), &st) == 0) {
            fallback = true;
            return 0;
        }
        for (size_t i = 0; i + 1 < call.files.size(); ++i) {
            GDALDatasetH h = GDALOpenEx(call.files[i].c_str(), rasterOpen, nullptr, nullptr, nullptr);
            if (!h) {
                closeAll();
                return 1;
            }
            sources.push_back(h);
        }
        GDALWarpAppOptions* o = GDALWarpAppOptionsNew(argv.data(), nullptr);
        if (!o) {
            closeAll();
            return 1;
        }
        out = GDALWarp(dst.c_str(), nullptr, static_cast<int>(sources.size()), sources.data(), o, &usage);
        GDALWarpAppOptionsFree(o);
        break;
    }
    case Tool::VectorTranslate: {
        const std::string& dst = call.files[0];
        const std::string& src = call.files[1];
        GDALDatasetH h = GDALOpenEx(src.c_str(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr);
        if (!h) return 1;
        sources.push_back(h);
        GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
        if (!o) {
            closeAll();
            return 1;
        }
        out = GDALVectorTranslate(dst.c_str(), nullptr, 1, sources.data(), o, &usage);
        GDALVectorTranslateOptionsFree(o);
        break;
    }
    }
    if (!out) {
        closeAll();
        return 1;
    }
    // Writers flush on close: a failure there (a full disk) is a failed run.
    const int before = cap.failures;
    GDALClose(out);
    closeAll();
    return cap.failures > before ? 1 : 0;
}

} // namespace orv
