/*
 * Converts between numbers and text with a dot as decimal point, whatever the locale, and holds
 * the ASCII text helpers. The readers differ in strictness: readPlainNumber wants the whole text
 * to be a number, readDecimalText also bars exponents, and VbVal takes the number at the start and
 * ignores the rest.
 */
#include "numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cfenv>

namespace orv {

// Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Large and tiny values get an
// exponent, so 1e20 gives "1E+20". Negative zero, infinities and NaN all give "0".
std::string fmtG15(double v) {
    if (v == 0.0) return "0";
    if (!std::isfinite(v)) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string fmtPlain15(double v) {
    const std::string g = fmtG15(v);
    const size_t e = g.find('E');
    if (e == std::string::npos) return g;
    int exp10 = 0;
    // from_chars accepts no "+", so the sign in "1E+20" is skipped; a "-" is left for it to read.
    std::from_chars(g.data() + e + 1 + (g[e + 1] == '+'), g.data() + g.size(), exp10);
    const bool negative = g[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (g[i] != '.') digits += g[i];
    // "1.5E+20" has the digits "15" and point 21, so 19 zeros follow them. "1.5E-07" has point -6,
    // so six zeros go between "0." and "15".
    const long point = 1L + exp10; // digits before the decimal point
    std::string out = negative ? "-" : "";
    if (point <= 0) return out + "0." + std::string(size_t(-point), '0') + digits;
    if (size_t(point) >= digits.size()) return out + digits + std::string(size_t(point) - digits.size(), '0');
    return out + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
}

std::string fmtFixed(double v, int decimals) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // The conversion fails when the text does not fit the buffer, as with a very large number of
    // decimals.
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

bool readPlainNumber(const std::string& text, double& v) {
    std::string t = trim(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end test refuses "12abc", and isfinite refuses "inf" and "nan", which from_chars reads.
    // v may have changed even when the result is false.
    return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

bool readDecimalText(const std::string& text, double& v) {
    const std::string t = trim(text);
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0, digits = 0, points = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] >= '0' && t[k] <= '9') ++digits;
        else if (t[k] == '.') ++points;
        else return false;
    }
    // "-.5" and "5." pass, while "-", "1.2.3", "1e5" and "+5" do not.
    if (digits == 0 || points > 1) return false;
    return readPlainNumber(t, v);
}

double VbVal(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; ++digits; }
    }
    if (digits == 0) return 0.0;
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        size_t ed = 0;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) { ++j; ++ed; }
        // An exponent counts only with a digit after it: "2e3" gives 2000, but "2e+" and "2em"
        // give 2.
        if (ed > 0) end = j;
    }
    std::string num = text.substr(start, end - start);
    if (!num.empty() && num[0] == '+') num.erase(0, 1);
    double v = 0.0;
    auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    // A number outside the range of double, such as "1e999", also gives 0.
    if (res.ec != std::errc()) return 0.0;
    return v;
}

double VbRound(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const int old = std::fegetround();
    // In this mode nearbyint rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4
    // at no decimals. The mode belongs to the whole thread, so the old one is put back.
    std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(v * scale) / scale;
    std::fesetround(old);
    return r;
}

std::string trim(const std::string& s) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Only A to Z change, so the bytes of UTF-8 characters stay intact.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string toLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), asciiLower);
    return s;
}

std::string toUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), asciiUpper);
    return s;
}

bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && toLower(a) == toLower(b);
}

} // namespace orv
