#pragma once
// GPS files to styled KML: gpsbabel writes a plain KML of the GPS file, and
// the program replaces gpsbabel's standard styles with the user's style of
// waypoints, routes and tracks and names the document after the file.
#include "common/paths.h"
#include "intake/datasetinfo.h"
#include "intake/outputmark.h"

#include <string>
#include <vector>

class QWidget;

namespace orv {

// An RGB colour as the colour boxes of the GPS style dialog hold it.
struct GpsColor {
    int red = 255, green = 255, blue = 255;
    bool operator==(const GpsColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

// Icon and label style of one kind of GPS object. Scales and opacities are
// the texts the dialog shows ("1.1", "100").
struct GpsKindStyle {
    std::string iconName;       // an entry of gpsIconNames()
    GpsColor iconColor;
    std::string iconScale = "1.1";
    std::string iconOpacity = "100";
    GpsColor labelColor;
    std::string labelScale = "1.1";
    std::string labelOpacity = "100";
};

// The one line style of routes and tracks.
struct GpsLineStyle {
    GpsColor color;
    std::string width = "1.1";
    std::string opacity = "100";
};

// The style of one GPS-to-KML run; default values are the dialog's values at load.
struct GpsKmlStyle {
    GpsKmlStyle() {
        waypoint.iconName = "waypoint";
        route.iconName = "track";
        track.iconName = "track";
    }
    GpsKindStyle waypoint, route, track;
    GpsLineStyle line;
};

// The 86 icon names in the order of the dialog's picture lists.
const std::vector<std::string>& gpsIconNames();

// Text of a scale or width scroll bar (0 at the top .. 40): (40 - pos) / 10.
std::string gpsScaleText(int position);
// Text of an opacity scroll bar (0 at the top .. 100): 100 - pos.
std::string gpsOpacityText(int position);

// KML colour text of a colour and the opacity text that belongs to it.
std::string gpsKmlColor(const GpsColor& c, const std::string& opacityText);

// Icon reference of an icon name: "track" and "waypoint" are two icons of
// the palette pal4, every other name is a file of the palette pal3.
std::string gpsIconHref(const std::string& paletteBase, const std::string& iconName);

// The scheme and host of the public icon palettes: the setting
// "Settings/IconPaletteUrl" when it is set, else empty.
std::string gpsIconPaletteSetting();

// Restyles gpsbabel's KML text: the content of each Style whose id is one of
// waypoint_n, waypoint_h, route_n, route_h, linestyle, track_n, track_h (case
// ignored) is replaced by the user's style, and a document named
// "GPS device" is named docName. Everything else is copied unchanged.
// paletteBase empty: the palette address that gpsbabel's own icon references
// use. Returns false with *error set when the KML cannot be read.
bool restyleGpsKml(const std::string& kmlIn, const GpsKmlStyle& style, const std::string& docName,
                   const std::string& paletteBase, std::string& kmlOut, std::string* error);

// One run of the GPS-to-KML conversion.
struct GpsKmlRequest {
    std::string gpsfile;      // full path of the GPS file, as chosen
    int gpsid = 0;            // position of its format in GpsFormatFilter (1..92)
    GpsKmlStyle style;
    std::string paletteBase;  // empty: setting, else gpsbabel's own palette address
    ReplaceQuestion replaceDocument; // asked about a file of the user's at "<base>.kml"
};

struct GpsKmlResult {
    enum class Outcome {
        Done,      // the styled KML is written
        NoFormat,  // the catalogue holds no format for gpsid: nothing done, nothing shown
        Failed,    // message says why; nothing of the user's files changed
        Declined,  // the user kept a file of the document's name: nothing done, nothing shown
    };
    Outcome outcome = Outcome::Failed;
    std::string message;       // for a message box when Failed
    std::string status;        // the status line text after the run ("" for NoFormat)
    bool resetWindow = false;  // the target folder cannot be written: reset the main window
    ProjDirParts parts;        // projdir, imagename, completerfilename and kmlpath of the run
    std::string kmlFile;       // the result document when Done
};

// The request of the loaded GPS file (gpsfile, gpsid) with a style.
GpsKmlRequest gpsKmlRequest(const DatasetInfo& info, const GpsKmlStyle& style);

// Records in the main window's description what the conversion computed:
// projdir, imagename, completerfilename and kmlpath (nothing for NoFormat).
void recordGpsKmlRun(const GpsKmlResult& result, DatasetInfo& info);

// Status and message texts of the conversion.
extern const char* const kGpsTransformError;  // "Error 14, Unable to transform input file!"
extern const char* const kGpsFileAccessError;
extern const char* const kGpsFinished;         // "Processing is finished..."

// The failure "Error 14, ..." of the GPS file, naming it, with the reason.
GpsKmlResult gpsTransformFailure(const std::string& gpsfile, const std::string& why);

// Runs gpsbabel with the given input format on the GPS file and writes the
// restyled "<base>.kml" beside it. Does not open the result.
GpsKmlResult convertGpsWithFormat(const GpsKmlRequest& req, const std::string& gpsbabelFormat);

// The conversion behind the main window's GPS button: looks up the format of
// gpsid in the catalogue table GPx, converts, and opens the result with the
// opener when it is done.
GpsKmlResult gpsToKml(const GpsKmlRequest& req);

// The main window's GPS button: converts the loaded GPS file (info.gpsfile,
// info.gpsid) with the style, shows the message of a failure, records the
// run's folder and names in info and returns the result. The caller sets
// its status line from result.status (when not empty), enables Transform
// when the outcome is Done and resets the window when resetWindow is set.
GpsKmlResult runGpsToKml(QWidget* parent, const GpsKmlStyle& style, DatasetInfo& info);

} // namespace orv
