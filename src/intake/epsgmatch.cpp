#include "epsgmatch.h"

#include "common/numtext.h"

#include <cstdlib>

namespace orv {

namespace {

std::string withoutSpaceSlash(std::string s) {
    for (size_t at; (at = s.find(" /")) != std::string::npos;) s.erase(at, 2);
    return s;
}

// The walk over Proj in stored order; the first row passing either test wins.
EpsgMatch walk(const EpsgMatchInput& in, const std::vector<ProjRow>& rows) {
    const std::string name = toLower(in.normalisedProjcs);
    const std::string projection = trim(in.projection);
    const std::string projcs = trim(in.projcs);
    const std::string geogcs = trim(in.geogcs);
    EpsgMatch m;
    for (const ProjRow& r : rows) {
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

EpsgMatchInput epsgMatchInput(const CrsNames& names) {
    EpsgMatchInput in;
    in.projection = names.projection;
    in.projcs = names.projcs;
    in.geogcs = names.geogcs;
    in.normalisedProjcs = names.normalisedProjcs;
    if (iequals(names.authorityName, "EPSG")) in.epsgCode = names.authorityCode;
    return in;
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

std::string pickerGroup(const std::string& projection) {
    std::string g = projection;
    for (char& c : g)
        if (c == '_') c = ' ';
    return g;
}

} // namespace orv
