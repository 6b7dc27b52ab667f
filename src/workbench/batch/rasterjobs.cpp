/*
 * Fills the raster queue and edits its rows, refusing a row when its settings do not suit the
 * raster. An add opens the raster, checks tiles, crop and band count against it, asks about
 * existing results and only then appends the row and makes it current. The row keeps the raster's
 * description, so later edits of its tiles or crop are judged without opening the file again.
 * Edits act on the row that ivalo points at and report a refusal as text, where empty text means
 * no objection. Tile sizes typed in map units become pixels before they are checked or stored.
 */
#include "rasterjobs.h"
#include "batchjob.h"
#include "rasterbatch.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "intake/rasteropen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sys/stat.h>

namespace orv {

const char* const kErrorLoadingImage = "Error Loading image...";
const char* const kErrorLoadingRaster = "Error Loading raster file...";
const char* const kTileValuesInvalid = "The Tile Width/Height Values  are invalid. Please Change and try again!";
const char* const kEnterTiles = "Please enter the tiles Parameters!";
const char* const kCropNeedsSameCrs =
    "Cropping Raster Function is allowed for Translations in the same coordiante System!";
const char* const kElevationNeedsOneBand = "Elevation Data Formats can only be created using 1 band Raster File.";

// Gives null when ivalo points at no row, so callers must test the result. The pointer leads into
// the jobs vector and stays good only until a row is added or removed.
RasterJob* RasterQueue::current() {
    if (ivalo < 0 || ivalo >= static_cast<int>(jobs.size())) return nullptr;
    return &jobs[static_cast<size_t>(ivalo)];
}

// Leaves no row current afterwards, because the rows behind the erased one move up and the old
// index would point at a different job.
bool RasterQueue::remove(int row) {
    if (row < 0 || row >= static_cast<int>(jobs.size())) return false;
    jobs.erase(jobs.begin() + row);
    ivalo = -1;
    return true;
}

// ivalo may keep its old number here: with no rows left, current() finds it out of range, and the
// next successful add sets it anew.
void RasterQueue::clear() { jobs.clear(); }

std::string rasterJobOutput(const std::string& input, bool tiled, const std::string& ext) {
    return tiled ? wb::outputDirOf(input) + "/" : wb::outputFileOf(input, ext);
}

// Lists the result files already in the output folder that belong to this raster and format, with
// their world files and .aux.xml companions. Extensions are compared in lower case; a folder that
// cannot be read gives an empty list for tiles.
std::vector<std::string> rasterOutputsExisting(const std::string& input, bool tiled, const std::string& ext) {
    const std::string dir = wb::outputDirOf(input), e = toLower(ext);
    const std::set<std::string> exts = {e, "wld", getworldfile(e), e + ".aux.xml"};
    if (!tiled) return wb::existingOutputs(dir, baseNameOf(input), exts);
    // Tiles: "<base>_<column>_<row>" and one of the extensions.
    std::vector<std::string> out;
    const std::string prefix = baseNameOf(input) + "_";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The first dot after the prefix ends the grid part, so companions with a double extension
        // are found too. For base "dem", the name "dem_3_12.tif.aux.xml" splits into grid "3_12"
        // and extension "tif.aux.xml".
        const size_t dot = name.find('.', prefix.size());
        const std::string grid = name.substr(prefix.size(), dot == std::string::npos ? dot : dot - prefix.size());
        const size_t mid = grid.find('_');
        const auto digits = [](const std::string& t) {
            return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
        };
        // The tests for a missing dot or underscore come first because npos + 1 wraps to 0, and
        // the later substr calls would then take the whole text. "dem_old.tif" fails for want of a
        // second underscore, "dem_1_2_3.tif" because "2_3" is not all digits.
        if (dot == std::string::npos || mid == std::string::npos || !digits(grid.substr(0, mid)) ||
            !digits(grid.substr(mid + 1)) || !exts.count(toLower(name.substr(dot + 1))))
            continue;
        out.push_back(joinPath(dir, name));
    }
    // Directory iteration has no fixed order, so sorting keeps the list the same from call to
    // call.
    std::sort(out.begin(), out.end());
    return out;
}

std::string tileRecordPath(const std::string& input) {
    return joinPath(wb::outputDirOf(input), ".orv-tiles-" + baseNameOf(input));
}

