// Titles of pages and layers and names of controls in listings.

#include "console/listing_names.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "driver/labels.h"

namespace tavrick {
namespace {

// Appended after the layer title of every page but Chỉnh ảnh and Lưới ảnh, whose listings hold
// only what differs from the Chỉnh ảnh page.
constexpr std::string_view k_not_loupe_note = " (chỉ phần khác Chỉnh ảnh)";

struct PageTitle {
  std::string_view title;
  std::string_view note;
};

/// By `Page` in enum order.
constexpr std::array<PageTitle, 7> k_page_titles = {{
    {"Chỉnh ảnh", ""},
    {"Crop", k_not_loupe_note},
    {"Remove (xoá vết)", k_not_loupe_note},
    {"Mắt đỏ", k_not_loupe_note},
    {"Masking", k_not_loupe_note},
    {"Chọn cân bằng trắng", k_not_loupe_note},
    {"Lưới ảnh (Library)", ""},
}};

constexpr std::array<std::string_view, 4> k_layer_titles = {"thường", "giữ Fn", "Custom Mode",
                                                            "Custom Mode + giữ Fn"};

}  // namespace

std::string_view page_title(Page page) {
  // at() throws std::out_of_range for a Page value past the seven entries instead of reading
  // beyond the array; page_note does the same.
  return k_page_titles.at(static_cast<std::size_t>(page)).title;
}

std::string_view page_note(Page page) {
  return k_page_titles.at(static_cast<std::size_t>(page)).note;
}

std::string_view layer_title(std::uint64_t layer) {
  // Numbers 0 to 3 name the four layers; any other number, such as 4, gives "?" rather than
  // indexing out of range.
  return layer < k_layer_titles.size() ? k_layer_titles[layer] : "?";
}

std::string listing_control_label(std::string_view key) {
  // Kind "r" picks the rotation name; every other kind, including one that does not read, falls to
  // the button name. Example: kind "r", number 3, no knob label gives "xoay CC 3".
  const KeyFieldReading reading = read_key_fields(key);
  const std::uint8_t number = reading.number.value_or(0);
  if (reading.kind == "r") {
    return "xoay " + knob_label(number).value_or("CC " + std::to_string(number));
  }
  return button_label(number).value_or("note " + std::to_string(number));
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

std::string shortest_decimal(double value) {
  char buffer[400];
  // chars_format::fixed without a precision gives the shortest fixed text; 400 bytes hold the
  // longest one of any finite double, the 309 digits of the largest value or the 324 decimal
  // places of the smallest.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end.ptr);
}

}  // namespace tavrick
