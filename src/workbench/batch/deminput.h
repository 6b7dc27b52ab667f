#pragma once
// Choosing the elevation raster of the DEM tab: the checks before the file
// dialog, the raster's description for the properties panel, its band's
// declared no-data value, the catalogue match shown in the tab's log, the
// several-bands notice and the proposed result path in "Output".
// Plain C++; the DEM tab shows what it returns.
#include "catalogue/catalogue.h"
#include "intake/datasetinfo.h"

#include <string>
#include <vector>

namespace orv {

// The contour target formats of the DEM tab's format box, in list order.
const std::vector<std::string>& demTargetFormats();


// The output box after the target format changed to formatText: the same
// folder and name with the format's extension; unchanged when the box is
// empty or the text names no format.
std::string demOutputForFormat(const std::string& output, const std::string& formatText);

extern const char* const kDemNeedCrsAndFormat;
extern const char* const kDemSeveralBands;

// The message to show before the file dialog opens, or "" when the source
// coordinate system and the target format are both chosen.
std::string demInputPrecheck(const std::string& sourceCrsName, const std::string& targetFormat);

enum class DemInputStatus {
    Loaded,      // described; input and result paths proposed
    BlankInName, // refused before opening: a blank in the base name
    CannotOpen,  // GDAL cannot use the file; both path boxes are to be emptied
};

struct DemInputResult {
    DemInputStatus status = DemInputStatus::CannotOpen;
    std::string message;               // message box text, "" for none
    std::string inputPath;             // Text16
    std::string outputPath;            // Text21: <folder>/Output/<base>.<extension>
    DatasetInfo panel;                 // values of the properties panel
    bool hasNoData = false;            // band 1 declares a no-data value
    std::string noData;                // that value as text ("" when it is NaN: the tool reads it itself)
    std::string epsgCode;              // catalogue match, "" when none
    std::vector<std::string> logLines; // for the tab's log (the match, the notice)
};

// Opens the raster at path; filterIndex is the 1-based position of the
// open dialog's filter entry (the key of the format's catalogue row, whose
// Terrian flag decides the several-bands notice).
DemInputResult openDem(const std::string& path, int filterIndex, const std::string& targetFormat,
                       const Catalogue* catalogue);

} // namespace orv
