#include "console/plain_description.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bindings/binding_table.h"
#include "console/commands.h"

namespace tavrick {
namespace {

constexpr Action k_previous{Command{"library.previous", ""}};
constexpr Action k_next{Command{"library.next", ""}};
constexpr Action k_unknown{Command{"library.shuffle", ""}};
constexpr std::string_view k_exposure[] = {"light.exposure"};
constexpr std::string_view k_all_hue[] = {
    "mixer.red.hue",  "mixer.orange.hue", "mixer.yellow.hue", "mixer.green.hue",
    "mixer.aqua.hue", "mixer.blue.hue",   "mixer.purple.hue", "mixer.magenta.hue"};
constexpr std::string_view k_two_sat[] = {"mixer.red.sat", "mixer.blue.sat"};
constexpr std::string_view k_mixed[] = {"mixer.red.sat", "mixer.blue.hue"};
constexpr std::string_view k_unknown_keys[] = {"light.exposure", "light.glow"};

struct Case {
  Action action;
  const char* text;
};

const Case k_known[] = {
    {{Adjust{"light.exposure", 0.05}}, "độ phơi sáng, 0,05 mỗi nấc"},  // decimal comma
    {{Adjust{"mixer.aqua.sat", 1.0}}, "độ đậm màu ngọc, 1 mỗi nấc"},   // mixer key by parts
    {{Adjust{"bw.magenta", 1.0}}, "trắng đen: độ sáng màu hồng tím, 1 mỗi nấc"},
    {{Adjust{"grading.shadows.hue", 2.0}}, "màu phủ vùng tối: sắc, 2 mỗi nấc"},
    {{QuickAdjust{"wb.temp", 50.0}}, "nhiệt độ màu (ấm / lạnh) của mọi ảnh đang chọn, 50 mỗi nấc"},
    {{MaskAdjust{"moire", 1.0}}, "mask đang chọn: khử vân moiré, 1 mỗi nấc"},
    {{CropAngle{0.02}}, "xoay thẳng ảnh (mở crop), 0,02 mỗi nấc"},
    {{CropMove{0.0, -0.01}}, "dịch khung crop lên 1% chiều cao"},
    {{CropMove{-0.002, 0.0}}, "dịch khung crop sang trái 0,2% chiều rộng"},
    {{CropMove{0.01, 0.0}}, "dịch khung crop sang phải 1% chiều rộng"},
    {{CropScale{0.01}}, "khung crop to ra / nhỏ lại, 1% mỗi nấc"},
    {{Turn{&k_previous, &k_next}}, "trái: ảnh trước · phải: ảnh sau"},
    {{ThumbSize{}}, "cỡ ảnh nhỏ trong lưới"},
    {{Command{"photo.rate", R"({"rating":4,"toggle":true})"}}, "chấm 4 sao (bấm lại: bỏ)"},
    {{Command{"photo.label", R"({"label":"green"})"}}, "gắn nhãn màu lục"},
    {{Command{"crop.aspect", R"({"aspect":"8.5x11"})"}}, "khung crop tỉ lệ 8,5:11"},
    {{Command{"crop.aspect", R"({"aspect":"toggle"})"}}, "đổi chế độ tỉ lệ khung crop"},
    {{UiCommand{"ui.key", R"({"key":"left","shift":true})"}}, "chọn thêm ảnh bên trái"},
    {{Reset{k_exposure}}, "đặt lại độ phơi sáng"},
    {{Reset{k_all_hue}}, "đặt lại sắc màu của cả 8 màu"},
    {{Reset{k_two_sat}}, "đặt lại độ đậm màu của cả 2 màu"},
    {{MaskReset{"defringe"}}, "mask đang chọn: đặt lại khử viền màu"},
    {{ToggleFlag{"reject"}}, "gắn / bỏ cờ loại"},
    {{ToggleFilter{R"({"rating":2,"ratingOp":"atLeast"})"}},
     "lọc: ảnh từ 2 sao trở lên (bấm lại: bỏ lọc)"},
    {{ToggleFilter{R"({"label":"purple"})"}}, "lọc: ảnh nhãn tím (bấm lại: bỏ lọc)"},
    {{Preset{12}}, "áp preset thứ 12 (★ yêu thích xếp trước)"},
    {{FocusApp{}}, "đưa cửa sổ Sorvic lên trước"},
    {{SelectOnlyCurrent{}}, "chỉ chọn ảnh đang xem"},
    {{Unsupported{"không có"}}, "chưa hỗ trợ: không có"},
};

TEST(PlainDescriptionTest, SaysWhatTheActionDoesInPlainWords) {
  for (const Case& known : k_known) {
    EXPECT_EQ(plain_description(known.action), known.text) << listing_description(known.action);
  }
}

// Whatever the vocabulary does not know is left to the listing's own description, rather than
// guessed at.
const Action k_unknown_actions[] = {
    {Adjust{"light.glow", 1.0}},                                 // unknown parameter
    {Adjust{"mixer.teal.hue", 1.0}},                             // unknown colour
    {Adjust{"mixer.red.tone", 1.0}},                             // unknown mixer part
    {MaskAdjust{"light.exposure", 1.0}},                         // develop key, not a mask one
    {Command{"library.shuffle", ""}},                            // unknown method
    {Command{"develop.wb", R"({"mode":"daylight"})"}},           // known method, other params
    {Command{"photo.rate", R"({"rating":"3","toggle":true})"}},  // rating not a number
    {Command{"photo.rate", R"({"rating":3})"}},                  // not a toggle
    {Command{"photo.label", R"({"label":"orange"})"}},           // no such label
    {Command{"crop.aspect", R"({"aspect":"x9"})"}},              // ratio without a first side
    {Command{"photo.rate", "not json"}},                         // params not an object
    {UiCommand{"ui.key", R"({"key":"home"})"}},                  // unknown key
    {Turn{&k_previous, &k_unknown}},                             // one side unknown
    {CropMove{0.0, 0.0}},                                        // no direction
    {CropMove{0.01, 0.01}},                                      // two directions
    {Reset{k_mixed}},                                            // two parts of the mixer
    {Reset{k_unknown_keys}},                                     // one key unknown
    {Reset{{}}},                                                 // no key at all
    {ToggleFlag{"star"}},                                        // unknown flag
    {ToggleFilter{R"({"rating":2,"ratingOp":"atMost"})"}},       // unknown comparison
    {ToggleFilter{R"({"flag":"pick","label":"red"})"}},          // two filters in one
};

TEST(PlainDescriptionTest, LeavesWhatItDoesNotKnowToTheListing) {
  for (const Action& action : k_unknown_actions) {
    EXPECT_EQ(plain_description(action), std::nullopt) << listing_description(action);
  }
}

// Every row of the table has plain words, and rows that do different things (by the listing's
// exact description) never read the same: no parameter, direction or value is lost.
TEST(PlainDescriptionTest, CoversEveryRowOfTheTableWithoutMergingDifferentActions) {
  std::map<std::string, std::string> listing_by_plain;
  for (const Binding& row : binding_table()) {
    const auto plain = plain_description(row.action);
    ASSERT_TRUE(plain) << row.key << ": " << listing_description(row.action);
    const std::string listing = listing_description(row.action);
    const auto [entry, inserted] = listing_by_plain.emplace(*plain, listing);
    EXPECT_EQ(entry->second, listing) << row.key << " reads \"" << *plain << "\" as another row";
  }
}

}  // namespace
}  // namespace tavrick
