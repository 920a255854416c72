// The map page: one sheet per page and layer, each control of the surface in its group with the
// binding that the bridge's lookup finds for it there.

#include "console/map_page.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "bindings/control_key.h"
#include "bindings/control_map.h"
#include "console/commands.h"
#include "console/listing_names.h"
#include "console/plain_description.h"
#include "console/surface_layout.h"
#include "driver/input.h"
#include "driver/labels.h"

namespace tavrick {
namespace {

// Order of the sheets and of the index rows: each page gives four sheets in layer order, 7 × 4 =
// 28, the page count the introduction gives for the printout.
constexpr std::array<Page, 7> k_pages = {Page::loupe,   Page::crop, Page::remove, Page::redEye,
                                         Page::masking, Page::wb,   Page::library};
// Layers 0 to 3; modifiers() reads bit 0 as Fn held and bit 1 as Custom Mode on, so layer 3 is
// both.
constexpr Layer k_layer_count = 4;

/// When the editing application shows each page, by `Page` in enum order.
constexpr std::array<std::string_view, 7> k_page_places = {
    "Sorvic đang chỉnh một ảnh, không mở công cụ nào",
    "đang mở công cụ crop",
    "đang mở công cụ xoá vết",
    "đang mở công cụ mắt đỏ",
    "đang mở công cụ mask",
    "đang chọn điểm cân bằng trắng (ống hút)",
    "đang xem lưới ảnh",
};

/// How the user reaches each layer.
constexpr std::array<std::string_view, k_layer_count> k_layer_ways = {
    "không giữ Fn, Custom Mode tắt",
    "giữ Fn trong lúc xoay hoặc bấm, Custom Mode tắt",
    "Custom Mode bật (bấm Custom Mode một lần), không giữ Fn",
    "Custom Mode bật và giữ Fn",
};

// Escapes the four characters that matter in element text and in the double-quoted attributes this
// page writes; every other byte, UTF-8 sequences included, passes unchanged.
void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// The same text is a section's id and the index cell's link target, e.g. "{page_name}-2" for layer
// 2, so both take it from here.
std::string sheet_id(Page page, Layer layer) {
  return std::string(page_name(page)) + "-" + std::to_string(layer);
}

/// Writes one sheet and records the bindings it shows as its own.
class SheetWriter {
 public:
  // Holds references only: the map, the shared set and the output must outlive the writer;
  // map_page makes a fresh one for each sheet.
  SheetWriter(const ControlMap& map, std::set<const Binding*>& shown, std::string& out, Page page,
              Layer layer)
      : m_map(map), m_shown(shown), m_out(out), m_page(page), m_layer(layer) {}

  void write(std::string_view version) {
    m_out += cat({"<section class=\"sheet\" id=\"", sheet_id(m_page, m_layer), "\" data-page=\"",
                  page_name(m_page), "\" data-layer=\"", std::to_string(m_layer), "\">\n"});
    header(version);
    // The colour grid fills the left part; the other groups flow through two balanced columns
    // beside it.
    m_out += "<div class=\"board\">\n<div class=\"left\">\n";
    // surface_groups is walked twice, colour grids first into the left column and every other form
    // after, each pass keeping the groups' own order.
    for (const SurfaceGroup& group : surface_groups()) {
      if (group.form == GroupForm::colour_grid) {
        write_group(group);
      }
    }
    m_out += "</div>\n<div class=\"rest\">\n";
    for (const SurfaceGroup& group : surface_groups()) {
      if (group.form != GroupForm::colour_grid) {
        write_group(group);
      }
    }
    m_out += "</div>\n</div>\n</section>\n";
  }

 private:
  void header(std::string_view version) {
    m_out += "<header><h2>";
    append_escaped(m_out, page_title(m_page));
    m_out += " — ";
    append_escaped(m_out, layer_title(m_layer));
    m_out += "</h2><p class=\"where\">";
    append_escaped(m_out, k_page_places.at(static_cast<std::size_t>(m_page)));
    m_out += "; ";
    append_escaped(m_out, k_layer_ways.at(m_layer));
    m_out += ".</p><p class=\"rule\">";
    m_out += lookup_rule();
    m_out +=
        "</p><p class=\"legend\">Khung liền: việc của phím ở đây · khung gạch, chữ nghiêng "
        "↩: lấy từ nơi ghi sau ↩ · — chưa gán: phím không làm gì. Hình vẽ theo nhóm phím, "
        "không theo tỉ lệ. tavrick ";
    append_escaped(m_out, version);
    m_out += "</p></header>\n";
  }

