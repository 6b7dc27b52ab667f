#include "outputmark.h"
#include "common/paths.h"
#include "common/seams.h"

#include <cpl_error.h>
#include <gdal.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace orv {

namespace {

// The name the reprojection's outputs have always carried; translated
// outputs carry the same item, so that one test serves every output.
const char* kMarkerKey = "ORV_WARPED_FROM";

struct Dataset {
    GDALDatasetH h = nullptr;
    Dataset(const std::string& path, GDALAccess access) {
        GDALAllRegister();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        h = GDALOpen(path.c_str(), access);
        CPLPopErrorHandler();
    }
    ~Dataset() {
        if (h) GDALClose(h);
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
};

} // namespace

bool carriesOutputMark(const std::string& path) {
    Dataset ds(path, GA_ReadOnly);
    return ds.h && GDALGetMetadataItem(ds.h, kMarkerKey, nullptr) != nullptr;
}

bool markOutput(const std::string& path, const std::string& source) {
    Dataset ds(path, GA_Update);
    if (!ds.h) return false;
    return GDALSetMetadataItem(ds.h, kMarkerKey, source.c_str(), nullptr) == CE_None;
}

void removeOutput(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".aux.xml").c_str());
}

std::string makeWayForOutput(const std::string& path, const std::vector<std::string>& companions) {
    auto notOurs = [](const std::string& f) {
        return "The file " + f +
               " already exists and was not made by this program. Please move or rename it and try again.";
    };
    if (!FileExists(path)) {
        for (const std::string& c : companions)
            if (FileExists(c)) return notOurs(c);
        return {};
    }
    if (!carriesOutputMark(path)) return notOurs(path);
    removeOutput(path);
    if (FileExists(path)) return "Unable to replace " + path + ".";
    return {};
}

namespace {
// The mark's line: the prefix, 64 hexadecimal digits of the digest, the end.
const std::string kKmlMarkPrefix = "<!-- ORV_OUTPUT sha256=";
const std::string kKmlMarkEnd = " -->\r\n";
} // namespace

void KmlMarker::add(const char* data, size_t size) {
    hash_.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
}

std::string KmlMarker::mark() { return kKmlMarkPrefix + hash_.result().toHex().toStdString() + kKmlMarkEnd; }

std::string withKmlMark(const std::string& text) {
    KmlMarker m;
    m.add(text);
    return text + m.mark();
}

bool carriesKmlMark(const std::string& path) {
    const size_t markSize = kKmlMarkPrefix.size() + 64 + kKmlMarkEnd.size();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < static_cast<long>(markSize)) return false;
    const long body = size - static_cast<long>(markSize);
    std::string tail(markSize, '\0');
    if (std::fseek(f.get(), body, SEEK_SET) != 0 || std::fread(tail.data(), 1, markSize, f.get()) != markSize)
        return false;
    if (tail.compare(0, kKmlMarkPrefix.size(), kKmlMarkPrefix) != 0 ||
        tail.compare(markSize - kKmlMarkEnd.size(), kKmlMarkEnd.size(), kKmlMarkEnd) != 0)
        return false;
    KmlMarker m;
    std::rewind(f.get());
    char buf[65536];
    for (long left = body; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<long>(left, static_cast<long>(sizeof buf)));
        if (std::fread(buf, 1, want, f.get()) != want) return false;
        m.add(buf, want);
        left -= static_cast<long>(want);
    }
    return m.mark() == tail;
}

bool mayWriteDocument(const std::string& path, const ReplaceQuestion& ask) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    // A folder of that name is never replaced: writing the document fails
    // and says so.
    if (S_ISDIR(st.st_mode)) return true;
    if (S_ISREG(st.st_mode) && carriesKmlMark(path)) return true;
    return ask && ask(path);
}

ReplaceQuestion askUserBeforeReplacing(QWidget* parent) {
    auto agreed = std::make_shared<std::set<std::string>>();
    return [parent, agreed](const std::string& path) {
        if (agreed->count(path)) return true;
        const QString text = QStringLiteral("The file %1 already exists and was not written by this program. Do you "
                                            "want to replace it?")
                                 .arg(QString::fromStdString(path));
        if (!askStopQuestion(parent, QStringLiteral("File already Exists"), text)) return false;
        agreed->insert(path);
        return true;
    };
}

} // namespace orv
