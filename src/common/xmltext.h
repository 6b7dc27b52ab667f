#pragma once
#include <string>

namespace orv {
// Escapes a text for XML element content and attribute values:
// & < > " and '.
std::string xmlEscape(const std::string& s);
} // namespace orv