namespace {
// Both the marker that tells this program's record from any other file and the first line of its
// format. Changing the text makes existing records unrecognised: they would be neither read nor
// written over.
const char* const kTileRecordHead = "Tiles this program delivered for one raster, one file a line:";
} // namespace

bool writeTileRecord(const std::string& input, const std::vector<std::string>& names) {
    // Only a record of this program's is written over, never a file of the
    // user's that bears its name.
    const std::string path = tileRecordPath(input);
    struct stat st {};
    std::vector<std::string> lines;
    // lstat looks at the entry itself, so a symbolic link counts as no regular file and is refused
    // rather than followed. When nothing bears the name, lstat fails and the record is simply
    // created.
    if (::lstat(path.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || !readTextLines(path, lines) || lines.empty() || lines.front() != kTileRecordHead))
        return false;
    std::string text = std::string(kTileRecordHead) + "\n";
    for (const auto& n : names) text += n + "\n";
    return writeFileAtomic(path, text);
}

// Collects the tiles a new tile set replaces: the recorded files that still exist, whatever their
// extension, plus files that merely look like tiles of this raster and format. The latter are also
// listed in unrecorded, since nothing shows that this program made them.
wb::Replacement earlierTileSet(const std::string& input, const std::string& ext) {
    wb::Replacement set;
    const std::string dir = wb::outputDirOf(input);
    std::set<std::string> recorded;
    std::vector<std::string> lines;
    if (readTextLines(tileRecordPath(input), lines) && !lines.empty() && lines.front() == kTileRecordHead) {
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string& name = lines[i];
            // Only plain names of regular files in the folder itself.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
            struct stat st {};
            const std::string path = joinPath(dir, name);
            // Recorded tiles that were deleted meanwhile, or replaced by a link or folder, drop
            // out here.
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) recorded.insert(path);
        }
    }
    // Both sides build their paths with joinPath from the same folder, so comparing the texts is
    // enough. A file goes into one group only, which keeps removed free of duplicates.
    for (const std::string& f : rasterOutputsExisting(input, true, ext))
        if (!recorded.count(f)) set.unrecorded.push_back(f);
    set.removed.assign(recorded.begin(), recorded.end());
    set.removed.insert(set.removed.end(), set.unrecorded.begin(), set.unrecorded.end());
    std::sort(set.removed.begin(), set.removed.end());
    return set;
}

std::string rasterAddPrecondition(const RasterAddOptions& o, const std::vector<RasterFormatRow>& formats) {
    const bool format = o.formatIndex >= 0 && o.formatIndex < static_cast<int>(formats.size());
    if (o.sourceName.empty() || o.targetName.empty() || !format) return wb::kSelectCrsAndFormat;
    return {};
}

// Picks the catalogue key for the opened raster, in falling order of trust: the row of the chosen
// filter if its driver agrees, a row with the same driver and file extension, the first row of
// that driver, and last the filter's own key. An empty driver matches no row and so ends at the
// filter key.
int inputFormatKey(const std::string& driver, const std::string& path, int filterKey,
                   const std::vector<RasterFormatRow>& all) {
    const std::string ext = GetExtension(path);
    const RasterFormatRow* first = nullptr;
    for (const RasterFormatRow& r : all) {
        if (driver.empty() || !iequals(r.driver, driver)) continue;
        if (r.key == filterKey) return r.key; // the filter agrees with the driver
        if (!first) first = &r;
    }
    for (const RasterFormatRow& r : all)
        if (!driver.empty() && iequals(r.driver, driver) && iequals(r.ext, ext)) return r.key;
    return first ? first->key : filterKey;
}

namespace {

// A size box: a whole number above 0, blanks around it allowed.
bool positiveWhole(const std::string& text, double& value) {
    const std::string t = trim(text);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return false;
    value = VbVal(t);
    return value > 0;
}

} // namespace

// W and H are the size of the raster to be cut, and the tile boxes must already be in pixels.
// Blank boxes get their own text; everything else wrong gets the caller's.
std::string tileSizeRefusal(const TileBoxes& t, double W, double H, const char* invalid) {
    if (trim(t.width).empty() || trim(t.height).empty()) return kEnterTiles;
    double tw = 0, th = 0;
    if (!positiveWhole(t.width, tw) || !positiveWhole(t.height, th)) return invalid;
    // A tile must stay below nine tenths of the raster in both directions: at a width of 1000, 899
    // passes and 900 is refused. An unknown or zero raster size refuses every tile.
    if (W <= 0 || H <= 0 || tw >= 0.9 * W || th >= 0.9 * H) return invalid;
    return {};
}

