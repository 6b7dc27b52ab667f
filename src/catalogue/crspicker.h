#pragma once
// The filter and the lookups of the coordinate-system pickers, without
// widgets. Both pickers (the main window's and the translator's) list the
// catalogue's systems by a projection group and show how many they list.
#include "catalogue/catalogue.h"

#include <string>
#include <vector>

namespace orv {

// The rows a picker lists: names and codes position by position.
struct CrsRows {
    std::vector<std::string> names; // PROJCS
    std::vector<std::string> codes; // EPSG as decimal text
};

struct CrsFilterResult {
    bool ok = false;
    std::string error; // why the catalogue could not be read
    CrsRows rows;
};

// Rows of a group (Catalogue::groupRows) as the picker lists them; tmGeogcs
// counts only for "Transverse Mercator". Texts reach the catalogue as bound
// values, so a quote in them is just a character.
CrsFilterResult filterCrs(const Catalogue& cat, const std::string& group, const std::string& tmGeogcs);

// "(N found)".
std::string foundText(size_t n);

// A picked code as the pickers keep it: the leading number of the text as
// plain decimal text, "0" when it holds none.
std::string pickedCodeText(const std::string& listItem);

// One side of the translator's selection: code, display name and PROJ.4
// definition, always from one lookup.
struct CrsSide {
    std::string code;
    std::string name;
    std::string proj4;
    bool empty() const { return code.empty() && name.empty() && proj4.empty(); }
};

struct CrsSelection {
    CrsSide source;
    CrsSide target;
};

// Looks a code up in the catalogue: name from Proj, definition from EPSG.
// When either is missing (or the catalogue cannot be read) all three fields
// come back empty, so a side never mixes two systems.
CrsSide lookupCrs(const Catalogue& cat, const std::string& codeText);

} // namespace orv
