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
    out.clear();
    for (unsigned char c : bytes) out += textcodec::fromCp1252(c);
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

} // namespace orv
