#pragma once
// Opening a GPS file into the main window: the user picks the file and, with
// the list of file types, its format; the position of that format in
// GpsFormatFilter is the file's format key (gpsid).
#include "catalogue/formats.h"
#include "intake/datasetinfo.h"

#include <QString>

#include <functional>

class QWidget;

namespace orv {

// What the main window's shared open dialog carries from one use to the
// next: the 0-based position in its list of file types and its folder.
struct OpenDialogMemory {
    int filterIndex = -1;
    QString dir;
};

struct GpsOpenResult {
    enum class Outcome {
        Cancelled,  // no file chosen, or the user stopped: the window stays reset
        Refused,    // a message was shown; Transform stays disabled
        Loaded,     // the GPS file is the loaded dataset
    };
    Outcome outcome = Outcome::Cancelled;
    std::string path;              // the chosen file, as the dialog gave it
    int position = 0;              // its format's position in GpsFormatFilter (0: none)
    std::string status;            // new status line text; empty: leave it
    bool enableTransform = false;  // enable Command25 and menstartr
};

// Status and message texts of the open.
extern const char* const kGpsLoaded;        // "GPS file loaded..."
extern const char* const kGpsNoKmlImport;   // "KML Import is not supported Yet!"

// True when the file's extension fits one of the entry's patterns ("*.gpx"),
// whatever the letter case.
bool fitsPatterns(const FormatFilterEntry& entry, const std::string& path);

// The GPS open of the main window (its "GPS Files" button, its GPS icon
// button and the menu item "Open GPS Files..."). Resets the main window
// (resetWindow), then shows the open dialog with GpsFormatFilter on the
// position memory kept from the last open. A cancelled dialog leaves the
// window reset with "..." in the status line. Once a file is chosen it
// records gpsfile and gpsid in info and either refuses the file with a
// message, or loads it: EPSG code "4326", kmlpath the file's folder, projdir,
// imagename and completerfilename empty. When the file's extension does not
// fit the chosen format's patterns the user is asked first: read it as the
// first readable format that fits the extension, keep the chosen one, or
// stop. A format the installed gpsbabel cannot read is refused.
GpsOpenResult openGpsFile(QWidget* parent, OpenDialogMemory& memory, DatasetInfo& info,
                          const std::function<void()>& resetWindow);

} // namespace orv
