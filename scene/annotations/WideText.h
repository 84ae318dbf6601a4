#pragma once

// Wide texts of the annotation records leave and enter the program as UTF-8
// (scan files, the journal, the class file). wchar_t holds one code point on
// this platform.

#include <optional>
#include <string>
#include <string_view>

namespace annotations {

// Code points that UTF-8 cannot carry (surrogates, beyond U+10FFFF) become
// U+FFFD, so that what is written always reads back.
std::string toUtf8(std::wstring_view text);
// Nothing for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates, cut sequences).
std::optional<std::wstring> fromUtf8(std::string_view bytes);

} // namespace annotations
