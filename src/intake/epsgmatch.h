#pragma once
// Finding the EPSG code of a dataset's coordinate system in the catalogue.
// The authority code GDAL reports is the surest evidence and is tried
// first; then the catalogue's Proj table is walked in stored order with the
// two name tests: the normalised PROJCS name against the catalogue name
// without " /" (letter case ignored; this catches ESRI names), else equal
// PROJECTION, GEOGCS and PROJCS (or PROJCS1), compared exactly.
#include "catalogue/catalogue.h"
#include "intake/rasteropen.h"

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The names as the open has just read them (captions, a leading blank is
// allowed) and the code GDAL reported.
struct EpsgMatchInput {
    std::string projection;        // Label7
    std::string projcs;            // Label8, empty when the dataset has no PROJCS
    std::string geogcs;            // Label9
    std::string normalisedProjcs;  // PROJCS as the name test compares it; "" without PROJCS
    std::string epsgCode;          // EPSG code GDAL reported, "" when none
};

// The input from the names the raster open read.
EpsgMatchInput epsgMatchInput(const CrsNames& names);

enum class EpsgMatchKind { None, AuthorityCode, NameTest, MethodAndSystem };

struct EpsgMatch {
    EpsgMatchKind kind = EpsgMatchKind::None;
    std::string code;               // Text1; "" when nothing matched
    std::optional<ProjRow> row;     // the matched catalogue row
    // True when the picker is to show the matched system (its group from
    // the row's PROJECTION, its geographic system and its code): an exact
    // match by code or by method and system, not the ESRI name test.
    bool setsPicker() const { return kind == EpsgMatchKind::AuthorityCode || kind == EpsgMatchKind::MethodAndSystem; }
};

// Matches against the catalogue (nothing when it cannot be read).
EpsgMatch MatchEpsgCode(const EpsgMatchInput& in, const Catalogue& catalogue);
// Matches against Proj rows given in stored order.
EpsgMatch MatchEpsgCode(const EpsgMatchInput& in, const std::vector<ProjRow>& storedRows);

// The picker group of a catalogue PROJECTION ("_" shown as blanks).
std::string pickerGroup(const std::string& projection);

} // namespace orv
