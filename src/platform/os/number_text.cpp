#include "platform/os/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{

// The length of the space that opens text, 0 when it opens with none: the characters Qt counts
// as spaces, in UTF-8.
size_t LeadingSpace(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (text.size() >= 2 && c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) // U+0085, U+00A0
        return 2;
    if (text.size() < 3)
        return 0;
    const unsigned b1 = byte(1), b2 = byte(2);
    const unsigned code = ((c & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if ((c & 0xF0u) != 0xE0u || (b1 & 0xC0u) != 0x80u || (b2 & 0xC0u) != 0x80u)
        return 0;
    const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202F || code == 0x205F || code == 0x3000;
    return space ? 3 : 0;
}

// The length of the space that closes text, 0 when it closes with none.
size_t TrailingSpace(std::string_view text)
{
    for (size_t length : {size_t{1}, size_t{2}, size_t{3}})
        if (text.size() >= length && LeadingSpace(text.substr(text.size() - length)) == length)
            return length;
    return 0;
}

constexpr std::string_view kTypographicMinus = "\xE2\x88\x92"; // U+2212

} // namespace

bool ZnReadNumber(std::string_view text, double *value)
{
    while (size_t n = LeadingSpace(text))
        text.remove_prefix(n);
    while (size_t n = TrailingSpace(text))
        text.remove_suffix(n);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    } else if (text.starts_with(kTypographicMinus)) {
        negative = true;
        text.remove_prefix(kTypographicMinus.size());
    }
    // One sign only: the digits follow it.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    double read = 0.0;
    const char *end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, read, std::chars_format::general);
    // NaN fails the range comparison too.
    if (result.ec != std::errc() || result.ptr != end || !(read <= std::numeric_limits<float>::max()) ||
        (read != 0.0 && static_cast<float>(read) == 0.0f))
        return false;
    *value = negative ? -read : read;
    return true;
}
