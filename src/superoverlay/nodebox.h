#pragma once
// Boxes of the tile nodes of a super-overlay. Each level below the top
// halves the box of the level above along both axes and keeps the quadrant
// named by the node's digit: 1 north-west, 2 north-east, 3 south-west,
// 4 south-east; 0 marks a level that is not part of the path.
#include <array>

namespace orv {

struct NodeBox {
    double north = 0, south = 0, east = 0, west = 0;
};

// One edge of the node box of the path q1..q4 under the top box. A path of
// depth 0, or one with a digit other than 1 to 4 up to its depth, gives 0.
// Every midpoint is taken from the two edges of the previous level's box.
double GetTileNorth(int q1, int q2, int q3, int q4, double north, double south, double west, double east);
double GetTileSouth(int q1, int q2, int q3, int q4, double north, double south, double west, double east);
double GetTileWest(int q1, int q2, int q3, int q4, double north, double south, double west, double east);
double GetTileEast(int q1, int q2, int q3, int q4, double north, double south, double west, double east);

// The four edges at once, from the same rule.
NodeBox nodeBox(const NodeBox& top, const std::array<int, 4>& q);

} // namespace orv
