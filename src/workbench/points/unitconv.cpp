/*
 * Turns the text of an input box into the text of a result: convert picks the conversion, reads
 * the input as a number or as degrees, minutes and seconds, and prints the outcome. Decimal
 * degrees are the common form of an angle, which parseDms returns and formatDms takes. Unreadable
 * input comes back as an error text in the Result.
 */
#include "unitconv.h"
#include "geofunc.h"
#include "common/numtext.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <vector>

namespace orv::UNIT_CONVERTER {

namespace {
constexpr double kPi = Geofunc::kPi;
constexpr double kFoot = 0.3048;
constexpr double kMilesPerMetre = 0.000621371192;

// Succeeds only when the whole text is one finite number, so "12x" fails. from_chars takes no
// leading plus, hence the skip, and it does accept "inf" and "nan", which isfinite turns away.
bool readC(const std::string& s, double& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

std::string stripBlanks(const std::string& s) { return trim(s); }

const std::string kTypeMismatch = "Error Number 13 Type mismatch";
} // namespace

std::optional<double> parseNumber(const std::string& text) {
    const std::string t = stripBlanks(text);
    double v = 0;
    // The "." form goes first, so "1.234" is 1.234 even where the locale groups thousands with a
    // ".".
    if (readC(t, v)) return v;
    bool ok = false;
    double lv = QLocale::system().toDouble(QString::fromStdString(t), &ok);
    if (ok && std::isfinite(lv)) return lv;
    return std::nullopt;
}

std::optional<double> parseDms(const std::string& text) {
    std::string t = stripBlanks(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t = stripBlanks(t.substr(1));
    }
    // Split at anything that is not part of a number.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : t) {
        if ((c >= '0' && c <= '9') || c == '.') cur += c;
        else if (!cur.empty()) {
            parts.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    double v = 0, scale = 1;
    for (const auto& p : parts) {
        double x = 0;
        if (!readC(p, x)) return std::nullopt;
        // Each part weighs a sixtieth of the one before: "45 30 18" gives 45 + 30/60 + 18/3600 =
        // 45.505.
        v += x / scale;
        scale *= 60;
    }
    return negative ? -v : v;
}

std::string plain(double v) { return fmtG15(v); }

std::string formatDms(double dd) {
    const bool negative = dd < 0;
    // Work in whole micro-seconds of arc so that rounding carries into the
    // minutes and degrees instead of showing 60 seconds.
    const double total = std::nearbyint(std::fabs(dd) * 3600.0 * 1e6);
    // For 1.9999999999 degrees the total rounds to 7200000000, which leaves no seconds, 120
    // minutes and so "2 0 0".
    const double micro = std::fmod(total, 60.0 * 1e6);
    const double minutesTotal = (total - micro) / (60.0 * 1e6);
    const double m = std::fmod(minutesTotal, 60.0);
    const double d = (minutesTotal - m) / 60.0;
    // A negative value that rounds to zero loses its sign, so "-0 0 0" is not shown.
    std::string s = (negative && total > 0 ? "-" : "") + plain(d) + " " + plain(m) + " " + plain(micro / 1e6);
    return s;
}

Result convert(int index, const std::string& input) {
    Result r;
    auto number = [&](double& v) {
        auto p = parseNumber(input);
        if (!p) {
            // An empty box counts as 0 except for the length conversions
            // that have always refused it.
            if (stripBlanks(input).empty() && index < 10) {
                v = 0;
                return true;
            }
            r.error = kTypeMismatch;
            return false;
        }
        v = *p;
        return true;
    };
    auto angle = [&](double& v) {
        if (stripBlanks(input).empty()) {
            v = 0;
            return true;
        }
        auto p = parseDms(input);
        if (!p) {
            r.error = kTypeMismatch;
            return false;
        }
        v = *p;
        return true;
    };
    double v = 0;
    switch (index) {
    case 0: if (!angle(v)) return r; r.text = plain(v); break;
    case 1: if (!number(v)) return r; r.text = formatDms(v); break;
    case 2: if (!angle(v)) return r; r.text = plain(v * kPi / 180.0); break;
    case 3: if (!number(v)) return r; r.text = formatDms(v * 180.0 / kPi); break;
    // Cases 4 to 7 convert between degrees and a unit with 400 to the full circle: 90 * 10 / 9 is
    // 100.
    case 4: if (!angle(v)) return r; r.text = plain(v * 10.0 / 9.0); break;
    case 5: if (!number(v)) return r; r.text = formatDms(v * 9.0 / 10.0); break;
    case 6: if (!number(v)) return r; r.text = plain(v * 10.0 / 9.0); break;
    case 7: if (!number(v)) return r; r.text = plain(v * 9.0 / 10.0); break;
    case 8: if (!number(v)) return r; r.text = plain(v * kFoot); break;
    case 9: if (!number(v)) return r; r.text = plain(v / kFoot); break;
    case 10: if (!number(v)) return r; r.text = plain(v * kMilesPerMetre); break;
    case 11: if (!number(v)) return r; r.text = plain(v / kMilesPerMetre); break;
    // An index outside 0..11 returns with ok false and both texts empty.
    default: return r;
    }
    r.ok = true;
    return r;
}

} // namespace orv::UNIT_CONVERTER
