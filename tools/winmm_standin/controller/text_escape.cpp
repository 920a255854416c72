// UTF-8 and escapes to UTF-16 units for the controller's commands.

#include "text_escape.h"

#include "protocol.h"

namespace winmm_standin {

namespace {

constexpr char32_t k_replacement = 0xFFFD;

/// Decodes the code point at `at` and moves past it; U+FFFD for a malformed sequence.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  // `at` moves past the lead byte before any check, so each malformed lead yields exactly one
  // U+FFFD and decoding goes on at the next byte.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) {
    return lead;
  }
  // Leads 0xC0–0xDF take 1 extra byte, 0xE0–0xEF take 2, and 0xF0 and above take 3. A stray
  // continuation byte (0x80–0xBF) gives 0 and becomes U+FFFD. A sequence cut short by the end of
  // the text also gives U+FFFD.
  const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || at + extra > text.size()) {
    return k_replacement;
  }
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9 this gives (0x03 << 6) |
  // 0x29 = 0xE9.
  char32_t value = lead & (0x3F >> extra);
  for (std::size_t i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xC0) != 0x80) {
      // `at` still points at the bad byte here, so that byte is decoded again as a lead of its
      // own.
      return k_replacement;
    }
    value = (value << 6) | (next & 0x3F);
    ++at;
  }
  return value;
}

void append_code_point(std::u16string& out, char32_t value) {
  // U+1F600 becomes 0xF600 after the subtraction, then D83D (D800 + 0x3D) and DE00 (DC00 + 0x200).
  // Values above 0x10FFFF become U+FFFD. Values below 0x10000, surrogates included, pass through
  // as one unit.
  if (value >= 0x10000 && value <= 0x10FFFF) {
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(value > 0x10FFFF ? k_replacement : value));
  }
}

void append_utf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
    return;
  }
  const int extra = value < 0x800 ? 1 : value < 0x10000 ? 2 : 3;
  // `(0xF00 >> (extra + 1)) & 0xFF` gives the lead prefix: 0xC0, 0xE0 or 0xF0 for 1, 2 or 3 extra
  // bytes.
  out.push_back(static_cast<char>(((0xF00 >> (extra + 1)) & 0xFF) | (value >> (6 * extra))));
  for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6) {
    out.push_back(static_cast<char>(0x80 | ((value >> shift) & 0x3F)));
  }
}

}  // namespace

std::string escape_utf16(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit < 0xE000) {
      out += "\\u";
      append_hex(out, unit, 4);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string unescape_utf16(std::string_view text) {
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto unit = text.substr(at, 2) == "\\u" && at + 6 <= text.size()
                          ? units_from_hex(text.substr(at + 2, 4))
                          : std::nullopt;
    if (unit) {
      out += *unit;
      at += 6;
    } else {
      append_code_point(out, next_code_point(text, at));
    }
  }
  return out;
}

}  // namespace winmm_standin
