#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace NumberText {

namespace {

// Wide enough for any double in fixed notation (309 integer digits) with the
// largest precision the program asks for.
constexpr std::size_t kBufferSize = 400;

} // namespace

std::string fixed(double value, int decimals, int minWidth)
{
    char buffer[kBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (static_cast<int>(text.size()) < minWidth) {
        // Zeros go after the sign, as printf's '0' flag puts them; infinities
        // and NaN are padded with blanks in front.
        const std::size_t padding = static_cast<std::size_t>(minWidth) - text.size();
        if (std::isfinite(value))
            text.insert(text.front() == '-' ? 1 : 0, padding, '0');
        else
            text.insert(0, padding, ' ');
    }
    return text;
}

std::string general(double value, int significant)
{
    char buffer[kBufferSize];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant);
    return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

std::size_t readLeading(std::string_view text, double& out)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    std::size_t digits = start;
    // from_chars takes a '-' but, unlike strtod, no '+'.
    if (digits < text.size() && text[digits] == '+' &&
        !(digits + 1 < text.size() && (text[digits + 1] == '-' || text[digits + 1] == '+')))
        ++digits;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + digits, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0;
    out = value;
    return static_cast<std::size_t>(result.ptr - text.data());
}

} // namespace NumberText
