#pragma once
// The controls of the surface as the groups they form, for the map page. The drawing is grouped,
// not to scale: each group lists its controls in the order they are drawn.

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrick {

/// How a group is drawn.
enum class GroupForm : std::uint8_t {
  colour_grid,  ///< the eight colour knobs in their four modes, under the four mode buttons
  knobs,        ///< knobs that turn (CC n) and are pressed (note n)
  buttons,      ///< buttons (note n)
  star_rows,    ///< buttons that send a star note (the numbers) or a colour-label note, as Col
                ///< switched them
  modifiers,    ///< Fn, Custom Mode and Col, which the bridge handles itself
};

/// One group of controls; `numbers` are the CC and note numbers of its controls.
struct SurfaceGroup {
  std::string_view title;
  GroupForm form;
  std::span<const std::uint8_t> numbers;
};

/// One mode of the colour knobs: the CC of its first knob and the note of its mode button.
struct ColourMode {
  std::string_view name;
  std::uint8_t first_knob;
  std::uint8_t button;
};

/// The groups in drawing order: the colour grid on its own, then the others. Static.
[[nodiscard]] std::span<const SurfaceGroup> surface_groups();

/// Hue, Sat, Lum and B&W: the colour knobs send CC first_knob … first_knob + 7 in each mode.
[[nodiscard]] std::span<const ColourMode> colour_modes();

/// The number of colour knobs (eight).
inline constexpr std::uint8_t k_colour_knobs = 8;

/// The note that the first star button sends in the star row, and what it sends in the colour
/// label row: star k is note k_first_star + k − 1, its label note k_first_label + k − 1.
inline constexpr std::uint8_t k_first_star = 66;
inline constexpr std::uint8_t k_first_label = 71;

/// Notes that the bridge handles itself, never looked up as ordinary presses.
inline constexpr std::uint8_t k_note_col = 65;
inline constexpr std::uint8_t k_note_fn = 110;
inline constexpr std::uint8_t k_note_custom_mode = 117;

}  // namespace tavrick
