#pragma once
// UTF-8 sequences and the Windows-1252 code page, header only, so that the
// console converter shares it without linking anything of the desktop
// program.
#include <cstddef>
#include <string>

namespace orv::textcodec {

// Windows-1252 0x80..0x9F; the five bytes the code page leaves undefined
// map to themselves.
inline constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The character of a Windows-1252 byte.
inline char32_t fromCp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

// The Windows-1252 byte of a code point, 0 when the code page lacks it (the
// undefined bytes included).
inline unsigned char toCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp && cp >= 0x100) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// The length of the UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there are no valid sequence (overlong forms, surrogates and values
// past the last code point included).
inline size_t utf8At(const std::string& s, size_t i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Appends the UTF-8 bytes of a code point.
inline void appendUtf8(std::string& out, char32_t c) {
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

// True when the whole text is valid UTF-8.
inline bool isUtf8(const std::string& s) {
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8At(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The text as valid UTF-8: itself when it is already, otherwise its bytes
// read as Windows-1252.
inline std::string utf8OrCp1252(const std::string& s) {
    if (isUtf8(s)) return s;
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) appendUtf8(out, fromCp1252(c));
    return out;
}

} // namespace orv::textcodec
