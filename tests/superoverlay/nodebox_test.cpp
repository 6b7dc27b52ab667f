#include "superoverlay/nodebox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace orv;

namespace {

struct BoxCase {
    std::array<int, 4> q;
    double n, s, e, w;
};

// The worked example: top box north 50, south 40, west 10, east 20.
const BoxCase kCases[] = {
    {{1, 0, 0, 0}, 50, 45, 15, 10},   {{2, 0, 0, 0}, 50, 45, 20, 15},
    {{3, 0, 0, 0}, 45, 40, 15, 10},   {{4, 0, 0, 0}, 45, 40, 20, 15},
    {{4, 1, 0, 0}, 45, 42.5, 17.5, 15}, {{2, 3, 1, 4}, 46.875, 46.25, 16.25, 15.625},
    {{1, 1, 1, 1}, 50, 49.375, 10.625, 10}, {{4, 4, 4, 4}, 40.625, 40, 20, 19.375},
    // Invalid paths give 0 from every function.
    {{0, 0, 0, 0}, 0, 0, 0, 0}, {{1, 0, 3, 0}, 0, 0, 0, 0}, {{0, 2, 0, 0}, 0, 0, 0, 0},
    {{5, 0, 0, 0}, 0, 0, 0, 0}, {{1, 2, 5, 0}, 0, 0, 0, 0},
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(NodeBox, WorkedExampleAndInvalidPaths) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.q[0] << c.q[1] << c.q[2] << c.q[3]);
        EXPECT_EQ(GetTileNorth(c.q[0], c.q[1], c.q[2], c.q[3], 50, 40, 10, 20), c.n);
        EXPECT_EQ(GetTileSouth(c.q[0], c.q[1], c.q[2], c.q[3], 50, 40, 10, 20), c.s);
        EXPECT_EQ(GetTileEast(c.q[0], c.q[1], c.q[2], c.q[3], 50, 40, 10, 20), c.e);
        EXPECT_EQ(GetTileWest(c.q[0], c.q[1], c.q[2], c.q[3], 50, 40, 10, 20), c.w);
    }
}

TEST(NodeBox, NegativeCoordinatesAndAxisIndependence) {
    const NodeBox b = nodeBox(NodeBox{-33.5, -34.5, 151.25, 150.25}, {2, 3, 0, 0});
    EXPECT_EQ(b.north, -33.75);
    EXPECT_EQ(b.south, -34);
    EXPECT_EQ(b.east, 151);
    EXPECT_EQ(b.west, 150.75);
    // North and south do not depend on west and east, and the reverse.
    EXPECT_EQ(GetTileNorth(2, 3, 0, 0, -33.5, -34.5, 0, 0), -33.75);
    EXPECT_EQ(GetTileWest(2, 3, 0, 0, 0, 0, 150.25, 151.25), 150.75);
}

// Every box equals, bit for bit, the one that halving its parent gives, and
// four children share their parent's mid-lines exactly: checked on an
// awkward box at every level down to four digits.
TEST(NodeBox, ChildrenTileTheirParentBitForBit) {
    const NodeBox top{51.123456789012345, 40.987654321098765, 20.333333333333332, -10.1};
    std::function<void(std::array<int, 4>, int)> walk = [&](std::array<int, 4> q, int depth) {
        const NodeBox p = nodeBox(top, q);
        if (depth == 4) return;
        const double m = (p.north + p.south) / 2, c = (p.west + p.east) / 2;
        for (int d = 1; d <= 4; ++d) {
            auto cq = q;
            cq[static_cast<size_t>(depth)] = d;
            const NodeBox k = nodeBox(top, cq);
            EXPECT_TRUE(sameBits(k.north, d <= 2 ? p.north : m));
            EXPECT_TRUE(sameBits(k.south, d <= 2 ? m : p.south));
            EXPECT_TRUE(sameBits(k.west, d % 2 == 1 ? p.west : c));
            EXPECT_TRUE(sameBits(k.east, d % 2 == 1 ? c : p.east));
            walk(cq, depth + 1);
        }
    };
    walk({0, 0, 0, 0}, 0);
    EXPECT_TRUE(sameBits(nodeBox(top, {1, 1, 1, 1}).north, top.north));
    EXPECT_TRUE(sameBits(nodeBox(top, {4, 4, 4, 4}).east, top.east));
}
