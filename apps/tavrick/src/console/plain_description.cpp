// Plain Vietnamese for the actions of the binding table: the names of the develop parameters,
// mask parameters, commands and filters that the table uses.

#include "console/plain_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "console/listing_names.h"

namespace tavrick {
namespace {

// A key paired with the text shown for it. Every table below is an array of these, and `named`
// searches it in order, so a key listed twice only ever gets its first text.
struct Named {
  std::string_view key;
  std::string_view name;
};

/// Develop parameters by key; the colour mixer's keys are built from the colours below.
constexpr Named k_parameters[] = {
    {"light.exposure", "độ phơi sáng"},
    {"light.blacks", "điểm đen"},
    {"light.whites", "điểm trắng"},
    {"light.highlights", "vùng sáng"},
    {"light.shadows", "vùng tối"},
    {"light.contrast", "độ tương phản"},
    {"color.saturation", "độ bão hoà màu"},
    {"color.vibrance", "độ rực màu"},
    {"wb.temp", "nhiệt độ màu (ấm / lạnh)"},
    {"wb.tint", "sắc lệch lục / hồng"},
    {"effects.dehaze", "khử sương mù"},
    {"effects.clarity", "độ trong"},
    {"effects.texture", "độ chi tiết bề mặt"},
    {"vignette.amount", "tối góc ảnh sau crop"},
    {"detail.sharpenAmount", "độ nét"},
    {"detail.sharpenRadius", "bán kính làm nét"},
    {"detail.sharpenMasking", "làm nét chỉ ở cạnh"},
    {"detail.nrLuminance", "khử nhiễu hạt"},
    {"detail.nrDetail", "giữ chi tiết khi khử nhiễu"},
    {"detail.nrColor", "khử nhiễu màu"},
    {"curve.shadows", "đường cong: vùng tối"},
    {"curve.darks", "đường cong: vùng hơi tối"},
    {"curve.lights", "đường cong: vùng hơi sáng"},
    {"curve.highlights", "đường cong: vùng sáng"},
    {"curve.splitShadows", "đường cong: ranh giới vùng tối"},
    {"curve.splitMid", "đường cong: ranh giới giữa"},
    {"curve.splitHighlights", "đường cong: ranh giới vùng sáng"},
    {"grading.shadows.hue", "màu phủ vùng tối: sắc"},
    {"grading.shadows.sat", "màu phủ vùng tối: độ đậm"},
    {"grading.highlights.hue", "màu phủ vùng sáng: sắc"},
    {"grading.highlights.sat", "màu phủ vùng sáng: độ đậm"},
    {"grading.balance", "cân bằng màu phủ sáng / tối"},
    {"calibration.redHue", "hiệu chuẩn màu gốc: sắc đỏ"},
    {"calibration.redSat", "hiệu chuẩn màu gốc: độ đậm đỏ"},
    {"calibration.greenSat", "hiệu chuẩn màu gốc: độ đậm lục"},
};

/// The colours of the mixer keys, in the surface's order.
constexpr Named k_colours[] = {
    {"red", "đỏ"},    {"orange", "cam"}, {"yellow", "vàng"}, {"green", "lục"},
    {"aqua", "ngọc"}, {"blue", "lam"},   {"purple", "tím"},  {"magenta", "hồng tím"},
};

/// What a mixer key ends with ("mixer.red.hue") or begins with ("bw.red").
constexpr Named k_mixer_parts[] = {
    {"hue", "sắc màu"},
    {"sat", "độ đậm màu"},
    {"lum", "độ sáng màu"},
};

/// Parameters of the active mask.
constexpr Named k_mask_parameters[] = {
    {"exposure", "độ phơi sáng"}, {"blacks", "điểm đen"},     {"whites", "điểm trắng"},
    {"saturation", "độ bão hoà"}, {"temp", "nhiệt độ màu"},   {"tint", "sắc lệch lục / hồng"},
    {"highlights", "vùng sáng"},  {"shadows", "vùng tối"},    {"contrast", "độ tương phản"},
    {"dehaze", "khử sương mù"},   {"clarity", "độ trong"},    {"texture", "độ chi tiết bề mặt"},
    {"noise", "khử nhiễu"},       {"moire", "khử vân moiré"}, {"defringe", "khử viền màu"},
};

/// Commands and requests whose parameter text is fixed, by method and exact parameter text.
struct FixedRequest {
  // `params` is compared byte for byte with the command's parameter text, not as parsed JSON. So
  // `{"key":"left","shift":true}` matches only with that member order and no spaces, and an empty
  // `params` matches only a command whose parameter text is empty.
  std::string_view method;
  std::string_view params;
  std::string_view text;
};

// request_text scans this table in order and tries it before any JSON parsing. Rows with the same
// method, such as the seven ui.key rows, differ only in their parameter text. Any parameter text
// listed here takes its fixed text instead of the varying_request form.
constexpr FixedRequest k_requests[] = {
    {"library.previous", "", "ảnh trước"},
    {"library.next", "", "ảnh sau"},
    {"library.selectAll", "", "chọn mọi ảnh"},
    {"panel.crop", "", "mở công cụ crop"},
    {"panel.remove", "", "mở công cụ xoá vết"},
    {"tool.brush", "", "mở mask cọ vẽ"},
    {"tool.radial", "", "mở mask hình tròn"},
    {"tool.linear", "", "mở mask chuyển dần"},
    {"tool.done", "", "xong, đóng công cụ"},
    {"develop.auto", "", "tự chỉnh (Auto)"},
    {"develop.wb", R"({"mode":"auto"})", "cân bằng trắng tự động"},
    {"develop.copy", "", "chép mọi thiết lập chỉnh"},
    {"develop.paste", "", "dán thiết lập đã chép"},
    {"develop.pastePrevious", "", "dán thiết lập của ảnh trước"},
    {"develop.reset", "", "xoá mọi chỉnh sửa của ảnh"},
    {"develop.resetSection", R"({"section":"mixer"})", "đặt lại cả bảng màu HSL"},
    {"develop.treatment", "", "đổi ảnh màu ↔ trắng đen"},
    {"edit.undo", "", "hoàn tác"},
    {"edit.redo", "", "làm lại"},
    {"dialog.export", "", "mở hộp xuất ảnh"},
    {"app.exportPrevious", "", "xuất ảnh như lần trước"},
    {"photo.virtualCopy", "", "tạo bản sao ảo"},
    {"photo.editInExternal", "", "mở ảnh trong trình sửa ngoài"},
    {"album.toggleTarget", "", "thêm / bỏ ảnh khỏi album đích"},
    {"crop.reset", "", "đặt lại khung crop"},
    {"crop.aspect", R"({"aspect":"toggle"})", "đổi chế độ tỉ lệ khung crop"},
    {"view.zoomToggle", "", "phóng to / thu về"},
    {"view.fullScreenPreview", "", "xem toàn màn hình"},
    {"view.beforeAfter", "", "so sánh trước / sau"},
    {"view.showOriginal", "", "chỉ xem ảnh gốc"},
    {"view.infoOverlay", "", "đổi thông tin hiện trên ảnh"},
    {"view.clipping", "", "hiện vùng mất chi tiết sáng / tối"},
    {"view.cropOverlay", "", "đổi lưới phủ khi crop"},
    {"view.cropOverlayOrientation", "", "xoay hướng lưới phủ crop"},
    {"view.gridToggle", "", "chuyển lưới ảnh ↔ chỉnh ảnh"},
    {"view.survey", "", "xem nhiều ảnh cạnh nhau"},
    {"view.compare", "", "so sánh hai ảnh"},
    {"brush.smaller", "", "cọ nhỏ lại"},
    {"brush.larger", "", "cọ to ra"},
    {"brush.featherLess", "", "viền cọ cứng hơn"},
    {"brush.featherMore", "", "viền cọ mềm hơn"},
    {"ui.key", R"({"key":"up"})", "phím ↑ (lên)"},
    {"ui.key", R"({"key":"down"})", "phím ↓ (xuống)"},
    {"ui.key", R"({"key":"left"})", "phím ← (sang trái)"},
    {"ui.key", R"({"key":"right"})", "phím → (sang phải)"},
    {"ui.key", R"({"key":"left","shift":true})", "chọn thêm ảnh bên trái"},
    {"ui.key", R"({"key":"right","shift":true})", "chọn thêm ảnh bên phải"},
    {"ui.key", R"({"key":"tab"})", "ẩn / hiện các bảng bên (Tab)"},
    {"ui.set", R"({"view":"detail","right":"edit"})", "sang màn hình chỉnh ảnh"},
    {"ui.set", R"({"view":"detail"})", "xem một ảnh lớn"},
    {"ui.set", R"({"view":"photoGrid"})", "xem lưới ảnh"},
    {"ui.set", R"({"mixerMode":"hue"})", "bảng màu HSL: sắc màu (Hue)"},
    {"ui.set", R"({"mixerMode":"sat"})", "bảng màu HSL: độ đậm (Sat)"},
    {"ui.set", R"({"mixerMode":"lum"})", "bảng màu HSL: độ sáng (Lum)"},
};

/// The photo label colours of the label and filter commands.
constexpr Named k_label_colours[] = {
    {"red", "đỏ"}, {"yellow", "vàng"}, {"green", "lục"}, {"blue", "lam"}, {"purple", "tím"},
};

// A linear search on exact key equality. The result views the static table's text, so it stays
// valid after the call; a key not in the table gives nothing.
std::optional<std::string_view> named(std::span<const Named> names, std::string_view key) {
  const auto found =
      std::ranges::find_if(names, [&](const Named& entry) { return entry.key == key; });
  if (found == names.end()) {
    return std::nullopt;
  }
  return found->name;
}

/// "mixer.{colour}.{part}" or "bw.{colour}".
std::optional<std::string> mixer_name(std::string_view key) {
  // After "bw." the rest must be exactly one colour key. So "bw.aqua" gives the black-and-white
  // brightness text for "ngọc", while "bw.aqua.lum" finds no colour and gives nothing.
  if (key.starts_with("bw.")) {
    if (const auto colour = named(k_colours, key.substr(3))) {
      return cat({"trắng đen: độ sáng màu ", *colour});
    }
    return std::nullopt;
  }
  if (!key.starts_with("mixer.")) {
    return std::nullopt;
  }
  // Skips the six characters of "mixer.", so "mixer.red.hue" leaves "red.hue", which is split at
  // its first dot.
  const std::string_view rest = key.substr(6);
  const std::size_t dot = rest.find('.');
  // A key with no second dot, such as "mixer.red", names no part.
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  const auto colour = named(k_colours, rest.substr(0, dot));
  // Everything after the first dot must be a whole part key, so "mixer.red.hue.x" fails because
  // "hue.x" is not in k_mixer_parts.
  const auto part = named(k_mixer_parts, rest.substr(dot + 1));
  if (!colour || !part) {
    return std::nullopt;
  }
  // The part comes before the colour: "mixer.blue.sat" gives "độ đậm màu lam".
  return cat({*part, " ", *colour});
}

// The fixed table is tried first and the mixer pattern second. No key in k_parameters begins with
// "mixer." or "bw.", so the order never changes a result.
std::optional<std::string> parameter_name(std::string_view key) {
  if (const auto name = named(k_parameters, key)) {
    return std::string(*name);
  }
  return mixer_name(key);
}

/// A step as a Vietnamese reader writes it: a decimal comma, no exponent (0.05 → "0,05").
std::string step_text(double value) {
  // fabs drops the sign, so a step of -0.05 and one of 0.05 both read "0,05". Every '.' is then
  // turned into a decimal comma.
  std::string text = shortest_decimal(std::fabs(value));
  std::ranges::replace(text, '.', ',');
  return text;
}

// For example, scale 0.05 gives "0,05 mỗi nấc".
std::string per_detent(double scale) { return cat({step_text(scale), " mỗi nấc"}); }

/// A percentage of the image: 0.01 → "1%", 0.002 → "0,2%".
std::string percent_text(double fraction) { return cat({step_text(fraction * 100.0), "%"}); }

/// The parameter object of a request or filter, or nothing when the text is not one.
std::optional<nlohmann::json> params_object(std::string_view text) {
  // The parse runs with no callback and with exceptions off, so malformed text yields a discarded
  // value instead of throwing. The object check then turns that, empty text, arrays, strings and
  // numbers all into nothing.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) {
    return std::nullopt;
  }
  return value;
}

/// An unsigned count member of an object, or nothing.
std::optional<std::uint64_t> count_member(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  // nlohmann::json stores a non-negative integer read from text as unsigned. So a rating of 3
  // passes, while -1, 3.0 and "3" are all refused.
  if (member == object.end() || !member->is_number_unsigned()) {
    return std::nullopt;
  }
  return member->get<std::uint64_t>();
}

/// A text member of an object, or nothing.
std::optional<std::string> text_member(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  // Only a JSON string counts; a number or boolean under the same name gives nothing.
  if (member == object.end() || !member->is_string()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

/// The commands whose text depends on a value in their parameters.
std::optional<std::string> varying_request(std::string_view method, std::string_view params) {
  // Parameter text that is not a JSON object, including empty text, has no varying description.
  const auto object = params_object(params);
  if (!object) {
    return std::nullopt;
  }
  const auto toggle = object->find("toggle");
  // Counts only when "toggle" is the boolean true; "toggle":1 or "toggle":false does not.
  const bool toggles = toggle != object->end() && toggle->is_boolean() && toggle->get<bool>();
  // With exactly two members, both "toggle" and a "rating" must be present and nothing else. For
  // example, {"rating":4,"toggle":true} gives "chấm 4 sao (bấm lại: bỏ)".
  if (method == "photo.rate" && object->size() == 2 && toggles) {
    if (const auto rating = count_member(*object, "rating")) {
      return cat({"chấm ", std::to_string(*rating), " sao (bấm lại: bỏ)"});
    }
  }
  // The only member must be "label", holding one of the five label colours. A label such as
  // "orange", which is not in k_label_colours, gives nothing.
  if (method == "photo.label" && object->size() == 1) {
    if (const auto label = text_member(*object, "label")) {
      if (const auto colour = named(k_label_colours, *label)) {
        return cat({"gắn nhãn màu ", *colour});
      }
    }
  }
  if (method == "crop.aspect" && object->size() == 1) {
    if (const auto aspect = text_member(*object, "aspect")) {
      const std::size_t x = aspect->find('x');
      // The 'x' must have text on both sides: "16x9" has x = 2, with 2 > 0 and 3 < 4, giving
      // "16:9", while "x9" and "16x" are refused. A decimal point becomes a comma, so "1.5x1"
      // reads "1,5:1".
      if (x != std::string::npos && x > 0 && x + 1 < aspect->size()) {
        std::string ratio = cat({aspect->substr(0, x), ":", aspect->substr(x + 1)});
        std::ranges::replace(ratio, '.', ',');
        return cat({"khung crop tỉ lệ ", ratio});
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> request_text(std::string_view method, std::string_view params) {
  // An exact fixed row wins first. Only when none matches are the parameters parsed as JSON for
  // the commands whose text varies.
  for (const FixedRequest& request : k_requests) {
    if (request.method == method && request.params == params) {
      return std::string(request.text);
    }
  }
  return varying_request(method, params);
}

std::optional<std::string> filter_text(std::string_view filter) {
  // A filter must be a JSON object with at most two members; anything larger is never described.
  const auto object = params_object(filter);
  if (!object || object->size() > 2) {
    return std::nullopt;
  }
  std::optional<std::string> shown;
  // The flag branch applies only when "flag" is the sole member. An unknown value such as "none"
  // leaves `shown` empty, and because the branches are exclusive the label and rating forms are
  // not tried.
  if (const auto flag = text_member(*object, "flag"); flag && object->size() == 1) {
    if (*flag == "pick") {
      shown = "ảnh có cờ chọn";
    } else if (*flag == "reject") {
      shown = "ảnh có cờ loại";
    }
  } else if (const auto label = text_member(*object, "label"); label && object->size() == 1) {
    if (const auto colour = named(k_label_colours, *label)) {
      shown = cat({"ảnh nhãn ", *colour});
    }
  } else if (const auto rating = count_member(*object, "rating");
             rating && text_member(*object, "ratingOp") == "atLeast") {
    // Comparing the optional with "atLeast" is false when "ratingOp" is missing or not a string.
    // For example, {"rating":3,"ratingOp":"atLeast"} gives "ảnh từ 3 sao trở lên".
    shown = cat({"ảnh từ ", std::to_string(*rating), " sao trở lên"});
  }
  if (!shown) {
    return std::nullopt;
  }
  // Each accepted filter gets the same prefix and the same note that pressing again removes the
  // filter.
  return cat({"lọc: ", *shown, " (bấm lại: bỏ lọc)"});
}

/// Resets of several keys: all of one part of the colour mixer, or a count.
std::optional<std::string> reset_text(std::span<const std::string_view> keys) {
  // A single key is described as resetting that parameter, or not at all when its key is unknown.
  if (keys.size() == 1) {
    if (const auto name = parameter_name(keys.front())) {
      return cat({"đặt lại ", *name});
    }
    return std::nullopt;
  }
  // With several keys, each part is tried in table order, and every key must be a known mixer key
  // ending in that part. The eight "mixer.*.sat" keys give "đặt lại độ đậm màu của cả 8 màu",
  // while mixed parts or any "bw." key give nothing.
  for (const Named& part : k_mixer_parts) {
    const std::string suffix = cat({".", part.key});
    // The emptiness check is needed because all_of is true for an empty range. Without it, an
    // empty key list would be described as a reset of zero colours.
    const bool all_of_part = !keys.empty() && std::ranges::all_of(keys, [&](std::string_view key) {
      // The mixer_name call also requires a known colour, so "mixer.pink.sat" fails the whole set.
      return key.starts_with("mixer.") && key.ends_with(suffix) && mixer_name(key);
    });
    if (all_of_part) {
      return cat({"đặt lại ", part.name, " của cả ", std::to_string(keys.size()), " màu"});
    }
  }
  return std::nullopt;
}

// Declared ahead because the Turn overload of Describe calls describe before its definition below.
std::optional<std::string> describe(const Action& action);

// The visitor for Action: std::visit needs an overload for every alternative, so each new kind of
// action needs one here.
struct Describe {
  std::optional<std::string> operator()(const Adjust& a) const {
    const auto name = parameter_name(a.key);
    // An unknown key gives no description, and plain_description passes that nothing on to its
    // caller.
    return name ? std::optional(cat({*name, ", ", per_detent(a.scale)})) : std::nullopt;
  }
  std::optional<std::string> operator()(const QuickAdjust& a) const {
    const auto name = parameter_name(a.key);
    return name ? std::optional(cat({*name, " của mọi ảnh đang chọn, ", per_detent(a.scale)}))
                : std::nullopt;
  }
  std::optional<std::string> operator()(const MaskAdjust& a) const {
    // Mask keys come from their own table, so "exposure" matches here but "light.exposure" does
    // not.
    const auto name = named(k_mask_parameters, a.key);
    return name ? std::optional(cat({"mask đang chọn: ", *name, ", ", per_detent(a.scale)}))
                : std::nullopt;
  }
  std::optional<std::string> operator()(const CropAngle& a) const {
    return cat({"xoay thẳng ảnh (mở crop), ", per_detent(a.scale)});
  }
  std::optional<std::string> operator()(const CropMove& m) const {
    // Exactly one of dx and dy must be non-zero; a move with both set, or with neither set, gives
    // nothing.
    if ((m.dx == 0.0) == (m.dy == 0.0)) {
      return std::nullopt;
    }
    // For example, dx = -0.01 gives "dịch khung crop sang trái 1% chiều rộng", and dy = 0.002
    // gives "… xuống 0,2% chiều cao".
    const bool across = m.dx != 0.0;
    const double shift = across ? m.dx : m.dy;
    const std::string_view way =
        across ? (shift < 0 ? "sang trái" : "sang phải") : (shift < 0 ? "lên" : "xuống");
    return cat({"dịch khung crop ", way, " ", percent_text(std::fabs(shift)), " ",
                across ? "chiều rộng" : "chiều cao"});
  }
  std::optional<std::string> operator()(const CropScale& s) const {
    return cat({"khung crop to ra / nhỏ lại, ", percent_text(s.scale), " mỗi nấc"});
  }
  std::optional<std::string> operator()(const Turn& t) const {
    // Both sides of the turn must be present and describable. One null or unknown side leaves the
    // whole turn undescribed, and each side may itself be any action, described recursively.
    if (t.ccw == nullptr || t.cw == nullptr) {
      return std::nullopt;
    }
    const auto ccw = describe(*t.ccw);
    const auto cw = describe(*t.cw);
    if (!ccw || !cw) {
      return std::nullopt;
    }
    return cat({"trái: ", *ccw, " · phải: ", *cw});
  }
  std::optional<std::string> operator()(const ThumbSize&) const { return "cỡ ảnh nhỏ trong lưới"; }
  // Command and UiCommand share request_text, so one table of fixed and varying texts serves both.
  std::optional<std::string> operator()(const Command& c) const {
    return request_text(c.method, c.params);
  }
  std::optional<std::string> operator()(const UiCommand& c) const {
    return request_text(c.method, c.params);
  }
  std::optional<std::string> operator()(const Reset& r) const { return reset_text(r.keys); }
  std::optional<std::string> operator()(const MaskReset& r) const {
    const auto name = named(k_mask_parameters, r.key);
    return name ? std::optional(cat({"mask đang chọn: đặt lại ", *name})) : std::nullopt;
  }
  std::optional<std::string> operator()(const ToggleFlag& f) const {
    // Only the flags "pick" and "reject" are described.
    if (f.flag == "pick") {
      return "gắn / bỏ cờ chọn";
    }
    if (f.flag == "reject") {
      return "gắn / bỏ cờ loại";
    }
    return std::nullopt;
  }
  std::optional<std::string> operator()(const ToggleFilter& f) const {
    return filter_text(f.filter);
  }
  std::optional<std::string> operator()(const Preset& p) const {
    // The slot number is printed as stored, with no conversion.
    return cat({"áp preset thứ ", std::to_string(p.slot), " (★ yêu thích xếp trước)"});
  }
  std::optional<std::string> operator()(const FocusApp&) const {
    return "đưa cửa sổ Sorvic lên trước";
  }
  std::optional<std::string> operator()(const SelectOnlyCurrent&) const {
    return "chỉ chọn ảnh đang xem";
  }
  std::optional<std::string> operator()(const Unsupported& u) const {
    // The reason text is shown as it is, after the fixed prefix.
    return cat({"chưa hỗ trợ: ", u.reason});
  }
};

std::optional<std::string> describe(const Action& action) {
  return std::visit(Describe{}, action.value);
}

}  // namespace

// The public entry point forwards to the anonymous-namespace describe, which the Turn overload
// also uses recursively.
std::optional<std::string> plain_description(const Action& action) { return describe(action); }

}  // namespace tavrick