namespace {

// The size in pixels of the window a crop cuts from a raster: a pixel
// window's own size; a map window's over the raster's pixel size, rounded to
// whole pixels as gdal_translate rounds its -projwin.
void cropWindowPixels(const CropWindow& c, const DatasetInfo& raster, double& w, double& h) {
    if (c.pixels()) {
        // In a pixel window these two fields hold the x size and y size, not corner coordinates.
        w = VbVal(c.xmax);
        h = VbVal(c.ymin);
        return;
    }
    // The sign of a pixel size only tells the axis direction, so it is dropped. With 30 unit
    // pixels, a window 310 wide gives floor(10.33 + 0.5) = 10 pixels and one 315 wide gives 11. A
    // zero pixel size gives 0, which the tile check then refuses.
    const double px = std::fabs(VbVal(raster.pixelx)), py = std::fabs(VbVal(raster.pixely));
    w = px > 0 ? std::floor((VbVal(c.xmax) - VbVal(c.xmin)) / px + 0.5) : 0;
    h = py > 0 ? std::floor((VbVal(c.ymax) - VbVal(c.ymin)) / py + 0.5) : 0;
}

} // namespace

// Applies the tile size rule to the cropped window instead of the whole raster: tiles of 500
// pixels suit a raster 2000 wide but not a crop 520 wide, where the limit is 468. Without both
// tiles and crop there is nothing to check.
std::string tilesInCropRefusal(const TileBoxes& t, const CropWindow& crop, const DatasetInfo& raster,
                               const char* invalid) {
    if (!t.on || !crop.on()) return {};
    double cw = 0, ch = 0;
    cropWindowPixels(crop, raster, cw, ch);
    if (tileSizeRefusal(t, cw, ch, invalid).empty()) return {};
    return std::string(invalid) + "\n\nTiles of " + trim(t.width) + " x " + trim(t.height) +
           " pixels do not fit the crop window of " + fmtG15(cw) + " x " + fmtG15(ch) +
           " pixels: the tiles are cut from the cropped raster, and a tile must stay below nine tenths of it in "
           "both directions.";
}

std::string rasterFormatUnknownText(const std::string& path, const std::string& driver) {
    return "The format of " + path + " (" + (driver.empty() ? std::string("unknown") : driver) +
           ") is not in the catalogue of raster formats; the raster was not added to the list.";
}

