#pragma once
// Great-circle navigation on a spherical earth. Latitudes and longitudes in
// decimal degrees (north and east positive), courses in degrees clockwise
// from north, distances in nautical miles (minutes of arc, 60 to a degree).
#include <stdexcept>

namespace orv::Geofunc {

// The value of pi the navigation functions have always used.
constexpr double kPi = 3.14159265358979;

// Raised for a computation that has no answer (a course from a pole, a
// course between antipodal points).
struct NavError : std::domain_error {
    using std::domain_error::domain_error;
};

double DegToRad(double deg);
double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2);
// Initial course, 0 up to (not including) 360.
double GreatCircleCourse(double lat1, double lon1, double lat2, double lon2);
double DestinationLatitude(double lat1, double lon1, double course, double dist);
// Longitude reached, -180 to 180.
double DestinationLongitude(double lat1, double lon1, double course, double dist);

} // namespace orv::Geofunc
