/*
 * Tries strict UTF-8 on the whole text first and falls back to one character per byte, so a single
 * invalid sequence turns the entire text into Windows-1252.
 */
#include "textdecode.h"

#include "common/textcodec.h"

namespace orv {

namespace {

// The whole text from start as UTF-8; false at the first invalid sequence.
bool decodeUtf8(const std::string& b, size_t start, std::u32string& out) {
    out.clear();
    out.reserve(b.size() - start);
    for (size_t i = start; i < b.size();) {
        char32_t cp = 0;
        const size_t n = textcodec::utf8At(b, i, cp);
        if (n == 0) return false;
        out += cp;
        i += n;
    }
    return true;
}

} // namespace

std::u32string decodeTableText(const std::string& bytes) {
    std::u32string out;
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (decodeUtf8(bytes, start, out)) return out;
    // Drops what was decoded before the invalid sequence. The loop starts at byte 0, so a leading
    // mark now stays as three characters.
    out.clear();
    for (unsigned char c : bytes) out += textcodec::fromCp1252(c);
    return out;
}

void appendUtf8(std::string& out, char32_t c) { textcodec::appendUtf8(out, c); }

std::string toUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

} // namespace orv
