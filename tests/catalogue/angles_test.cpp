#include "catalogue/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct DmsCase {
    const char* text;
    std::optional<double> expected;  // nullopt: the text is refused
};

TEST(Angles, DmsToDecimalReadsAngleTexts) {
    const DmsCase cases[] = {
        {"35 30 00E", 35.5},
        {"35.5", 35.5},
        {"-35 30", -35.5},
        {"35 30W", -35.5},
        {"33 24S", -33.4},
        {"33 24s", -33.4},
        {"-33 24S", -33.4},          // both signs mean one negation
        {"35 30 S", -35.5},          // a blank before the letter
        {"35 30 W", -35.5},
        {"  35   30  N ", 35.5},     // runs of blanks
        {"15 00 00E", 15.0},
        {"0 30 14.4W", -(30.0 / 60 + 14.4 / 3600)},
        {"12abc", 12.0},
        {"", 0.0},
        {"N", 0.0},
        {"35 30 15 20", std::nullopt}, // the seconds piece keeps its blank
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = orv::DmsToDecimal(c.text);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) EXPECT_NEAR(*v, *c.expected, 1e-12);
    }
}

struct OutCase {
    double value;
    bool isLatitude;
    const char* dms;
    const char* dm;
};

TEST(Angles, DecimalToDmsAndDmWriteTexts) {
    const OutCase cases[] = {
        {35.5, true, "35 30 00N", "35 30N"},
        {-0.504, false, "0 30 14.4W", "0 30.24W"},
        {-122.25, false, "122 15 00W", "122 15W"},
        {0.0, true, "0 00 00N", "0 00N"},
        {0.0, false, "0 00 00E", "0 00E"},
        {-33.4, true, "33 24 00S", "33 24S"},
        {12.0 + 5.0 / 60 + 7.25 / 3600, true, "12 05 07.25N", "12 05.12083N"},
        // Seconds that round to 60.00 carry into the minutes, and minutes
        // into the degrees.
        {35.5 + 59.999 / 3600, true, "35 31 00N", "35 30.99998N"},
        {35.0 + 59.0 / 60 + 59.996 / 3600, false, "36 00 00E", "35 59.99993E"},
        // Minutes that round to 60.00000 carry into the degrees.
        {35.0 + 59.9999999 / 60, true, "36 00 00N", "36 00N"},
        // Exact halves at the last decimal round to even.
        {0.125 / 3600, true, "0 00 00.12N", "0 00.00208N"},
        {0.375 / 3600, true, "0 00 00.38N", "0 00.00625N"},
        {1.125 / 3600, false, "0 00 01.12E", "0 00.01875E"},
        {0.000125 / 60, true, "0 00 00.01N", "0 00.00012N"},
        {0.000375 / 60, true, "0 00 00.02N", "0 00.00038N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(orv::DecimalToDms(c.value, c.isLatitude), c.dms);
        EXPECT_EQ(orv::DecimalToDm(c.value, c.isLatitude), c.dm);
    }
}

TEST(Angles, TextsReadBackToTheirValue) {
    for (double v : {35.5, -0.504, -122.25, 12.0 + 5.0 / 60 + 7.25 / 3600}) {
        auto back = orv::DmsToDecimal(orv::DecimalToDms(v, false));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, v, 0.005 / 3600);
    }
}

} // namespace
