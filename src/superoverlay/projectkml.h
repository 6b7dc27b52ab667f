#pragma once
// The project document of a run over several datasets: one KML 2.1 file
// named after the project, whose Region covers every dataset of the run and
// which links the document each dataset's run wrote.
#include "superoverlay/superoverlay.h"

#include <string>
#include <vector>

namespace orv {

// The project name as one path component: "Default" when empty or blank;
// "/" and "\" become "_"; "." and ".." become "Default".
std::string safeProjectName(const std::string& projname);

// One dataset row of the run: its input path and the document its run
// produced (empty when it produced none).
struct ProjectRow {
    std::string path;
    std::string document;
};

// The document text (CR LF ends) for the rows that produced a document.
std::string projectKmlText(const std::string& projname, const std::string& quality, const GeoBox& box,
                           const std::vector<std::string>& documents);

struct ProjectKmlResult {
    bool ok = false;
    std::string path;                  // the document written (resultkml)
    std::string message;               // failure, or the rows left out
    std::vector<std::string> missing;  // rows whose run produced no document
};

// Writes <outputFolder>/<projname>.kml replacing a file of that name. A run
// without any document, or a box that no row set, writes nothing.
ProjectKmlResult WriteProjectKml(const std::string& outputFolder, const std::string& projname,
                                 const std::string& quality, const GeoBox& box, const std::vector<ProjectRow>& rows);

// Widens the box by one extent (west, south, east, north).
void widenBox(GeoBox& box, double west, double south, double east, double north);
bool boxSet(const GeoBox& box);

} // namespace orv
