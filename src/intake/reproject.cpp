/*
 * Builds and runs the gdalwarp command that turns the loaded raster into a WGS 84 raster beside
 * it. Control enters at reprojectToWgs84, which picks the output name, checks the code and the
 * input, and turns a requested crop window into a box in degrees. The box must be known before the
 * command is built, because the command carries it. The writing step then runs the command, and
 * its outcome is copied into the result.
 */
#include "reproject.h"
#include "catalogue/catalogue.h"
#include "catalogue/transform.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "outputmark.h"
#include "rasteropen.h"

#include <optional>

namespace orv {

// The base name plus ".img" would be the input itself when the input is an .img, so that case gets
// "_prj". The extension is compared in lower case, so "IMG" counts too.
std::string reprojectOutputName(const std::string& filename, const std::string& imagename) {
    if (toLower(GetExtension(filename)) == "img") return imagename + "_prj.img";
    return imagename + ".img";
}

// In pixel mode the four crop fields are not edges: cropXmin and cropYmax are the column and row
// offsets, cropXmax and cropYmin the width and height. With xmin 500000, pixelx 30, offset 10 and
// width 100, ulx is 500300 and lrx is 503300.
WindowCorners cropWindowCorners(const ReprojectInput& in) {
    WindowCorners c;
    const double a = VbVal(in.cropXmin), b = VbVal(in.cropYmax), w = VbVal(in.cropXmax), h = VbVal(in.cropYmin);
    if (in.cropOption == "True") {
        const double px = VbVal(in.pixelx), py = VbVal(in.pixely);
        c.ulx = VbVal(in.xmin) + px * a;
        c.uly = VbVal(in.ymax) - py * b;
        c.lrx = c.ulx + px * w;
        c.lry = c.uly - py * h;
    } else {
        c.ulx = a;
        c.uly = b;
        c.lrx = w;
        c.lry = h;
    }
    return c;
}

ToolCommand warpCommand(const ReprojectInput& in, const std::string& outputName, const double* box) {
    ToolCommand c;
    c.program = "gdalwarp";
    c.args = {"-of", "HFA", "-co", "WORLDFILE=ON"};
    if (box) {
        // gdalwarp reads -te in the target system unless told otherwise, so the box must already
        // be in degrees, ordered west, south, east, north.
        c.args.push_back("-te");
        for (int i = 0; i < 4; ++i) c.args.push_back(fmtG15(box[i]));
    }
    c.args.insert(c.args.end(), {"-s_srs", "EPSG:" + trim(in.epsgcode), "-t_srs", "WGS84"});
    // Names relative to the work folder go as "./name": a name starting
    // with "-" is never read as an option.
    c.args.push_back("./" + in.filename);
    c.args.push_back(outputName.find('/') == std::string::npos ? "./" + outputName : outputName);
    return c;
}

ReprojectResult reprojectToWgs84(const ReprojectInput& in) {
    ReprojectResult r;
    r.outputName = reprojectOutputName(in.filename, in.imagename);
    r.outputPath = joinPath(in.projdir, r.outputName);
    const std::string input = joinPath(in.projdir, in.filename);
    const std::string code = trim(in.epsgcode);
    if (code.empty()) {
        r.error = "Select input Coordinate system";
        return r;
    }
    if (!FileExists(input)) {
        r.error = "The raster " + input + " does not exist.";
        return r;
    }

    double box[4] = {0, 0, 0, 0};
    if (in.cropCheck == "1") {
        std::string srcDef = trim(in.sourceDefinition);
        if (srcDef.empty()) {
            const std::string digits = code.find_first_not_of("0123456789") == std::string::npos ? code : "";
            std::optional<std::string> trans;
            // At most nine digits reach std::stoi, so the value always fits an int. Any other code
            // skips the catalogue.
            if (!digits.empty() && digits.size() < 10) {
                Catalogue cat = in.cataloguePath.empty() ? Catalogue() : Catalogue(in.cataloguePath);
                trans = cat.epsgTrans(std::stoi(digits));
            }
            srcDef = trans && !trim(*trans).empty() ? *trans : "EPSG:" + code;
        }
        // The window's edges bow once turned into degrees: the box holds its
        // four corners and points along each edge.
        WindowCorners c = cropWindowCorners(in);
        double gt[6];
        if (in.cropOption == "True" && readGeoTransform(input, gt) && !isNorthUp(gt)) {
            // A raster that is not north-up: the pixel window's corners go
            // through the whole geotransform, the box holds all four.
            const double a = VbVal(in.cropXmin), b = VbVal(in.cropYmax);
            // Moves the origin to the window's first pixel. With gt {1000, 2, 1, 5000, 1, -2} and
            // offsets 10 and 5, x becomes 1000 + 20 + 5 = 1025 and y 5000 + 10 - 10 = 5000.
            const double shifted[6] = {gt[0] + a * gt[1] + b * gt[2], gt[1], gt[2],
                                       gt[3] + a * gt[4] + b * gt[5], gt[4], gt[5]};
            const CornerBox k = cornerBox(shifted, VbVal(in.cropXmax), VbVal(in.cropYmin));
            c = {k.west, k.north, k.east, k.south};
        }
        // Written as a negated test so that a NaN edge is refused as well.
        if (!(c.ulx < c.lrx && c.lry < c.uly)) {
            r.error = "The crop window is empty.";
            return r;
        }
        PointTransformer t(srcDef, kWgs84Definition);
        if (!t.ok() || !t.transformBounds(c.ulx, c.lry, c.lrx, c.uly, box[0], box[1], box[2], box[3])) {
            r.error = "Error in Transformation! The crop window cannot be turned into WGS 84" +
                      (t.ok() ? std::string(".") : ": " + t.error());
            return r;
        }
        if (!(box[0] < box[2] && box[1] < box[3])) {
            r.error = "The crop window is empty once turned into WGS 84.";
            return r;
        }
        r.cropped = true;
        r.west = box[0];
        r.south = box[1];
        r.east = box[2];
        r.north = box[3];
    }

    // The box is passed only when a crop was applied; a null pointer leaves out -te and the whole
    // raster is warped.
    const RasterBeside made = writeRasterBeside(r.outputPath, input, warpCommand(in, r.outputName, r.cropped ? box : nullptr),
                                                in.projdir, Preamble::Full, in.replace, in.guard);
    r.run = made.run;
    if (!made.ok) {
        r.declined = made.declined;
        r.error = made.message;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace orv
