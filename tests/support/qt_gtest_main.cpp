// Test main for every test program that touches Qt: one QApplication on the
// offscreen platform, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvantaTests");
    QApplication::setApplicationName("Orvanta Pro Tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