// Nothing is queued before the last check and the user's consent, so each early return leaves the
// queue as it was. The result still tells the window what to show: describedPanel with an empty
// panel clears the description.
RasterAddResult addRasterJob(RasterQueue& q, const std::string& path, int filterKey, const RasterAddOptions& o,
                             const std::vector<RasterFormatRow>& formats, const Catalogue& cat,
                             const std::function<bool(const std::string&)>& confirm) {
    RasterAddResult r;
    if (!rasterAddPrecondition(o, formats).empty()) {
        r.refusal = wb::kSelectCrsAndFormat;
        return r;
    }
    const RasterFormatRow& target = formats[static_cast<size_t>(o.formatIndex)];

    DatasetInfo info;
    const RasterOpenResult open = openRaster(path, info);
    switch (open.status) {
    case RasterOpenStatus::BlankInName:
        r.refusal = open.message;
        return r;
    case RasterOpenStatus::CannotOpen:
        r.describedPanel = true; // emptied
        r.refusal = std::string(kErrorLoadingImage) + "\n\n" + open.message;
        return r;
    case RasterOpenStatus::ZeroPixelSize:
        r.opened = true;
        r.startEnabled = true;
        r.describedPanel = true;
        r.refusal = kErrorLoadingRaster;
        r.statlab = kErrorLoadingRaster;
        return r;
    case RasterOpenStatus::Loaded:
        break;
    }
    r.opened = true;
    r.describedPanel = true;
    r.panel = info;
    const double W = VbVal(info.xsize), H = VbVal(info.ysize);
    // Converted once here, so that the checks below and the stored row use the same pixel sizes.
    // The conversion needs the pixel size read from the raster and therefore has to follow the
    // opening.
    const TileBoxes tiles = tilesInPixels(o.tiles, info);

    // Tiles: sizes that the export can cut this raster into.
    if (tiles.on) {
        // A refusal here returns before startEnabled is set, unlike the crop refusals further
        // down.
        r.refusal = tileSizeRefusal(tiles, W, H, kTileValuesInvalid);
        if (!r.refusal.empty()) return r;
    }
    r.startEnabled = true;

    // Crop: a window inside this raster, in one coordinate system.
    if (o.cropOn) {
        if (o.sourceName != o.targetName) {
            r.refusal = kCropNeedsSameCrs;
            return r;
        }
        if (!o.crop.allFilled()) {
            r.refusal = kEnterCropParameters;
            return r;
        }
        r.refusal = rasterCropRefusal(info, o.crop);
        if (!r.refusal.empty()) return r;
        // Runs after the crop window itself has been accepted, since the tile limit is derived
        // from that window's size.
        r.refusal = tilesInCropRefusal(tiles, o.crop.stored(), info, kTileValuesInvalid);
        if (!r.refusal.empty()) return r;
    }

    const std::vector<RasterFormatRow> all = cat.rasterRows();
    const int key = inputFormatKey(open.driver, path, filterKey, all);

    const std::optional<RasterFormatRow> input = cat.rasterSeek(key);
    if (!input) {
        // Without its format's row the run could not judge the raster: say
        // so rather than leave the user wondering why nothing was queued.
        r.refusal = rasterFormatUnknownText(path, open.driver);
        return r;
    }
    const std::string bands = trim(info.bands);
    // Only an input that is not itself an elevation format is held to one band; an elevation input
    // passes with any band count.
    if (target.terrian == "1" && VbVal(input->terrian) == 0 && bands != "1") {
        r.refusal = kElevationNeedsOneBand;
        return r;
    }

    RasterJob job;
    job.input = path;
    job.sourceEpsg = o.sourceEpsg;
    job.targetEpsg = o.targetEpsg;
    job.width = trim(info.xsize);
    job.height = trim(info.ysize);
    if (tiles.on) {
        job.tileWidth = trim(tiles.width);
        job.tileHeight = trim(tiles.height);
    }
    job.driver = target.driver;
    job.int16 = target.int16;
    job.ext = target.ext;
    job.terrian = target.terrian;
    job.warp = target.warp;
    job.sourceId = std::to_string(key);
    job.bands = bands;
    job.crop = o.cropOn ? o.crop.stored() : CropWindow{};
    // Kept with the row because updateRowTiles and updateRowCrop check new values against this
    // description.
    job.source = info;
    // The row names the file the run writes: a format that names its
    // result by the bands it holds (an ILWIS map list) gets that name.
    job.ext = GetExtension(wb::rasterResultName(
        "r." + target.ext, target.driver, wb::rasterResultBands(wb::rasterJobInput(job, cat), int(VbVal(bands)))));
    job.output = rasterJobOutput(path, o.tiles.on, job.ext);

    // Existing results are only asked about, once every check passed: the
    // run replaces them, so a refused add never costs a file.
    // A tiled row replaces the raster's whole earlier tile set.
    wb::Replacement existing;
    if (o.tiles.on) existing = earlierTileSet(path, job.ext);
    else existing.writtenOver = rasterOutputsExisting(path, false, job.ext);
    // Without a confirm function the answer counts as no. The return then carries neither a
    // refusal text nor added, which is how a caller can tell a declined question from a failed
    // check.
    if (!existing.empty() && (!confirm || !confirm(wb::overwriteQuestion(existing, "raster file")))) return r;

    // These are notices only: the row is still queued.
    if (bands != "1") {
        const std::string ext = toLower(target.ext);
        if (ext == "gif") r.warnings.emplace_back("GIF image files only support one band images.");
        if (ext == "map") r.warnings.emplace_back("PCRaster Raster image files only support one band images.");
        if (ext == "xpm") r.warnings.emplace_back("X11 Pixmap (.xpm) image files only support one band images.");
    }
    // The consent covers just the files found now and shown in the question.
    job.agreed.agree(existing.files());
    q.jobs.push_back(job);
    q.ivalo = static_cast<int>(q.jobs.size()) - 1;
    q.Projectimage = path;
    q.lastAdded = info;
    r.added = true;
    return r;
}

