/*
 * Packs a dataset's coordinate-system names and reported authority code into one match request and
 * resolves it against a catalogue object built for that call.
 */
#include "epsgbridge.h"

#include "catalogue/catalogue.h"
#include "intake/epsgmatch.h"

std::string matchDatasetCode(const std::string& projection, const std::string& projcs, const std::string& geogcs,
                             const std::string& authorityCode) {
    orv::EpsgMatchInput in;
    in.projection = projection;
    in.projcs = projcs;
    in.geogcs = geogcs;
    in.epsgCode = authorityCode;
    const orv::Catalogue cat;
    return orv::MatchEpsgCode(in, cat).code;
}
