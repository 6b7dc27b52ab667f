/*
 * Reads the names of a coordinate system through GDAL and looks for the catalogue row that fits
 * them. A usable code is looked up first; only when it leads to no row are the names compared row
 * by row. Both overloads end in the same walk and differ in where the rows come from. Input names
 * are trimmed before comparing, because captions may carry a leading blank, while catalogue texts
 * are not trimmed.
 */
#include "epsgmatch.h"

#include "common/numtext.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_srs_api.h>

#include <cstdlib>

namespace orv {

namespace {

std::string attr(OGRSpatialReferenceH srs, const char* node) {
    // GDAL returns null for a node the system lacks, and a string must not be built from null.
    const char* v = OSRGetAttrValue(srs, node, 0);
    return v ? v : "";
}

std::string epsgOf(OGRSpatialReferenceH srs) {
    // The null key asks for the authority of the whole system, not of a part such as its datum.
    const char* name = OSRGetAuthorityName(srs, nullptr);
    const char* code = OSRGetAuthorityCode(srs, nullptr);
    if (name && code && iequals(name, "EPSG")) return code;
    return {};
}

std::string replaceAllNoCase(std::string s, const std::string& from, const std::string& to) {
    std::string lower = toLower(s);
    const std::string key = toLower(from);
    // The search runs on a lower-case copy that gets the same replacements, so positions agree in
    // both strings. It resumes behind the inserted text. An empty search text would never end the
    // loop.
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + to.size())) {
        s.replace(at, from.size(), to);
        lower.replace(at, from.size(), toLower(to));
    }
    return s;
}

std::string withoutSpaceSlash(std::string s) {
    for (size_t at; (at = s.find(" /")) != std::string::npos;) s.erase(at, 2);
    return s;
}

// The walk over Proj in stored order; the first row passing either test wins.
EpsgMatch walk(const EpsgMatchInput& in, const std::vector<ProjRow>& rows) {
    const std::string name = toLower(normalisedProjcs(in.projcs));
    const std::string projection = trim(in.projection);
    const std::string projcs = trim(in.projcs);
    const std::string geogcs = trim(in.geogcs);
    EpsgMatch m;
    for (const ProjRow& r : rows) {
        // "WGS_1984_UTM_Zone_33N" is normalised to "WGS 84 UTM Zone 33N" and so meets a catalogue
        // name "WGS 84 / UTM zone 33N", which loses its " /" here.
        if (name == toLower(withoutSpaceSlash(r.projcs))) {
            m.kind = EpsgMatchKind::NameTest;
        } else if (projection == r.projection && geogcs == r.geogcs && (projcs == r.projcs1 || projcs == r.projcs)) {
            m.kind = EpsgMatchKind::MethodAndSystem;
        } else {
            continue;
        }
        m.code = std::to_string(r.epsg);
        m.row = r;
        return m;
    }
    return m;
}

int codeNumber(const std::string& code) {
    std::string t = trim(code);
    // Nine digits always fit an int; 0 stands for no usable code and makes the callers go straight
    // to the walk.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) return 0;
    return std::atoi(t.c_str());
}

EpsgMatch byCode(const ProjRow& r) {
    EpsgMatch m;
    m.kind = EpsgMatchKind::AuthorityCode;
    m.code = std::to_string(r.epsg);
    m.row = r;
    return m;
}

} // namespace

CrsNames crsNamesFromWkt(const std::string& wkt) {
    CrsNames n;
    if (trim(wkt).empty()) return n;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (OSRSetFromUserInput(srs, wkt.c_str()) == OGRERR_NONE) {
        n.projection = attr(srs, "PROJECTION");
        n.projcs = attr(srs, "PROJCS");
        n.geogcs = attr(srs, "GEOGCS");
        n.datum = attr(srs, "DATUM");
        n.epsgCode = epsgOf(srs);
        if (n.epsgCode.empty()) {
            // GDAL recognises a few common systems that carry no code.
            OGRSpatialReferenceH probe = OSRClone(srs);
            // The identification writes the code it finds into the object given to it, so it works
            // on a clone and the system read from the text stays unchanged.
            if (OSRAutoIdentifyEPSG(probe) == OGRERR_NONE) n.epsgCode = epsgOf(probe);
            OSRDestroySpatialReference(probe);
        }
    }
    OSRDestroySpatialReference(srs);
    CPLPopErrorHandler();
    return n;
}

std::string normalisedProjcs(const std::string& projcs) {
    std::string s = projcs;
    for (char& c : s)
        if (c == '_') c = ' ';
    return trim(replaceAllNoCase(trim(s), "WGS 1984", "WGS 84"));
}

EpsgMatch MatchEpsgCode(const EpsgMatchInput& in, const Catalogue& catalogue) {
    if (int code = codeNumber(in.epsgCode))
        if (auto row = catalogue.projSeek(code)) return byCode(*row);
    return walk(in, catalogue.projStored());
}

EpsgMatch MatchEpsgCode(const EpsgMatchInput& in, const std::vector<ProjRow>& storedRows) {
    if (int code = codeNumber(in.epsgCode))
        for (const ProjRow& r : storedRows)
            if (r.epsg == code) return byCode(r);
    return walk(in, storedRows);
}

bool Wgs84Rule(const std::string& projcs, const std::string& geogcs) {
    // Unlike the name test, this compares the GEOGCS name letter for letter.
    return trim(projcs).empty() && trim(geogcs) == "GCS_WGS_1984";
}

std::string pickerGroup(const std::string& projection) {
    std::string g = projection;
    for (char& c : g)
        if (c == '_') c = ' ';
    return g;
}

} // namespace orv
