#pragma once
// What was read of an input file when it was opened or added: a raster's
// size, band count, geotransform and coordinate system, a vector layer's
// coordinate system, extent, feature count and geometry type. Every choice
// made at the open (the code, the crop window, the size class, the extent
// the documents carry) rests on it, so a run first checks that the file is
// still what was read, and refuses it, saying what changed, when it is not.
// Plain C++ over the GDAL C API.
#include <string>
#include <vector>

namespace orv {

struct InputState {
    enum class Kind { None, Raster, Vector };
    Kind kind = Kind::None;  // None: nothing was read, nothing is checked
    std::string path;
    std::string wkt;         // the coordinate system as WKT; "" when the file has none

    // Raster.
    int width = 0, height = 0, bands = 0;
    bool hasGeoTransform = false;
    double gt[6] = {0, 1, 0, 0, 0, 1};

    // Vector: the layer the open described.
    std::string layer;
    long long features = -1;  // -1: the driver cannot count them
    std::string geometry;     // OGR's name of the layer's geometry type
    bool hasExtent = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;

    bool known() const { return kind != Kind::None; }
};

// Reads a raster's state; Kind::None when it cannot be opened.
InputState readRasterState(const std::string& path);

// Reads the state of one layer of a vector file (the file's only layer when
// layer is empty); Kind::None when the file or the layer cannot be opened.
InputState readVectorState(const std::string& path, const std::string& layer);

// How the file came into the program: the word the message uses for it.
enum class InputUse { Opened, Added };

struct InputCheck {
    bool unreadable = false;  // the file cannot be read any more
    std::string message;      // empty: the file is as it was read (or nothing was read)
    bool ok() const { return message.empty(); }
    // It reads, but not as it did: what the message lists changed.
    bool changed() const { return !message.empty() && !unreadable; }
};

// Reads the file at before.path again and compares it with before. The
// message names the file and every difference (size, bands, georeference,
// coordinate system; layer, extent, feature count, geometry type), or says
// that the file can no longer be read.
InputCheck checkInputUnchanged(const InputState& before, InputUse use = InputUse::Opened);

} // namespace orv
