/*
 * Builds the scratch folders and rasters that tests work on, and gives them a second opinion by
 * running GDAL's command-line tools. Rasters are written through GDAL's C API, while gdalinfoFacts
 * goes through runProgram and gdalTransformPoints drives a process itself, because it must feed
 * standard input. TempDir and makeGeoTiff throw when they cannot do their work; the readers and
 * tool runners answer with an empty, false or -1 result that the test must check. FileSizeLimit
 * changes the state of the whole process until it dies, so its scope should hold little else.
 */
#include "testutil.h"

#include <csignal>
#include <sys/resource.h>

#include <gdal.h>
#include <ogr_srs_api.h>
#include <cpl_conv.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace orvtest {

// create_directory gives false for a name that already exists, so a taken name leads to another
// random one and a folder is never shared. Other failures, such as a missing temp folder, also use
// up the 100 tries and end in the throw.
TempDir::TempDir(const std::string& tag) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / (tag + "-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

// The error_code form keeps a failed removal from throwing out of a destructor.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void makeGeoTiff(const std::string& path, int width, int height, int bands,
                 double west, double north, double pixelX, double pixelY, int epsg) {
    const double gt[6] = {west, pixelX, 0.0, north, 0.0, -pixelY};
    makeGeoTiff(path, width, height, bands, gt, epsg);
}

void makeGeoTiff(const std::string& path, int width, int height, int bands, const double geotransform[6], int epsg) {
    GDALAllRegister();
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    GDALDatasetH ds = GDALCreate(drv, path.c_str(), width, height, bands, GDT_Byte, nullptr);
    if (!ds) throw std::runtime_error("cannot create " + path);
    double gt[6];
    std::copy(geotransform, geotransform + 6, gt);
    GDALSetGeoTransform(ds, gt);
    if (epsg > 0) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, epsg);
        // OSRExportToWkt allocates this text, and the caller must release it with CPLFree.
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        GDALSetProjection(ds, wkt);
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
    }
    // The pattern is a byte per pixel: x=40, y=30, band 1 gives 280+390+61+1*1=732, and 732 & 255
    // is 220. Without the product of the two integer divisions it would repeat every 256 pixels
    // both ways, and windows 256 pixels apart would be equal, so a tile cut from the wrong place
    // could pass.
    std::vector<unsigned char> row(static_cast<size_t>(width));
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<size_t>(x)] = static_cast<unsigned char>((x * 7 + y * 13 + b * 61 + (x / 37) * (y / 29)) & 0xFF);
            if (GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Byte, 0, 0) != CE_None)
                throw std::runtime_error("cannot write " + path);
        }
    }
    // Closing flushes what GDAL still holds; other processes can rely on the file only after this.
    GDALClose(ds);
}

void writeVrtWithGeoTransform(const std::string& path, const std::string& source, int size,
                              const std::string& geotransform) {
    const std::string n = std::to_string(size);
    writeFile(path, "<VRTDataset rasterXSize=\"" + n + "\" rasterYSize=\"" + n + "\"><GeoTransform>" + geotransform +
                        "</GeoTransform><VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>"
                        "<SourceFilename relativeToVRT=\"1\">" + source +
                        "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>");
}

