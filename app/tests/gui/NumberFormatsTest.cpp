// The application object takes the user's locale for the C library when it
// starts (Qt does so for every category); numbers in exchanged texts must
// still be read and written with a decimal point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/SafeGuiApplication.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/Display.h"

namespace {

// Starts the application under a German user locale, prints what the C
// library then reads and writes, and exits with 0 when both use a point.
[[noreturn]] void startUnderGermanUserLocale()
{
    setenv("LC_ALL", testsupport::CommaDecimalLocale::kName, 1);
    static int argc = 1;
    static char name[] = "app_gui_tests";
    static char* argv[] = {name, nullptr};
    SafeGuiApplication application(argc, argv);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.3f", 0.5);
    const double read = std::strtod("1000.5", nullptr);
    std::fprintf(stderr, "time %s printed %s read %.1f\n", std::setlocale(LC_TIME, nullptr), printed, read);
    std::exit(std::string(printed) == "0.500" && read == 1000.5 ? 0 : 1);
}

} // namespace

TEST(ApplicationObject, NumbersKeepTheDecimalPointUnderAGermanUserLocale)
{
    testsupport::requireDisplay();
    {
        testsupport::CommaDecimalLocale german;
        ASSERT_TRUE(german.active()) << german.problem();
    }
    // A fresh process: the application object can be made only once, and the
    // user's locale is taken from the environment when it is made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUnderGermanUserLocale(), ::testing::ExitedWithCode(0),
                "time de_DE.UTF-8 printed 0.500 read 1000.5");
}
