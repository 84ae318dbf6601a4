#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "testsupport/CommaDecimalLocale.h"

namespace {

// printf in the C locale: what the texts the program exchanges always held.
std::string printed(const char* format, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

constexpr double kSamples[] = {0.0, -0.0, 0.5, -0.25, 1000.5, 123456789.125, 1e-7, -3.0e12, 0.1 + 0.2, 59.9996,
                               1e300, std::numeric_limits<double>::infinity()};

} // namespace

// The expectations come from printf in the C locale, the test program's own.
TEST(NumberText, FormatsLikePrintfInTheCLocaleUnderEveryLocale)
{
    std::vector<std::string> expected;
    for (const double v : kSamples)
        for (const char* format : {"%.3f", "%f", "%05.3f", "%.17g", "%g"})
            expected.push_back(printed(format, v));
    const auto formatted = [] {
        std::vector<std::string> texts;
        for (const double v : kSamples)
            for (const std::string& text : {NumberText::fixed(v, 3), NumberText::fixed(v, 6),
                                            NumberText::fixed(v, 3, 5), NumberText::general(v, 17),
                                            NumberText::general(v, 6)})
                texts.push_back(text);
        return texts;
    };
    EXPECT_EQ(formatted(), expected);

    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    EXPECT_EQ(formatted(), expected);
}

TEST(NumberText, ReadsTheLeadingNumberLikeStrtodInTheCLocale)
{
    struct Case {
        const char* text;
        std::size_t used;
        double value;
    };
    constexpr Case kCases[] = {
        {"1000.5", 6, 1000.5},     {"1000,5", 4, 1000.0}, {"  -.25x", 6, -0.25}, {"+2.5e3", 6, 2500.0},
        {"7e1x", 3, 70.0},         {"5.", 2, 5.0},        {"1e", 1, 1.0},        {"", 0, -1.0},
        {"abc", 0, -1.0},          {"+-1", 0, -1.0},      {"1e999", 0, -1.0},
    };
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    for (const Case& c : kCases) {
        double value = -1.0;
        EXPECT_EQ(NumberText::readLeading(c.text, value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