  // The lookup order of this page and layer, in words.
  std::string_view lookup_rule() const {
    // These texts give the fallback order in words and are not derived from lookup_binding. Lưới
    // ảnh layer 0 has no fallback; its other layers fall back only to its layer 0. Chỉnh ảnh layer
    // 0 gets no rule text at all.
    if (m_page == Page::library) {
      return m_layer == 0 ? "Lưới ảnh không lấy phím của Chỉnh ảnh: phím không gán ở đây không "
                            "làm gì."
                          : "Phím không gán ở lớp này làm như ở Lưới ảnh — thường (↩ thường); "
                            "Lưới ảnh không lấy phím của Chỉnh ảnh.";
    }
    if (m_page == Page::loupe) {
      return m_layer == 0 ? "" : "Phím không gán ở lớp này làm như ở lớp thường (↩ thường).";
    }
    // Other pages: layer 0 falls back to Chỉnh ảnh; other layers try Chỉnh ảnh in the same layer,
    // then this page in layer 0, then Chỉnh ảnh in layer 0.
    return m_layer == 0
               ? "Phím không gán riêng ở đây làm như ở Chỉnh ảnh (↩ Chỉnh ảnh)."
               : "Phím không gán ở đây trong lớp này làm như ở Chỉnh ảnh cùng lớp (↩ Chỉnh "
                 "ảnh), rồi như ở đây trong lớp thường (↩ thường), rồi như ở Chỉnh ảnh lớp thường "
                 "(↩ Chỉnh ảnh, thường).";
  }

  void write_group(const SurfaceGroup& group) {
    m_out += "<div class=\"group\"><h3>";
    append_escaped(m_out, group.title);
    m_out += "</h3>\n";
    // The colour grid goes into the style sheet's four-column .colour grid, every other form into
    // the two-column .controls grid.
    m_out += group.form == GroupForm::colour_grid ? "<div class=\"colour\">\n"
                                                  : "<div class=\"controls\">\n";
    switch (group.form) {
      case GroupForm::colour_grid:
        colour_grid();
        break;
      case GroupForm::knobs:
        for (const std::uint8_t number : group.numbers) {
          knob(number);
        }
        break;
      case GroupForm::buttons:
        for (const std::uint8_t number : group.numbers) {
          button(number);
        }
        break;
      case GroupForm::star_rows:
        for (const std::uint8_t star : group.numbers) {
          star_button(star);
        }
        break;
      case GroupForm::modifiers:
        modifiers();
        break;
    }
    m_out += "</div>\n";
    m_out += "</div>\n";
  }

  // The mode buttons head the columns of the knobs they switch to.
  void colour_grid() {
    for (const ColourMode& mode : colour_modes()) {
      button(mode.button);
    }
    // Row i holds knob first_knob + i of each mode in turn, so with four modes in the four grid
    // columns each column is one mode's knobs, under its mode button from the first row.
    for (std::uint8_t knob_index = 0; knob_index < k_colour_knobs; ++knob_index) {
      for (const ColourMode& mode : colour_modes()) {
        knob(static_cast<std::uint8_t>(mode.first_knob + knob_index));
      }
    }
  }

  void open_control(std::string_view shape, std::string_view name) {
    m_out += "<div class=\"control ";
    m_out += shape;
    m_out += "\"><div class=\"name\">";
    append_escaped(m_out, name);
    m_out += "</div>";
  }

  void knob(std::uint8_t number) {
    // A knob without a label is named "CC {n}"; its rotation and its press are looked up
    // separately.
    open_control("knob", knob_label(number).value_or(cat({"CC ", std::to_string(number)})));
    slot(ControlKind::rotation, number, "xoay");
    slot(ControlKind::press, number, "nhấn");
    m_out += "</div>\n";
  }

