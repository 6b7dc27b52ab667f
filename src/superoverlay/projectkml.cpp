#include "superoverlay/projectkml.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/xmltext.h"

#include <algorithm>

namespace orv {

std::string safeProjectName(const std::string& projname) {
    std::string n = trim(projname);
    std::replace(n.begin(), n.end(), '/', '_');
    std::replace(n.begin(), n.end(), '\\', '_');
    n.erase(std::remove(n.begin(), n.end(), '\0'), n.end());
    if (n.empty() || n == "." || n == "..") return "Default";
    return n;
}

void widenBox(GeoBox& box, double west, double south, double east, double north) {
    box.west = std::min(box.west, west);
    box.south = std::min(box.south, south);
    box.east = std::max(box.east, east);
    box.north = std::max(box.north, north);
}

bool boxSet(const GeoBox& box) { return box.west <= box.east && box.south <= box.north; }

std::string projectKmlText(const std::string& projname, const std::string& quality, const GeoBox& box,
                           const std::vector<std::string>& documents) {
    const std::string name = xmlEscape(projname);
    std::vector<std::string> l = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        std::string("<kml xmlns=\"") + kKml21Namespace + "\">",
        "<Document>",
        "    <name>" + name + "</name>",
        "    <Region>",
        "        <LatLonAltBox>",
        "            <north>" + fmtG15(box.north) + "</north>",
        "        <south>" + fmtG15(box.south) + "</south>",
        "        <east>" + fmtG15(box.east) + "</east>",
        "        <west>" + fmtG15(box.west) + "</west>",
        "            <minAltitude>0.000000</minAltitude>",
        "            <maxAltitude>0.000000</maxAltitude>",
        "        </LatLonAltBox>",
        "        <Lod>",
        quality == "HIGH" ? "            <minLodPixels>384</minLodPixels>" : "       <minLodPixels>0</minLodPixels>",
        "            <maxLodPixels>-1</maxLodPixels>",
        "            <minFadeExtent>0</minFadeExtent>",
        "            <maxFadeExtent>0</maxFadeExtent>",
        "        </Lod>",
        "    </Region>",
    };
    for (size_t k = 0; k < documents.size(); ++k) {
        l.push_back("<NetworkLink>");
        l.push_back("    <name>" + name + std::to_string(k) + "</name>");
        l.push_back("    <Link>");
        l.push_back("        <href>" + xmlEscape(hrefFromPath(documents[k])) + "</href>");
        l.push_back("        <viewRefreshMode>onRegion</viewRefreshMode>");
        l.push_back("    </Link>");
        l.push_back("</NetworkLink>");
    }
    l.push_back("</Document>");
    l.push_back("</kml>");
    std::string out;
    for (const std::string& s : l) out += s + "\r\n";
    return out;
}

ProjectKmlResult WriteProjectKml(const std::string& outputFolder, const std::string& projname,
                                 const std::string& quality, const GeoBox& box, const std::vector<ProjectRow>& rows) {
    ProjectKmlResult r;
    std::vector<std::string> docs;
    for (const ProjectRow& row : rows) {
        if (!row.document.empty() && FileExists(row.document)) docs.push_back(row.document);
        else r.missing.push_back(row.path);
    }
    if (docs.empty() || !boxSet(box)) {
        r.message = rows.empty() ? "The list holds no dataset: no project document was written."
                                 : "No dataset of the list was converted: no project document was written.";
        return r;
    }
    const std::string name = safeProjectName(projname);
    r.path = joinPath(outputFolder, name + ".kml");
    if (!writeFileAtomic(r.path, projectKmlText(name, quality, box, docs))) {
        r.message = "Unable to write the project document " + r.path + ".";
        r.path.clear();
        return r;
    }
    r.ok = true;
    if (!r.missing.empty()) {
        r.message = "These datasets produced no KML and are not linked in the project document:";
        for (const std::string& m : r.missing) r.message += "\n" + m;
    }
    return r;
}

} // namespace orv
