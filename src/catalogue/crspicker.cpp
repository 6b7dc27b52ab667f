/*
 * Turns catalogue rows and typed or picked code texts into the plain strings the pickers show,
 * leaving a side empty unless its code names one complete system.
 */
#include "crspicker.h"
#include "common/numtext.h"

#include <cmath>

namespace orv {

std::string foundText(size_t n) { return "(" + std::to_string(n) + " found)"; }

std::string pickedCodeText(const std::string& listItem) {
    double v = VbVal(listItem);
    if (!std::isfinite(v)) return "0";
    return fmtG15(v);
}

CrsFilterResult filterCrs(const Catalogue& cat, const std::string& group, const std::string& tmGeogcs) {
    CrsFilterResult r;
    r.error = cat.error();
    // groupRows returns nothing both for a failure and for no match, so the error is asked first.
    if (!r.error.empty()) return r;
    r.ok = true;
    for (const ProjRow& row : cat.groupRows(group, tmGeogcs)) {
        r.rows.names.push_back(row.projcs);
        r.rows.codes.push_back(std::to_string(row.epsg));
    }
    return r;
}

CrsSide lookupCrs(const Catalogue& cat, const std::string& codeText) {
    CrsSide side;
    const double v = VbVal(codeText);
    // Only whole numbers from 1 to 2147483647 pass, which keeps the cast to int defined; 4326.5
    // gives an empty side.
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
