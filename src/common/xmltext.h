#pragma once
#include <string>

namespace orv {
// Escapes a text for XML element content and attribute values:
// & < > " and '.
std::string xmlEscape(const std::string& s);

// The namespace of the KML 2.1 documents the program writes.
extern const char* const kKml21Namespace;
} // namespace orv
