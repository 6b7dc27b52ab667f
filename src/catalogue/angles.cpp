/*
 * Converts between angle texts and decimal degrees in both directions. DmsToDecimal is the lenient
 * reader, which stops at the first foreign character; readAngleText checks the shape of the whole
 * text first and then lets DmsToDecimal work out the value. The two writers take the hemisphere
 * from the sign, split the absolute value and carry a rounded 60 upwards.
 */
#include "angles.h"
#include "common/numtext.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace orv {

namespace {

// A piece of an angle text: digits with at most one point, at least one digit.
std::optional<double> pieceValue(const std::string& p) {
    if (p.empty()) return 0.0;
    bool digit = false;
    int points = 0;
    for (char c : p) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.') ++points;
        else return std::nullopt;
    }
    if (!digit || points > 1) return std::nullopt;
    double v = 0;
    // from_chars ignores the locale, so the point is the decimal separator everywhere; the end
    // check demands that the whole piece was used.
    auto res = std::from_chars(p.data(), p.data() + p.size(), v);
    if (res.ec != std::errc() || res.ptr != p.data() + p.size()) return std::nullopt;
    return v;
}

// "00.##" style: at least two integer digits, up to `decimals` decimals
// without trailing zeros, no point when nothing follows it.
std::string twoDigitText(double v, int decimals) {
    std::string s = fmtFixed(v, decimals);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    size_t intLen = s.find('.');
    if (intLen == std::string::npos) intLen = s.size();
    if (intLen < 2) s.insert(0, 2 - intLen, '0');
    return s;
}

char hemisphere(double v, bool isLatitude) {
    // Zero counts as north or east.
    if (isLatitude) return v >= 0 ? 'N' : 'S';
    return v >= 0 ? 'E' : 'W';
}

} // namespace

std::optional<double> DmsToDecimal(const std::string& text) {
    std::string t = trim(text);
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        t.erase(0, 1);
    }
    std::string taken;
    for (char c : t) {
        if ((c >= '0' && c <= '9') || c == '.' || c == ' ') {
            taken += c;
            continue;
        }
        // The letter sets the sign and does not flip it: "-12S" is -12, the same as "12S".
        if (c == 'W' || c == 'w' || c == 'S' || c == 's') negative = true;
        break;
    }
    // Blanks before the hemisphere letter and runs of blanks separate
    // nothing: "35 30 S" reads as "35 30S".
    std::vector<std::string> pieces;
    std::string cur;
    for (char c : trim(taken)) {
        // Only the first two pieces end at a blank. In "35 30 15 20" the third becomes "15 20",
        // which pieceValue refuses.
        if (c == ' ' && pieces.size() < 2) {
            if (!cur.empty()) pieces.push_back(cur);
            cur.clear();
        } else if (c != ' ' || (!cur.empty() && cur.back() != ' ')) {
            cur += c;
        }
    }
    if (!cur.empty()) pieces.push_back(cur);
    double result = 0;
    const double div[3] = {1.0, 60.0, 3600.0};
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto v = pieceValue(pieces[i]);
        if (!v) return std::nullopt;
        result += *v / div[i];
    }
    return negative ? -result : result;
}

bool readAngleText(const std::string& text, double& v) {
    std::string t = trim(text);
    if (!t.empty() && std::string("NSEWnsew").find(t.back()) != std::string::npos) {
        t.pop_back();
        t = trim(t);
    }
    size_t k = !t.empty() && t[0] == '-' ? 1 : 0;
    int pieces = 0;
    while (k < t.size()) {
        size_t end = t.find(' ', k);
        if (end == std::string::npos) end = t.size();
        const std::string piece = t.substr(k, end - k);
        // The empty check is needed because pieceValue takes an empty piece as 0; it turns away "-
        // 35".
        if (++pieces > 3 || !pieceValue(piece) || piece.empty()) return false;
        k = t.find_first_not_of(' ', end);
        if (k == std::string::npos) k = t.size();
    }
    if (pieces == 0) return false;
    auto a = DmsToDecimal(text);
    if (!a || !std::isfinite(*a)) return false;
    v = *a;
    return true;
}

std::string DecimalToDms(double degrees, bool isLatitude) {
    const char hem = hemisphere(degrees, isLatitude);
    double v = std::fabs(degrees);
    long d = static_cast<long>(std::floor(v));
    double m = (v - d) * 60.0;
    long mi = static_cast<long>(std::floor(m));
    double s = VbRound((m - mi) * 60.0, 2);
    // Rounding can reach 60: 35.99999999 gives 59 minutes and 60.00 seconds, which becomes 60
    // minutes and 0 seconds, then "36 00 00N". Seconds must carry before minutes.
    while (s >= 60.0) {
        ++mi;
        s = std::floor(s - 60.0);
    }
    while (mi >= 60) {
        ++d;
        mi -= 60;
    }
    std::string mt = std::to_string(mi);
    if (mt.size() < 2) mt.insert(0, 2 - mt.size(), '0');
    return std::to_string(d) + " " + mt + " " + twoDigitText(s, 2) + hem;
}

std::string DecimalToDm(double degrees, bool isLatitude) {
    const char hem = hemisphere(degrees, isLatitude);
    double v = std::fabs(degrees);
    long d = static_cast<long>(std::floor(v));
    // Rounded before the carry test, so that 59.9999994 minutes turn into a whole degree and are
    // not written as 60.
    double m = VbRound((v - d) * 60.0, 5);
    while (m >= 60.0) {
        m -= 60.0;
        ++d;
    }
    return std::to_string(d) + " " + twoDigitText(m, 5) + hem;
}

} // namespace orv
