#include "superoverlay/singleoverlay.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/seams.h"
#include "common/xmltext.h"
#include "superoverlay/superoverlay.h"

#include <QString>

#include <cstdio>

namespace orv {

namespace {

std::string outputName(const SingleOverlayInput& in) { return in.imagename + "_.tif"; }

} // namespace

SingleOverlayConversion singleOverlayConversion(const std::string& epsgcode, const std::string& completerfilename) {
    if (epsgcode != "4326") return SingleOverlayConversion::Reproject;
    const std::string ext = toLower(GetExtension(completerfilename));
    if (ext == "tif" || ext == "jpg" || ext == "gif" || ext == "png") return SingleOverlayConversion::None;
    return SingleOverlayConversion::Translate;
}

ToolCommand singleOverlayCommand(const SingleOverlayInput& in, SingleOverlayConversion c) {
    ToolCommand cmd;
    const double bands = VbVal(in.bands);
    const std::string input = joinPath(in.projdir, in.completerfilename);
    const std::string output = joinPath(in.projdir, outputName(in));
    if (c == SingleOverlayConversion::Reproject) {
        cmd.program = "gdalwarp";
        if (bands == 4 || bands == 1) cmd.args = {"-ot", "Byte"};
        for (const char* a : {"-co", "COMPRESS=LZW", "-co", "WORLDFILE=ON", "-s_srs"}) cmd.args.push_back(a);
        cmd.args.push_back("EPSG:" + in.epsgcode);
        cmd.args.push_back("-t_srs");
        cmd.args.push_back("WGS84");
    } else if (c == SingleOverlayConversion::Translate) {
        cmd.program = "gdal_translate";
        cmd.args = {"-co", "COMPRESS=LZW", "-co", "WORLDFILE=ON"};
        const std::string b = trim(in.bands);
        if (b == "1") cmd.args.insert(cmd.args.end(), {"-ot", "Byte", "-b", "1"});
        else if (b == "4") cmd.args.insert(cmd.args.end(), {"-ot", "Byte", "-b", "1", "-b", "2", "-b", "3"});
        else if (b == "2") cmd.args.insert(cmd.args.end(), {"-ot", "Byte", "-b", "1", "-b", "2"});
        cmd.args.insert(cmd.args.end(), {"-of", "GTIFF"});
    } else {
        return cmd;
    }
    cmd.args.push_back(input);
    cmd.args.push_back(output);
    return cmd;
}

std::string singleOverlayKml(const std::string& name, const std::string& rasterPath, double north, double south,
                             double east, double west) {
    const std::string n = fmtG15(north), s = fmtG15(south), e = fmtG15(east), w = fmtG15(west);
    const std::string lines[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        std::string("<kml xmlns=\"") + kKml21Namespace + "\">",
        "<Document>",
        "    <name>" + xmlEscape(name) + "</name>",
        "    <Region>",
        "        <LatLonAltBox>",
        "         <north>" + n + "</north>",
        "         <south>" + s + "</south>",
        "         <east>" + e + "</east>",
        "         <west>" + w + "</west>",
        "            <minAltitude>0.000000</minAltitude>",
        "            <maxAltitude>0.000000</maxAltitude>",
        "        </LatLonAltBox>",
        "        <Lod>",
        "       <minLodPixels>0</minLodPixels>",
        "            <maxLodPixels>-1</maxLodPixels>",
        "            <minFadeExtent>0</minFadeExtent>",
        "            <maxFadeExtent>0</maxFadeExtent>",
        "        </Lod>",
        "    </Region>",
        "<GroundOverlay>",
        "<drawOrder>24</drawOrder>",
        "<Icon>",
        "<href>" + xmlEscape(hrefFromPath(rasterPath)) + "</href>",
        "</Icon>",
        "<LatLonBox>",
        "<north>" + n + "</north>",
        "<south>" + s + "</south>",
        "<east>" + e + "</east>",
        "<west>" + w + "</west>",
        "</LatLonBox>",
        "</GroundOverlay>",
        "</Document>",
        "</kml>",
    };
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

SingleOverlayResult Command32_Click(const SingleOverlayInput& input, const SingleOverlayReopen& reopen) {
    SingleOverlayResult r;
    SingleOverlayInput in = input;
    r.conversion = singleOverlayConversion(in.epsgcode, in.completerfilename);
    r.shown = in.Projectimage;
    if (r.conversion != SingleOverlayConversion::None) {
        const std::string out = joinPath(in.projdir, outputName(in));
        // The output name carries this writer's own "_": an older one is
        // its own result and is replaced (gdalwarp would add to it).
        std::remove(out.c_str());
        std::remove(joinPath(in.projdir, in.imagename + "_.tfw").c_str());
        pumpEvents();
        const RunResult run = WriteRunBat(in.projdir, {singleOverlayCommand(in, r.conversion)});
        pumpEvents();
        if (!run.ok || !FileExists(out)) {
            r.message = "The raster " + in.completerfilename + " could not be converted for Google Earth: " +
                        (run.ok ? "no output was written." : run.message);
            r.status = "...";
            return r;
        }
        r.shown = out;
        if (r.conversion == SingleOverlayConversion::Reproject) {
            if (!reopen || !reopen(out, in)) {
                r.message = "The reprojected raster " + out + " could not be opened.";
                r.status = "...";
                return r;
            }
            in.epsgcode = "4326";
        }
    }
    r.status = "Generating kml files...";
    pumpEvents();
    r.document = joinPath(in.projdir, in.imagename + ".kml");
    if (!writeFileAtomic(r.document, singleOverlayKml(in.imagename, r.shown, in.north, in.south, in.east, in.west))) {
        r.message = "Unable to write " + r.document + ".";
        r.status = "...";
        r.document.clear();
        return r;
    }
    r.ok = true;
    r.status = "KML files was written successfully...";
    if (in.openWhenDone) {
        r.opened = r.document;
        Opener::instance().open(QString::fromStdString(r.document));
    }
    return r;
}

} // namespace orv
