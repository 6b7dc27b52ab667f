#pragma once
#include <string>

namespace orv {
// Escapes a text for XML element content and attribute values:
// & < > " and '.
std::string xmlEscape(const std::string& s);

// The KML 2.1 namespace written into every KML document.
extern const char* const kKml21Namespace;
} // namespace orv
