#pragma once
// Structural checker of a KML super-overlay, for tests of the writers and of
// whole runs. From the root document it follows every NetworkLink and checks:
// - each document is well-formed XML in the KML 2.1 namespace;
// - every href resolves to an existing document, and each document is
//   reached exactly once; no href holds "//" after its scheme;
// - a link's Region (box, minLodPixels, maxLodPixels) equals its target's;
// - the four children of a node tile their parent (the parent's box halved);
//   the deepest level links nothing; the root Region is the union of its links;
// - every GroundOverlay's LatLonBox equals its document's Region and, when
//   its tile carries georeferencing that GDAL reads, the tile's extent;
// - minLodPixels, fades and drawOrder follow the schedule of the pyramid
//   size and quality.
#include <functional>
#include <string>
#include <vector>

namespace orvtest {

struct KmlCheckOptions {
    int pyramidSize = 2048;         // 1024, 2048 or 4096: depth and schedule
    std::string quality = "HIGH";   // exactly "HIGH" is high quality
    // Web-hosted documents: links starting with webAddress are looked up
    // below webRoot (the local folder that will be published there).
    std::string webAddress;
    std::string webRoot;
    bool requireOverlays = true;    // every node document shows its tile
    double georefTolerance = 1e-9;  // degrees
};

struct KmlCheckReport {
    std::vector<std::string> errors;
    int documents = 0;          // every document reached, the root included
    int nodeDocuments = 0;      // documents of tile nodes
    int overlays = 0;
    int georeferencedTiles = 0; // overlays compared with their tile's extent
    bool ok() const { return errors.empty(); }
    std::string summary() const; // the first errors, one a line
};

KmlCheckReport checkSuperOverlay(const std::string& rootDocument, const KmlCheckOptions& options);

// Checks a project document: well-formed, its Region's Lod per quality,
// every link resolving to a document reached once, its Region the union of
// the linked documents' Regions. A linked super-overlay root is checked
// whole by checkSuperOverlay with the pyramid size pyramidSizeOf gives for
// it; a linked single-overlay document must hold one GroundOverlay whose
// LatLonBox equals its Region and, when georeferenced, its raster's extent.
KmlCheckReport checkProjectDocument(const std::string& path, const std::string& quality,
                                    const std::function<int(const std::string& linkedDocument)>& pyramidSizeOf);

// Well-formedness by xmllint (libxml2), as a second opinion.
bool xmllintAccepts(const std::string& path);

} // namespace orvtest
