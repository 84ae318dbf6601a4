#pragma once

// Switches the process to German number formats (decimal comma, a point
// between thousands) for the life of the scope: the C library's locale for
// every category, and the global C++ locale that new streams take. Code
// whose text leaves or enters the program must read and write the same under
// it as under the C locale.
//
// A machine without the locale cannot run these checks: the test fails with
// the reason instead of passing unchecked (scripts/install-deps.sh generates
// it). Use
//
//     testsupport::CommaDecimalLocale german;
//     ASSERT_TRUE(german.active()) << german.problem();

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace testsupport {

class CommaDecimalLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    CommaDecimalLocale() : previousC_(std::setlocale(LC_ALL, nullptr)), previousGlobal_(std::locale())
    {
        try {
            std::locale::global(std::locale(kName));
        } catch (const std::runtime_error&) {
            problem_ = "the locale de_DE.UTF-8 is not installed: run scripts/install-deps.sh, which generates it";
            return;
        }
        if (*std::localeconv()->decimal_point != ',')
            problem_ = "the locale de_DE.UTF-8 has no decimal comma";
    }
    ~CommaDecimalLocale()
    {
        std::locale::global(previousGlobal_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return problem_ == nullptr; }
    const char* problem() const { return problem_; }

private:
    std::string previousC_;
    std::locale previousGlobal_;
    const char* problem_ = nullptr;
};

} // namespace testsupport