  void button(std::uint8_t number) {
    open_control("button", button_label(number).value_or(cat({"note ", std::to_string(number)})));
    // A plain button has one press slot with no how-label.
    slot(ControlKind::press, number, "");
    m_out += "</div>\n";
  }

  // One button of the row that sends a star or a colour label, as Col last switched it.
  void star_button(std::uint8_t star) {
    // The label note sits at the same offset from k_first_label as the star from k_first_star:
    // star k_first_star + 2 shows as "nút 3", with note k_first_label + 2 in its second slot.
    const auto label = static_cast<std::uint8_t>(star - k_first_star + k_first_label);
    open_control("button", cat({"nút ", std::to_string(star - k_first_star + 1)}));
    // Both slots are presses, of two different notes, each titled by that note's button label or
    // by nothing.
    slot(ControlKind::press, star, button_label(star).value_or(""));
    slot(ControlKind::press, label, button_label(label).value_or(""));
    m_out += "</div>\n";
  }

  // Fn, Custom Mode and Col are the bridge's own; only a tap of Fn is looked up, in the layer
  // without Fn.
  void modifiers() {
    const bool fn_held = (m_layer & 1u) != 0;
    const bool custom_mode = (m_layer & 2u) != 0;
    open_control("button", "Fn");
    if (fn_held) {
      fixed_slot("", "đang giữ Fn: lớp này");
    } else {
      // With bit 0 clear, m_layer + 1 is the same layer with Fn held: 0 gives 1, 2 gives 3.
      fixed_slot("giữ", cat({"sang lớp ", layer_title(m_layer + 1u)}));
      // Fn is looked up only here, as a press of k_note_fn in a layer without Fn; in the Fn layers
      // its slot is fixed text.
      slot(ControlKind::press, k_note_fn, "chạm");
    }
    m_out += "</div>\n";
    open_control("button", "Custom Mode");
    // Custom Mode and Col get fixed text only and are never looked up, so no row can become shown
    // through them.
    fixed_slot("bấm", custom_mode ? "tắt Custom Mode (đang bật)" : "bật Custom Mode");
    m_out += "</div>\n";
    open_control("button", button_label(k_note_col).value_or("Col"));
    fixed_slot("bấm", "hàng sao ↔ nhãn màu (thiết bị tự đổi)");
    m_out += "</div>\n";
  }

  // A fixed slot looks nothing up and records nothing in m_shown.
  void fixed_slot(std::string_view how, std::string_view text) {
    m_out += "<div class=\"slot fixed\">";
    if (!how.empty()) {
      m_out += "<span class=\"how\">";
      append_escaped(m_out, how);
      m_out += "</span> ";
    }
    m_out += "<span class=\"desc\">";
    append_escaped(m_out, text);
    m_out += "</span></div>";
  }

  void slot(ControlKind kind, std::uint8_t number, std::string_view how) {
    // Returns the row the bridge would use here, possibly one of another page or layer; its key is
    // parsed back below to learn which.
    const Binding* binding = lookup_binding(m_map, m_page, m_layer, kind, number);
    // Starts as this sheet's own fields, so from is defined even when nothing is bound.
    ControlKeyFields from{m_page, m_layer, kind, number};
    if (binding != nullptr) {
      // The lookup finds only keys that control_key writes, so they always read back.
      const auto read = parse_control_key(binding->key);
      if (!read) {
        std::abort();
      }
      from = *read;
    }
    // Own only when the found row's page and layer are this sheet's; the class chosen here picks
    // the solid, dashed or dotted frame of the style sheet.
    const bool own = binding != nullptr && from.page == m_page && from.layer == m_layer;
    m_out += "<div class=\"slot ";
    m_out += binding == nullptr ? "empty" : own ? "own" : "fallback";
    m_out += "\" data-control=\"";
    // Named from this sheet's page, layer, kind and number, not from the found row's key.
    append_escaped(m_out, listing_control_label(control_key(m_page, m_layer, kind, number)));
    m_out += '"';
    if (binding != nullptr) {
      // data-from is "{page_name}/{layer}" of the row used; title shows the device action and its
      // listing description on hover.
      m_out += cat(
          {" data-from=\"", page_name(from.page), "/", std::to_string(from.layer), "\" title=\""});
      append_escaped(m_out,
                     cat({binding->device_action, " → ", listing_description(binding->action)}));
      m_out += '"';
    }
    m_out += '>';
    if (!how.empty()) {
      m_out += "<span class=\"how\">";
      append_escaped(m_out, how);
      m_out += "</span> ";
    }
    if (binding == nullptr) {
      m_out += "<span class=\"none\">— chưa gán</span></div>";
      return;
    }
    if (own) {
      // Only own bindings are recorded, so a row counts as shown only on the sheet of its own key;
      // reaching it as a fallback elsewhere does not count.
      m_shown.insert(binding);
    } else {
      m_out += "<span class=\"from\">";
      m_out += from_text(from);
      m_out += "</span> ";
    }
    m_out += "<span class=\"label\">";
    append_escaped(m_out, action_label(binding->device_action));
    m_out += "</span> <span class=\"desc\">";
    append_escaped(
        m_out, plain_description(binding->action).value_or(listing_description(binding->action)));
    m_out += "</span></div>";
  }

