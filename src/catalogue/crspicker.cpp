#include "crspicker.h"
#include "common/numtext.h"

#include <cmath>

namespace orv {

const std::vector<std::string>& projectionGroups() {
    static const std::vector<std::string> groups = {
        "Select All",
        "Geodetic Lat/Lon - WGS 84",
        "Cassini Soldner",
        "Hotine Oblique Mercator",
        "Lambert Conformal Conic 1SP",
        "Lambert Conformal Conic 2SP",
        "Lambert Conformal Conic 2SP Belgium",
        "Mercator 1SP",
        "Oblique Mercator",
        "Oblique Stereographic",
        "Polar Stereographic",
        "Transverse Mercator",
        "Transverse Mercator South Orientated",
        "Tunisia Mining Grid",
    };
    return groups;
}

std::string foundText(size_t n) { return "(" + std::to_string(n) + " found)"; }

std::string pickedCodeText(const std::string& listItem) {
    double v = VbVal(listItem);
    if (!std::isfinite(v)) return "0";
    return fmtG15(v);
}

CrsFilterResult filterCrs(const Catalogue& cat, const std::string& group, const std::string& tmGeogcs) {
    CrsFilterResult r;
    if (!cat.ok()) {
        r.error = cat.error();
        return r;
    }
    r.ok = true;
    auto add = [&](const ProjRow& row) {
        r.rows.names.push_back(row.projcs);
        r.rows.codes.push_back(std::to_string(row.epsg));
    };
    if (group == "Select All") {
        for (const auto& row : cat.projByEpsg()) add(row);
        return r;
    }
    std::string method = group;
    for (char& c : method)
        if (c == ' ') c = '_';
    for (const auto& row : cat.projStored()) {
        bool take;
        if (group == "Geodetic Lat/Lon - WGS 84")
            take = iequals(row.projcs, "WGS 84");
        else if (group == "Transverse Mercator")
            take = iequals(row.projection, "Transverse_Mercator") && iequals(row.geogcs, tmGeogcs);
        else
            take = iequals(row.projection, method);
        if (take) add(row);
    }
    return r;
}

CrsSide lookupCrs(const Catalogue& cat, const std::string& codeText) {
    CrsSide side;
    const double v = VbVal(codeText);
    if (!std::isfinite(v) || v != std::floor(v) || v <= 0 || v > 2147483647.0) return side;
    const int code = static_cast<int>(v);
    auto row = cat.projSeek(code);
    auto trans = cat.epsgTrans(code);
    if (!row || !trans || trans->empty()) return side;
    side.code = std::to_string(code);
    side.name = row->projcs;
    side.proj4 = *trans;
    return side;
}

} // namespace orv
