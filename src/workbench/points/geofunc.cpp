/*
 * Works in radians behind an interface of degrees and nautical miles, keeping no state between
 * calls. Distance is the central angle in minutes of arc; the course uses that angle only to
 * reject antipodal points. The two destination functions each solve the whole problem and keep one
 * half of the answer.
 */
#include "geofunc.h"

#include <cmath>

namespace orv::Geofunc {

namespace {
double radToDeg(double r) { return r * 180.0 / kPi; }

// Both ends stay as they are: 190 becomes -170, but 180 and -180 are each kept.
double normaliseLongitude(double lon) {
    // fmod first: a start longitude such as 1e20 never gets below 180 by
    // taking 360 away, one step at a time.
    lon = std::fmod(lon, 360.0);
    while (lon > 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

// Central angle between two points, stable for near and far points alike.
double centralAngle(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2), dl = DegToRad(lon2 - lon1);
    const double a = std::cos(p2) * std::sin(dl);
    const double b = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    // acos(c) alone would lose digits near 0 and 180 degrees, where the cosine is almost flat.
    return std::atan2(std::hypot(a, b), c);
}

struct Destination {
    double lat, lon;
};

Destination destination(double lat1, double lon1, double course, double dist) {
    const double p1 = DegToRad(lat1), l1 = DegToRad(lon1), th = DegToRad(course);
    // Half a circle is 10800 minutes of arc, so 60 miles give one degree.
    const double d = dist * kPi / 10800.0;
    const double sinp2 = std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(th);
    // Rounding can push the sine just past 1, where asin gives NaN.
    const double p2 = std::asin(std::fmax(-1.0, std::fmin(1.0, sinp2)));
    const double l2 = l1 + std::atan2(std::sin(th) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * sinp2);
    return {radToDeg(p2), normaliseLongitude(radToDeg(l2))};
}
} // namespace

double DegToRad(double deg) { return deg * kPi / 180.0; }

double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2) {
    if (lat1 == lat2 && lon1 == lon2) return 0.0;
    return radToDeg(centralAngle(lat1, lon1, lat2, lon2)) * 60.0;
}

double GreatCircleCourse(double lat1, double lon1, double lat2, double lon2) {
    // Tested before the poles, so a start at a pole is answered when the longitudes match;
    // identical points give 180.
    if (lon1 == lon2) return lat1 >= lat2 ? 180.0 : 0.0;
    if (std::fabs(lat1) >= 90.0) throw NavError("A course cannot start at a pole");
    const double ang = centralAngle(lat1, lon1, lat2, lon2);
    if (std::fabs(ang - kPi) < 1e-12) throw NavError("The two points are antipodal: every course leads there");
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2), dl = DegToRad(lon2 - lon1);
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double c = radToDeg(std::atan2(y, x));
    if (c < 0) c += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (c >= 360.0) c -= 360.0;
    return c;
}

double DestinationLatitude(double lat1, double lon1, double course, double dist) {
    return destination(lat1, lon1, course, dist).lat;
}

double DestinationLongitude(double lat1, double lon1, double course, double dist) {
    return destination(lat1, lon1, course, dist).lon;
}

} // namespace orv::Geofunc