  // Where a fallback comes from, relative to this sheet: "↩ Chỉnh ảnh", "↩ thường" or both.
  std::string from_text(const ControlKeyFields& from) const {
    // Example on Crop layer 2: a row from Chỉnh ảnh layer 0 gives "↩ Chỉnh ảnh, thường", one from
    // Crop layer 0 gives "↩ thường", one from Chỉnh ảnh layer 2 gives "↩ Chỉnh ảnh".
    std::string text = "↩ ";
    if (from.page != m_page) {
      text += page_title(from.page);
    }
    if (from.layer != m_layer) {
      text += from.page != m_page ? ", " : "";
      text += layer_title(from.layer);
    }
    return text;
  }

  const ControlMap& m_map;
  std::set<const Binding*>& m_shown;
  std::string& m_out;
  Page m_page;
  Layer m_layer;
};

// One row per page in k_pages order, one column per layer; each cell links to the id that sheet_id
// gives its sheet.
void write_index(std::string& out) {
  out += "<table class=\"index\"><tr><th>Màn hình</th>";
  for (Layer layer = 0; layer < k_layer_count; ++layer) {
    out += "<th>";
    append_escaped(out, layer_title(layer));
    out += "</th>";
  }
  out += "</tr>\n";
  for (const Page page : k_pages) {
    out += "<tr><th>";
    append_escaped(out, page_title(page));
    out += "</th>";
    for (Layer layer = 0; layer < k_layer_count; ++layer) {
      out += cat({"<td><a href=\"#", sheet_id(page, layer), "\">"});
      append_escaped(out, layer_title(layer));
      out += "</a></td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

}  // namespace

std::expected<std::string, std::string> map_page(std::span<const Binding> table,
                                                 std::string_view version) {
  // Built once from table and shared by all 28 sheets; shown gathers, across them, each row some
  // sheet shows as its own.
  const ControlMap map = ControlMap::build(table);
  std::set<const Binding*> shown;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"vi\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Bản đồ phím Loupedeck+ cho Orvalen Sorvic</title>\n<style>\n";
  out += map_page_style();
  out += "</style>\n</head>\n<body>\n<div class=\"intro\">\n";
  out += map_page_introduction();
  write_index(out);
  out += "<p class=\"version\">tavrick ";
  append_escaped(out, version);
  out += "</p>\n</div>\n";
  for (const Page page : k_pages) {
    for (Layer layer = 0; layer < k_layer_count; ++layer) {
      SheetWriter(map, shown, out, page, layer).write(version);
    }
  }
  out += "</body>\n</html>\n";

  // Membership is by address, so this check relies on lookup_binding returning pointers to the
  // rows of table itself; the first row not shown gives the error and the page built so far is
  // dropped.
  for (const Binding& row : table) {
    if (!shown.contains(&row)) {
      std::string error = "row ";
      error += row.key;
      error += " (";
      error += row.device_action;
      error +=
          ") is shown on no sheet: its control is in no group of the map, its page or layer is "
          "not drawn, or an earlier row has its key";
      return std::unexpected(std::move(error));
    }
  }
  return out;
}

}  // namespace tavrick
