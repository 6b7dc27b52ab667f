#pragma once
// The project document of a run over several datasets: one Region over the
// datasets and one NetworkLink to the document that each dataset's run
// wrote. Rows whose run wrote no document are not linked but reported; a
// list without any document writes nothing.
#include "intake/outputmark.h"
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
    std::string message;                        // empty when the user kept a file of the document's name
    std::string path;                           // the project document (resultkml)
    std::vector<std::string> rowsWithoutDocument; // datasets whose run wrote no document
};

// The project document's path: outputFolder/projname.kml, an empty project
// name being "Default".
std::string projectDocumentPath(const std::string& outputFolder, const std::string& projname);

// What a project document's mark names as its input: the project of that
// name, whatever rows a run of it holds.
std::string projectInput(const std::string& projname);

// Writes the project document. A file of its name is replaced without a
// question when the program wrote it for the same project; any other is
// asked about through `replace`; else nothing is written. A name that is
// the document of one of the rows is refused, naming the row.
ProjectKmlResult WriteProjectKml(const std::string& outputFolder, const std::string& projname, const std::string& quality,
                                 const GeoBox& box, const std::vector<ProjectRow>& rows,
                                 const ReplaceQuestion& replace = {});

} // namespace orv
