// Test main for every test program that touches Qt: one QApplication on the
// offscreen platform, then GoogleTest.
#include "common/userlocale.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // As the program does at start-up: the suite runs in the locale it is
    // started with, set up as the program sets up the user's.
    orv::setUpProcessLocale();
    QApplication::setOrganizationName("OrvantaTests");
    QApplication::setApplicationName("Orvanta Pro Tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
