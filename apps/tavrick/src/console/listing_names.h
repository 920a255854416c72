#pragma once
// The names by which the map listing and the map page call pages, layers and controls.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "bindings/control_key.h"

namespace tavrick {

/// The title of a page in listings: "Chỉnh ảnh", "Crop", …, "Lưới ảnh (Library)". Pure.
[[nodiscard]] std::string_view page_title(Page page);

/// What follows a layer title for pages that list only what differs from loupe
/// (" (chỉ phần khác Chỉnh ảnh)"), or the empty text. Pure.
[[nodiscard]] std::string_view page_note(Page page);

/// "thường", "giữ Fn", "Custom Mode", "Custom Mode + giữ Fn"; "?" for any other number. Pure.
[[nodiscard]] std::string_view layer_title(std::uint64_t layer);

/// The name of the control that `key` binds, as the listing prints it: "xoay " and the knob
/// label (or "CC {n}") for a rotation, the button label (or "note {n}") otherwise. A number
/// field that does not read counts as 0. Pure.
[[nodiscard]] std::string listing_control_label(std::string_view key);

/// The parts one after another. (Joining a text literal and a temporary string with + makes
/// g++ 12 warn falsely at the optimisation of release builds.) Pure.
[[nodiscard]] std::string cat(std::initializer_list<std::string_view> parts);

/// The shortest decimal text that reads back as `value`, never with an exponent and without a
/// trailing point: 1 → "1", 0.05 → "0.05", 50 → "50". Pure.
[[nodiscard]] std::string shortest_decimal(double value);

}  // namespace tavrick