std::string numText(double v) {
    char b[40];
    // to_chars writes no terminating zero, so the text is taken up to r.ptr. The longest double
    // needs 24 characters, well within the buffer.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

double toNumber(const std::string& text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. Text
    // after the number is ignored: " +12.5 m" gives 12.5.
    size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return NAN;
    if (text[i] == '+') ++i;
    double v = NAN;
    if (std::from_chars(text.data() + i, text.data() + text.size(), v).ec != std::errc()) return NAN;
    return v;
}

bool tellsNoSuchFile(const std::string& text) {
    return text.find(std::strerror(ENOENT)) != std::string::npos ||
           text.find("No such file or directory") != std::string::npos;
}

// A file that cannot be opened reads as an empty string, just like an empty file; use fileExists
// where the difference matters.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Gives -1 for an empty argv, a program that does not start and one that crashes. There is no time
// limit, so a program that hangs holds up the test. Without out, the program's error output shows
// in the test's own.
int runProgram(const std::vector<std::string>& argv, std::string* out) {
    if (argv.empty()) return -1;
    QProcess p;
    QStringList args;
    for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    p.start(QString::fromStdString(argv[0]), args);
    if (!p.waitForStarted(-1)) return -1;
    p.waitForFinished(-1);
    if (out) *out = p.readAllStandardOutput().toStdString();
    if (p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

GdalinfoFacts gdalinfoFacts(const std::string& path) {
    GdalinfoFacts f;
    std::string out;
    if (runProgram({"gdalinfo", "-json", "-checksum", path}, &out) != 0) return f;
    const QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    const QJsonObject corners = info.value(QStringLiteral("cornerCoordinates")).toObject();
    const QJsonArray gt = info.value(QStringLiteral("geoTransform")).toArray();
    if (corners.isEmpty() || gt.size() != 6) return f;
    // Infinite start values let the first corner set all four sides. Taking the extremes of all
    // four corners keeps the box right for rotated, mirrored and south-up rasters, whose "upper
    // left" need not be the north-west corner.
    f.west = f.south = HUGE_VAL;
    f.east = f.north = -HUGE_VAL;
    for (const char* corner : {"upperLeft", "upperRight", "lowerLeft", "lowerRight"}) {
        const QJsonArray xy = corners.value(QLatin1String(corner)).toArray();
        f.west = std::min(f.west, xy.at(0).toDouble()), f.east = std::max(f.east, xy.at(0).toDouble());
        f.south = std::min(f.south, xy.at(1).toDouble()), f.north = std::max(f.north, xy.at(1).toDouble());
    }
    f.northUp = gt.at(1).toDouble() > 0 && gt.at(5).toDouble() < 0 && gt.at(2).toDouble() == 0 &&
                gt.at(4).toDouble() == 0;
    for (const QJsonValue band : info.value(QStringLiteral("bands")).toArray())
        f.checksums.push_back(band.toObject().value(QStringLiteral("checksum")).toInt());
    f.ok = true;
    return f;
}

std::string sharedFixturePath(const std::string& relative) {
    const char* root = std::getenv("ORV_SHARED_FIXTURES");
    return (root && *root ? std::string(root) : std::string(ORV_SOURCE_DIR) + "/../shared/fixtures") + "/" + relative;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// With a 10-byte top and length 300, the first round adds a slash and 200 letters (211 bytes), the
// second a slash and 88 (300). The result is one byte short when only a slash would still fit, and
// a top that is already long enough comes back unchanged.
std::string deepFolder(const std::string& top, size_t length) {
    std::string dir = top;
    while (dir.size() + 1 < length) dir += "/" + std::string(std::min<size_t>(200, length - dir.size() - 1), 'd');
    return dir;
}

// Empty folders leave no entry, so trees that differ only in those compare equal.
std::map<std::string, std::string> folderContents(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = readFile(it->path().string());
    return files;
}

std::vector<XY> gdalTransformPoints(const std::string& srcSrs, const std::string& dstSrs, const std::vector<XY>& pts) {
    QProcess p;
    p.start("gdaltransform", {"-s_srs", QString::fromStdString(srcSrs), "-t_srs", QString::fromStdString(dstSrs)});
    if (!p.waitForStarted(-1)) return {};
    std::ostringstream text;
    text.precision(17);
    for (const XY& xy : pts) text << xy.first << " " << xy.second << "\n";
    p.write(QByteArray::fromStdString(text.str()));
    // The tool reads points until its input ends; without this the wait below would never return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    std::istringstream in(p.readAllStandardOutput().toStdString());
    std::vector<XY> out;
    double x, y, z;
    while (in >> x >> y >> z) out.emplace_back(x, y);
    return out.size() == pts.size() ? out : std::vector<XY>{};
}

// Only the soft limit is lowered, so the destructor may raise it again without privileges. SIGXFSZ
// would by default kill the process at the limit, so it is ignored before the limit drops; the
// write then fails with an error instead. Started processes inherit both settings.
FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    struct rlimit now {};
    ::getrlimit(RLIMIT_FSIZE, &now);
    old_ = now.rlim_cur;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    now.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &now);
}

// Undoes the constructor in reverse: the limit goes up before the signal gets its old handler
// back.
FileSizeLimit::~FileSizeLimit() {
    struct rlimit now {};
    ::getrlimit(RLIMIT_FSIZE, &now);
    now.rlim_cur = static_cast<rlim_t>(old_);
    ::setrlimit(RLIMIT_FSIZE, &now);
    std::signal(SIGXFSZ, handler_);
}

} // namespace orvtest
