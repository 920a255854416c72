// The groups of the surface's controls in the order the map page draws them.

#include "console/surface_layout.h"

#include <array>

namespace tavrick {
namespace {

// These are the same notes as the `button` fields of k_colour_modes, drawn as the colour grid.
constexpr std::uint8_t k_mode_buttons[] = {98, 99, 100, 101};
constexpr std::uint8_t k_light_knobs[] = {33, 34, 35, 36, 37, 38, 39, 40};
constexpr std::uint8_t k_d_knobs[] = {41, 42};
constexpr std::uint8_t k_lower_knobs[] = {44, 45, 46};
constexpr std::uint8_t k_crop_knob[] = {48};
constexpr std::uint8_t k_arrows[] = {76, 77, 78, 79};
constexpr std::uint8_t k_c_buttons[] = {49, 50, 51, 52, 53, 54};
// The five star notes begin at k_first_star: star k is note 65 + k.
constexpr std::uint8_t k_stars[] = {66, 67, 68, 69, 70};
constexpr std::uint8_t k_presets[] = {80, 81, 82, 83, 84, 85, 86, 87};
// Listed in drawing order, not numeric order.
constexpr std::uint8_t k_functions[] = {95, 96, 92, 93, 88, 97, 102, 114, 115, 116};
// Built from the header's constants, so this group and the bridge's own handling of these notes
// use the same numbers.
constexpr std::uint8_t k_modifiers[] = {k_note_fn, k_note_custom_mode, k_note_col};

// The size 11 must equal the number of initializers. Each group's span views one of the static
// arrays above.
constexpr std::array<SurfaceGroup, 11> k_groups = {{
    {"Núm màu: Hue / Sat / Lum / B&W", GroupForm::colour_grid, k_mode_buttons},
    {"Tám núm chỉnh ảnh", GroupForm::knobs, k_light_knobs},
    {"D1, D2", GroupForm::knobs, k_d_knobs},
    {"Shadows, Clarity, Contrast", GroupForm::knobs, k_lower_knobs},
    {"Núm Crop (to)", GroupForm::knobs, k_crop_knob},
    {"Mũi tên", GroupForm::buttons, k_arrows},
    {"Fn, Custom Mode, Col", GroupForm::modifiers, k_modifiers},
    {"C1 – C6", GroupForm::buttons, k_c_buttons},
    {"Sao / nhãn màu (Col đổi hàng)", GroupForm::star_rows, k_stars},
    {"P1 – P8", GroupForm::buttons, k_presets},
    {"Nút chức năng", GroupForm::buttons, k_functions},
}};

// Each mode's first knob is eight (k_colour_knobs) past the previous one: Hue sends CC 1–8, Sat
// 9–16, Lum 17–24 and B&W 25–32.
constexpr std::array<ColourMode, 4> k_colour_modes = {{
    {"Hue", 1, 98},
    {"Sat", 9, 99},
    {"Lum", 17, 100},
    {"B&W", 25, 101},
}};

}  // namespace

// The span views static storage, so it stays valid for the life of the program.
std::span<const SurfaceGroup> surface_groups() { return k_groups; }

std::span<const ColourMode> colour_modes() { return k_colour_modes; }

}  // namespace tavrick
