// The start-up's set-up of the locale: what the user sees stays in the
// user's locale (Qt's numbers, the system's messages); what files, command
// lines and libraries get is sound (numbers with ".", ASCII letter case).
// Runs in whatever locale the suite is started with.
#include <QLocale>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

TEST(UserLocale, StartUpKeepsWhatTheUserSeesAndMakesNumbersAndLettersSound) {
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    ASSERT_NE(user, static_cast<locale_t>(0));
    EXPECT_EQ(QLocale::system().decimalPoint().toStdString(), nl_langinfo_l(RADIXCHAR, user));
    EXPECT_STREQ(std::strerror(ENOENT), strerror_l(ENOENT, user));
    freelocale(user);

    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::toupper('i'), 'I');
    EXPECT_EQ(std::tolower('I'), 'i');
    EXPECT_EQ(strcasecmp("GTIFF", "GTiff"), 0);
}