// Changes the tiling of the current row. With no current row it returns with stored false and no
// message; the row is touched only after every check has passed.
RowUpdate updateRowTiles(RasterQueue& q, const TileBoxes& boxes) {
    RowUpdate u;
    const std::string& typedX = boxes.mapUnits ? boxes.unitsX : boxes.width;
    const std::string& typedY = boxes.mapUnits ? boxes.unitsY : boxes.height;
    if (boxes.on && (trim(typedX).empty() || trim(typedY).empty())) {
        u.message = kEnterTiles;
        return u;
    }
    RasterJob* job = q.current();
    if (!job) return u;
    const TileBoxes t = tilesInPixels(boxes, job->source);
    if (t.on) {
        u.message = tileSizeRefusal(t, VbVal(job->source.xsize), VbVal(job->source.ysize), kPixelWindowInvalid);
        // The row may already have a crop, and then the tiles must fit that window as well as the
        // whole raster.
        if (u.message.empty()) u.message = tilesInCropRefusal(t, job->crop, job->source, kPixelWindowInvalid);
        if (!u.message.empty()) return u;
        job->tileWidth = trim(t.width);
        job->tileHeight = trim(t.height);
    } else {
        job->tileWidth = job->tileHeight = "0";
    }
    // A tiled row points at the output folder and an untiled one at a single file, so switching
    // tiles on or off changes the path.
    job->output = rasterJobOutput(job->input, t.on, job->ext);
    u.stored = true;
    u.untick = true;
    return u;
}

RowUpdate updateRowCrop(RasterQueue& q, bool cropOn, const RasterCropBoxes& b) {
    RowUpdate u;
    if (cropOn && !b.allFilled()) {
        u.message = kEnterCropParameters;
        return u;
    }
    RasterJob* job = q.current();
    if (!job) return u;
    if (cropOn) {
        u.message = rasterCropRefusal(job->source, b);
        // The row's tile sizes are already in pixels and go in as they are. This is the
        // counterpart of the check in updateRowTiles: whichever of tiles and crop changes second
        // is tested against the first.
        if (u.message.empty())
            u.message = tilesInCropRefusal({job->tiled(), job->tileWidth, job->tileHeight}, b.stored(), job->source,
                                           b.pixels ? kPixelWindowInvalid : kCoordWindowInvalid);
        if (!u.message.empty()) return u;
        job->crop = b.stored();
    } else {
        job->crop = CropWindow{};
    }
    u.stored = true;
    u.untick = true;
    return u;
}

// Sets both systems or neither; an empty return means that nothing was changed.
std::string updateRowCrs(RasterQueue& q, const std::string& sourceEpsg, const std::string& targetEpsg) {
    RasterJob* job = q.current();
    if (sourceEpsg.empty() || targetEpsg.empty() || !job) return {};
    job->sourceEpsg = sourceEpsg;
    job->targetEpsg = targetEpsg;
    return "Input / Output Coordinate System were updated for the raset Dataset: " + job->input;
}

// 256 pixels of size 30 give "7680". No value comes back for an empty box or a product that is not
// finite.
std::optional<std::string> mapUnitsFromPixels(const std::string& pixels, const std::string& pixelSize) {
    if (pixels.empty() || pixelSize.empty()) return std::nullopt;
    const double v = VbVal(pixelSize) * VbVal(pixels);
    if (!std::isfinite(v)) return std::nullopt;
    return fmtG15(v);
}

// Rounds down to whole pixels: 1000 units at a pixel size of 30 give 33, not 33.3. A zero pixel
// size is caught before the division, and results beyond the int range give no value.
std::optional<std::string> pixelsFromMapUnits(const std::string& units, const std::string& pixelSize) {
    if (units.empty() || pixelSize.empty()) return std::nullopt;
    const double size = VbVal(pixelSize);
    if (size == 0) return std::nullopt;
    const double v = std::floor(VbVal(units) / size);
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return fmtG15(v);
}

// Sizes typed in pixels pass through unchanged. A size that cannot be converted becomes empty
// text, which tileSizeRefusal answers with the request to enter the tile parameters.
TileBoxes tilesInPixels(const TileBoxes& t, const DatasetInfo& raster) {
    if (!t.on || !t.mapUnits) return t;
    TileBoxes p = t;
    p.width = pixelsFromMapUnits(trim(t.unitsX), trim(raster.pixelx)).value_or("");
    p.height = pixelsFromMapUnits(trim(t.unitsY), trim(raster.pixely)).value_or("");
    return p;
}

} // namespace orv
