/*
 * Converts between wide text and UTF-8, one code point per wchar_t. The two directions treat bad
 * input differently: toUtf8() replaces it and carries on, fromUtf8() refuses the whole text. Both
 * rely on isScalarValue().
 */
#include "scene/annotations/WideText.h"

#include <cstdint>

namespace annotations {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Expects a scalar value; toUtf8() filters beforehand. The lead byte carries the top bits and each
// further byte six more: U+00FC becomes C3 BC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        // By way of an unsigned type, a negative wchar_t becomes a huge value and is replaced like
        // other invalid ones.
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        appendUtf8(out, isScalarValue(c) ? c : kReplacement);
    }
    return out;
}

std::optional<std::wstring> fromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - i < std::size_t(length))
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Smallest code point allowed for each length, which catches overlong forms: C0 AF decodes
        // to 0x2F, below the 0x80 that two bytes need. F4 90 80 80 gives 0x110000, passes this
        // test and fails isScalarValue().
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || !isScalarValue(c))
            return std::nullopt;
        out += static_cast<wchar_t>(c);
        i += std::size_t(length);
    }
    return out;
}

} // namespace annotations
