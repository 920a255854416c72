// The `list` command: the binding table as a readable listing grouped by page and layer.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bindings/control_key.h"
#include "console/commands.h"
#include "console/listing_names.h"
#include "desktop/console_writer.h"
#include "desktop/text_convert.h"

namespace tavrick {
namespace {

// Column widths counted in code points, not bytes, so accented names line up; a longer text is
// written whole and pushes the rest of its row to the right.
constexpr std::size_t k_label_width = 22;
constexpr std::size_t k_action_width = 34;

void append_padded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  std::size_t count = 0;
  // Counts code points by stepping over each sequence by the length decode_utf8 reports: "nấc" is
  // 5 bytes but 3 code points, so at width 22 it gets 19 spaces.
  for (std::size_t at = 0; at < text.size(); at += decode_utf8(text, at).length) {
    ++count;
  }
  if (count < width) {
    out.append(width - count, ' ');
  }
}

std::string joined(std::string_view a, std::string_view between, std::string_view b) {
  std::string text(a);
  text += between;
  text += b;
  return text;
}

// One overload per alternative of the action's variant; std::visit in listing_description does not
// compile when an alternative has no overload it can take.
struct Describe {
  std::string operator()(const Adjust& a) const {
    // Example: key "light.exposure" with scale 0.05 gives "light.exposure (±0.05/nấc)".
    return joined(a.key, " (±", shortest_decimal(a.scale)) + "/nấc)";
  }
  std::string operator()(const QuickAdjust& a) const {
    return joined(a.key, "", " trên mọi ảnh đang chọn");
  }
  std::string operator()(const MaskAdjust& a) const { return joined("mask: ", "", a.key); }
  std::string operator()(const CropAngle&) const { return "xoay thẳng ảnh (crop.angle)"; }
  std::string operator()(const CropMove&) const { return "dịch khung crop"; }
  std::string operator()(const CropScale&) const { return "co giãn khung crop"; }
  std::string operator()(const Turn& t) const {
    if (t.ccw == nullptr || t.cw == nullptr) {
      std::abort();  // the table's turns always name both actions
    }
    // Recurses into listing_description for each direction, so the two sides are described by the
    // same rules as any other action.
    return "← " + listing_description(*t.ccw) + "  |  → " + listing_description(*t.cw);
  }
  std::string operator()(const ThumbSize&) const { return "cỡ ảnh thu nhỏ"; }
  std::string operator()(const Command& c) const {
    // A command without parameters prints its method alone, with no trailing space.
    return c.params.empty() ? std::string(c.method) : joined(c.method, " ", c.params);
  }
  std::string operator()(const UiCommand& c) const { return joined(c.method, " ", c.params); }
  std::string operator()(const Reset& r) const {
    // A single key is named; any other count, zero included, is given as a number: three keys give
    // "reset 3 thông số".
    if (r.keys.size() == 1) {
      return joined("reset ", "", r.keys.front());
    }
    return "reset " + std::to_string(r.keys.size()) + " thông số";
  }
  std::string operator()(const MaskReset& r) const { return joined("mask: reset ", "", r.key); }
  std::string operator()(const ToggleFlag& f) const { return joined("bật/tắt cờ ", "", f.flag); }
  std::string operator()(const ToggleFilter& f) const {
    return joined("bật/tắt lọc ", "", f.filter);
  }
  std::string operator()(const Preset& p) const {
    return "preset ô " + std::to_string(p.slot) + " (★ favorite trước)";
  }
  std::string operator()(const FocusApp&) const { return "đưa Sorvic lên trước"; }
  std::string operator()(const SelectOnlyCurrent&) const { return "chỉ giữ ảnh đang xem"; }
  std::string operator()(const Unsupported& u) const {
    return joined("✗ chưa hỗ trợ — ", "", u.reason);
  }
};

}  // namespace

std::string listing_description(const Action& action) {
  return std::visit(Describe{}, action.value);
}

std::string map_listing(std::span<const Binding> table) {
  // Ordered by (page index, layer number); each group keeps table order.
  std::map<std::pair<std::size_t, std::uint64_t>, std::vector<const Binding*>> groups;
  std::size_t unsupported = 0;
  for (const Binding& binding : table) {
    // Counted over the whole table, including rows that end up in no group below.
    if (std::holds_alternative<Unsupported>(binding.action.value)) {
      ++unsupported;
    }
    const KeyFieldReading reading = read_key_fields(binding.key);
    // A key whose page or layer field does not read joins no group and prints no row, but still
    // counts in the closing total.
    if (reading.page && reading.layer) {
      // The map key (page index, layer) sorts groups by page, then layer; pointers into table keep
      // each group in table order and are used only before this function returns.
      groups[{static_cast<std::size_t>(*reading.page), *reading.layer}].push_back(&binding);
    }
  }

  std::string out;
  for (const auto& [group, bindings] : groups) {
    const Page page = static_cast<Page>(group.first);
    // Each group opens with a heading such as "══ Crop — giữ Fn (chỉ phần khác Chỉnh ảnh)".
    out += "\n══ ";
    out += page_title(page);
    out += " — ";
    out += layer_title(group.second);
    out += page_note(page);
    out += '\n';
    for (const Binding* binding : bindings) {
      out += "  ";
      // Row layout: two spaces, control name padded to 22, a space, device action padded to 34, "
      // → " and the description.
      append_padded(out, listing_control_label(binding->key), k_label_width);
      out += ' ';
      append_padded(out, binding->device_action, k_action_width);
      out += " → ";
      out += listing_description(binding->action);
      out += '\n';
    }
  }
  out += '\n';
  // table.size() counts every row, grouped or not.
  out += std::to_string(table.size());
  out += " ô, ";
  out += std::to_string(unsupported);
  out += " ô chưa có lệnh Sorvic tương đương.\n";
  return out;
}

int list_command() {
  write_output(Stream::out, map_listing(binding_table()));
  return 0;
}

}  // namespace tavrick
