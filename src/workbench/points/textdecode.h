#pragma once
// Bytes of a table file turned into characters: UTF-8 when the bytes are
// valid UTF-8 (a leading byte-order mark is dropped), otherwise Windows-1252,
// the code page such files were written in before.
#include <string>

namespace orv {

// The characters of the bytes as code points.
std::u32string decodeTableText(const std::string& bytes);

// Code points back to UTF-8.
std::string toUtf8(const std::u32string& text);
void appendUtf8(std::string& out, char32_t c);

} // namespace orv
