/*
 * Writes one KML document that links the KML documents of the datasets in a project.
 * WriteProjectKml first checks the name, folder, rows and extent, then builds the whole text in
 * memory, one network link per row whose document exists. Only when at least one row is linked
 * does it check the output's name and write the file. The project name passes through documentName
 * everywhere, so path, title and mark agree.
 */
#include "projectkml.h"

#include "common/paths.h"
#include "intake/outputmark.h"
#include "kmllines.h"

#include <cmath>
#include <filesystem>

namespace orv {

namespace {
// Applying this to its own result changes nothing, so callers may pass either the raw or the
// cleaned name.
std::string documentName(const std::string& projname) {
    const std::string name = trim(projname);
    return name.empty() ? "Default" : name;
}
} // namespace

std::string projectInput(const std::string& projname) { return "the project " + documentName(projname); }

std::string projectDocumentPath(const std::string& outputFolder, const std::string& projname) {
    return outputFolder + "/" + documentName(projname) + ".kml";
}

ProjectKmlResult WriteProjectKml(const std::string& outputFolder, const std::string& projname, const std::string& quality,
                                 const GeoBox& box, const std::vector<ProjectRow>& rows, const ReplaceQuestion& replace) {
    ProjectKmlResult r;
    const std::string name = documentName(projname);
    // A slash would send the document into another folder, so the name is refused before a path is
    // built from it.
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        r.message = "The project name \"" + name + "\" cannot be a file name: use a name without \"/\".";
        return r;
    }
    if (!DirExists(outputFolder)) {
        r.message = "The folder " + outputFolder + " does not exist: the project document cannot be written.";
        return r;
    }
    if (rows.empty()) {
        r.message = "The list holds no dataset: no project document was written.";
        return r;
    }
    // These numbers are printed straight into the Region, where NaN or infinity would have no
    // meaning.
    if (!std::isfinite(box.north) || !std::isfinite(box.south) || !std::isfinite(box.east) || !std::isfinite(box.west)) {
        r.message = "The extent of the datasets is not known: no project document was written.";
        return r;
    }

    const std::string path = projectDocumentPath(outputFolder, name);
    kml::Lines o;
    kml::documentHead(o, name, box.north, box.south, box.east, box.west, 12, 8, kml::topMinLod(quality == "HIGH"));
    int linked = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const ProjectRow& row = rows[k];
        // A row without its own path is looked up beside its dataset: /data/a.tif gives
        // /data/a.kml.
        const std::string doc =
            row.document.empty() ? GetDir(row.dataset) + "/" + Getfilewithoutext(row.dataset) + ".kml" : row.document;
        if (!FileExists(doc)) {
            r.rowsWithoutDocument.push_back(row.dataset);
            continue;
        }
        // The project document never takes the place of a row's document,
        // which it would then link as itself.
        std::error_code ec;
        // The text comparison works even before the project document exists; equivalent also
        // catches another spelling or a link to the same file. With ec it returns false instead of
        // throwing when path is not there yet.
        if (doc == path || std::filesystem::equivalent(doc, path, ec)) {
            r.message = "The project document " + path + " would be the document of the row " + row.dataset +
                        ", which it links. Please choose another project name.";
            r.rowsWithoutDocument.clear();
            return r;
        }
        ++linked;
        o.add("<NetworkLink>");
        // The number is the row's place in the list, not a count of links: if row 1 of three is
        // skipped, project City gets City0 and City2.
        o.add(4, "<name>" + xmlEscape(name + std::to_string(k)) + "</name>");
        o.add(4, "<Link>");
        o.add(8, "<href>" + xmlEscape(hrefFromPath(doc)) + "</href>");
        o.add(8, "<viewRefreshMode>onRegion</viewRefreshMode>");
        o.add(4, "</Link>");
        o.add("</NetworkLink>");
    }
    if (linked == 0) {
        r.message = "No dataset of the list produced a KML document: no project document was written.";
        return r;
    }
    o.add("</Document>");
    o.add("</kml>");
    // The same project text goes into this check and into the mark written below, so the two must
    // stay in step.
    const WayCheck way = checkOutputs({{path, PlannedOutput::Kind::Document, ""}}, projectInput(name), replace);
    if (!way.ok) {
        r.message = way.message;
        return r;
    }
    if (int err = 0; !writeFileAtomic(path, withKmlMark(o.text(), projectInput(name)), &err)) {
        r.message = cannotWriteText("the project document " + path, err);
        return r;
    }
    r.ok = true;
    r.path = path;
    r.message = "The project document " + path + " was written.";
    // Skipped rows do not make the run fail; ok stays true and the message names them.
    if (!r.rowsWithoutDocument.empty()) {
        r.message += " These datasets produced no KML document and are not linked:";
        for (const std::string& d : r.rowsWithoutDocument) r.message += " " + d;
    }
    return r;
}

} // namespace orv
