#pragma once
// Finding the EPSG code of a dataset's coordinate system in the catalogue.
// The authority code GDAL reports is the surest evidence and is tried
// first; then the catalogue's Proj table is walked in stored order with the
// two name tests: the normalised PROJCS name against the catalogue name
// without " /" (letter case ignored; this catches ESRI names), else equal
// PROJECTION, GEOGCS and PROJCS (or PROJCS1), compared exactly.
#include "catalogue/catalogue.h"

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The coordinate-system names of a WKT text as GDAL's WKT1 gives them, and
// the EPSG code GDAL reports for the whole system.
struct CrsNames {
    std::string projection, projcs, geogcs, datum;
    std::string epsgCode;  // "" when GDAL reports none
};

// Reads the names through GDAL's spatial reference; all empty when the text
// is empty or GDAL cannot read it.
CrsNames crsNamesFromWkt(const std::string& wkt);

// The PROJCS name as the name test compares it: "_" turned into blanks,
// trimmed, every "WGS 1984" (any letter case) turned into "WGS 84", trimmed.
std::string normalisedProjcs(const std::string& projcs);

struct EpsgMatchInput {
    std::string projection;  // Label7, leading blank allowed
    std::string projcs;      // Label8, empty when the dataset has no PROJCS
    std::string geogcs;      // Label9
    std::string epsgCode;    // authority code GDAL reported, "" when none
};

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
// Matches against Proj rows given in stored order (the walk alone, plus the
// code looked up among the same rows).
EpsgMatch MatchEpsgCode(const EpsgMatchInput& in, const std::vector<ProjRow>& storedRows);

// The WGS 84 rule: a dataset without PROJCS whose GEOGCS is "GCS_WGS_1984"
// is in EPSG 4326.
bool Wgs84Rule(const std::string& projcs, const std::string& geogcs);

// The picker group of a catalogue PROJECTION ("_" shown as blanks).
std::string pickerGroup(const std::string& projection);

} // namespace orv
