// The key rule of the number boxes, shared by the translator's boxes and
// the vector style dialog's height box.
#include "common/formhelpers.h"

#include <gtest/gtest.h>

#include <string>

using orv::keyAccepted;

TEST(KeyRule, DigitsControlsAndLength) {
    const std::string digits = "0123456789";
    struct Case {
        std::string allowed;
        int maxLength, lengthAfter, code;
        bool accepted;
    };
    const Case cases[] = {
        {digits, 6, 1, '7', true},
        {digits, 6, 1, 'a', false},
        {digits, 6, 1, '.', false},
        {".0123456789", 6, 3, '.', true},
        {digits, 6, 6, '1', true},   // a sixth character
        {digits, 6, 7, '1', false},  // no seventh
        {digits, 6, 7, 8, true},     // Backspace on a full box
        {digits, 6, 7, 1, true},     // Ctrl+A
        {digits, 6, 7, 9, true},     // Tab moves on
        {digits, 6, 0, 127, false},
        {"0123456789-.", -1, 40, '-', true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyAccepted(c.allowed, c.maxLength, c.lengthAfter, c.code), c.accepted)
            << c.code << " after " << c.lengthAfter;
    for (int c : {3, 22, 24}) EXPECT_TRUE(keyAccepted(digits, 6, 7, c)) << c;
}
