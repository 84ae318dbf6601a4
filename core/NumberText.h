#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Numbers in text that leaves or enters the program (files, exports, the
// automation socket). The C library's printf and strtod follow the process
// locale, which a toolkit or plug-in may switch to one with a decimal comma;
// these never do: always a point, never digit grouping.
namespace NumberText {

// printf's "%.<decimals>f", zero-padded to minWidth characters like "%0<minWidth>.<decimals>f".
std::string fixed(double value, int decimals, int minWidth = 0);
// printf's "%.<significant>g" (six significant digits: an output stream's default).
std::string general(double value, int significant);

// Reads the decimal number at the start of text like strtod in the C locale:
// leading white space and a '+' are allowed, the rest of the text is not
// looked at. Returns the count of characters read, 0 (and out unchanged)
// when no number starts the text or it lies outside the range of a double.
std::size_t readLeading(std::string_view text, double& out);

} // namespace NumberText
