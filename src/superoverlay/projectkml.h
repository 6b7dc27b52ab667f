#pragma once
// The project document of a run over several datasets: one Region over the
// datasets and one NetworkLink to the document that each dataset's run
// wrote. Rows whose run wrote no document are not linked but reported; a
// list without any document writes nothing.
#include "superoverlay.h"

#include <string>
#include <vector>

namespace orv {

struct ProjectRow {
    std::string dataset;   // the row's file (the prepared file when it was reprojected or cropped)
    std::string document;  // the document its run wrote; empty: the dataset's folder and base name with ".kml"
};

struct ProjectKmlResult {
    bool ok = false;
    std::string message;
    std::string path;                           // the project document (resultkml)
    std::vector<std::string> rowsWithoutDocument; // datasets whose run wrote no document
};

// Writes outputFolder/projname.kml; an empty project name is "Default".
ProjectKmlResult WriteProjectKml(const std::string& outputFolder, const std::string& projname, const std::string& quality,
                                 const GeoBox& box, const std::vector<ProjectRow>& rows);

} // namespace orv
