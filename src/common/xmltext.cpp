/*
 * Replaces the five characters that have a meaning in XML markup by their predefined entities, in
 * one pass, so the "&" of a written entity is not escaped again.
 */
#include "xmltext.h"

namespace orv {

const char* const kKml21Namespace = "http://earth.google.com/kml/2.1";
std::string xmlEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace orv
