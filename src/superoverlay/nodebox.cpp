#include "nodebox.h"

namespace orv {

namespace {

// Halves the edge pair (a, b) once per level of the path; on the north-south
// axis digits 1 and 2 keep the half next to a, on the west-east axis 1 and 3.
// Returns false for an invalid path.
bool halve(const int q[4], double& a, double& b, bool northSouth) {
    int depth = 0;
    for (int k = 0; k < 4; ++k)
        if (q[k] != 0) depth = k + 1;
    if (depth == 0) return false;
    for (int k = 0; k < depth; ++k) {
        const int d = q[k];
        if (d < 1 || d > 4) return false;
        const double m = (a + b) / 2;
        const bool keepFirst = northSouth ? (d == 1 || d == 2) : (d == 1 || d == 3);
        if (keepFirst)
            b = m;
        else
            a = m;
    }
    return true;
}

double edge(int q1, int q2, int q3, int q4, double first, double second, bool northSouth, bool wantFirst) {
    const int q[4] = {q1, q2, q3, q4};
    double a = first, b = second;
    if (!halve(q, a, b, northSouth)) return 0;
    return wantFirst ? a : b;
}

} // namespace

double GetTileNorth(int q1, int q2, int q3, int q4, double north, double south, double, double) {
    return edge(q1, q2, q3, q4, north, south, true, true);
}
double GetTileSouth(int q1, int q2, int q3, int q4, double north, double south, double, double) {
    return edge(q1, q2, q3, q4, north, south, true, false);
}
double GetTileWest(int q1, int q2, int q3, int q4, double, double, double west, double east) {
    return edge(q1, q2, q3, q4, west, east, false, true);
}
double GetTileEast(int q1, int q2, int q3, int q4, double, double, double west, double east) {
    return edge(q1, q2, q3, q4, west, east, false, false);
}

NodeBox nodeBox(const NodeBox& t, const std::array<int, 4>& q) {
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0) return t; // the top node
    NodeBox r;
    r.north = GetTileNorth(q[0], q[1], q[2], q[3], t.north, t.south, t.west, t.east);
    r.south = GetTileSouth(q[0], q[1], q[2], q[3], t.north, t.south, t.west, t.east);
    r.east = GetTileEast(q[0], q[1], q[2], q[3], t.north, t.south, t.west, t.east);
    r.west = GetTileWest(q[0], q[1], q[2], q[3], t.north, t.south, t.west, t.east);
    return r;
}

} // namespace orv
