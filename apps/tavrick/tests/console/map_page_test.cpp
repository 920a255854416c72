#include "console/map_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/binding_table.h"

namespace tavrick {
namespace {

/// A small table whose rows show every way a control can be drawn.
constexpr Action k_focus{FocusApp{}};
constexpr Binding k_rows[] = {
    {"loupe/0/r/33", "Exposure", {Adjust{"light.exposure", 0.05}}},
    {"loupe/0/r/41", "Dehaze", {Adjust{"effects.dehaze", 1.0}}},
    {"loupe/0/p/110", "ActivateClientApplication", k_focus},
    {"loupe/1/r/41", "PostCropVignetteAmount", {Adjust{"vignette.amount", 1.0}}},
    {"crop/0/r/41", "ChangeCropAreaSize", {CropScale{0.01}}},
    {"library/0/p/49", "Tag<b>&\"", {Unsupported{"a < b"}}},
};

struct MapPageTest : testing::Test {
  void SetUp() override {
    auto page = map_page(k_rows, "9.9.9");
    ASSERT_TRUE(page) << page.error();
    html = *page;
  }

  /// The div of the control named `control` on sheet `sheet` ("crop-1"), or "" when absent.
  std::string slot(const std::string& sheet, const std::string& control) const {
    const std::size_t start = html.find("<section class=\"sheet\" id=\"" + sheet + "\"");
    if (start == std::string::npos) {
      ADD_FAILURE() << "no sheet " << sheet;
      return {};
    }
    const std::size_t end = html.find("</section>", start);
    const std::size_t at = html.find("data-control=\"" + control + "\"", start);
    if (at == std::string::npos || at > end) {
      return {};
    }
    const std::size_t open = html.rfind("<div", at);
    return html.substr(open, html.find("</div>", at) + 6 - open);
  }

  std::string html;
};

struct SlotCase {
  const char* sheet;
  const char* control;
  const char* pieces[3];  ///< texts the slot's div holds
};

const SlotCase k_slots[] = {
    // The sheet's own binding: solid frame, its display label and plain words.
    {"loupe-0",
     "xoay Exposure",
     {"class=\"slot own\"", "<span class=\"label\">Exposure</span>", "độ phơi sáng, 0,05 mỗi nấc"}},
    // A layer without its own binding takes layer 0's.
    {"loupe-2", "xoay Exposure", {"class=\"slot fallback\"", "data-from=\"loupe/0\"", "↩ thường"}},
    // A tool page takes the loupe page's, in the same layer first.
    {"crop-0",
     "xoay Exposure",
     {"class=\"slot fallback\"", "data-from=\"loupe/0\"", "↩ Chỉnh ảnh<"}},
    {"crop-3",
     "xoay Exposure",
     {"class=\"slot fallback\"", "data-from=\"loupe/0\"", "↩ Chỉnh ảnh, thường"}},
    // The loupe page in the current layer wins over the current page in layer 0.
    {"crop-1", "xoay D1", {"class=\"slot fallback\"", "data-from=\"loupe/1\"", "↩ Chỉnh ảnh<"}},
    {"crop-0", "xoay D1", {"class=\"slot own\"", "Change Crop Area Size", "data-from=\"crop/0\""}},
    {"crop-2", "xoay D1", {"class=\"slot fallback\"", "data-from=\"crop/0\"", "↩ thường"}},
    // The library page never falls back to the loupe page.
    {"library-0", "xoay Exposure", {"class=\"slot empty\"", "— chưa gán", "<span class=\"how\">"}},
    {"library-1", "Nhấn Exposure", {"class=\"slot empty\"", "— chưa gán", ""}},
    // An unbound control, and a tap of Fn looked up in the layer without Fn.
    {"loupe-0", "Nhấn D2", {"class=\"slot empty\"", "— chưa gán", ""}},
    {"loupe-0", "Fn", {"class=\"slot own\"", "Activate Client Application", "Sorvic lên trước"}},
    {"loupe-2", "Fn", {"class=\"slot fallback\"", "data-from=\"loupe/0\"", "↩ thường"}},
    {"library-2", "Fn", {"class=\"slot empty\"", "", ""}},
    // Texts of the table are escaped.
    {"library-0", "C1", {"Tag&lt;b&gt;&amp;&quot; → ✗ chưa hỗ trợ — a &lt; b", "a &lt; b", ""}},
};

TEST_F(MapPageTest, DrawsEachControlWithTheBindingTheLookupFinds) {
  for (const SlotCase& expected : k_slots) {
    const std::string div = slot(expected.sheet, expected.control);
    ASSERT_FALSE(div.empty()) << expected.sheet << " " << expected.control;
    for (const char* piece : expected.pieces) {
      EXPECT_NE(div.find(piece), std::string::npos)
          << expected.sheet << " " << expected.control << ": no " << piece << " in " << div;
    }
  }
}

TEST_F(MapPageTest, HoldsTwentyEightSheetsAndNothingFetched) {
  std::size_t sheets = 0;
  for (std::size_t at = 0; (at = html.find("<section class=\"sheet\"", at)) != std::string::npos;
       ++at) {
    ++sheets;
  }
  EXPECT_EQ(sheets, 28u);
  for (const char* fetched : {"<script", "<link", "src=", "url(", "http"}) {
    EXPECT_EQ(html.find(fetched), std::string::npos) << fetched;
  }
  // Fn held is the layer itself: no tap is looked up there.
  EXPECT_EQ(slot("loupe-1", "Fn"), "");
  EXPECT_NE(html.find("tavrick 9.9.9"), std::string::npos);
}

struct BadRow {
  Binding row;
  const char* why;
};

const BadRow k_bad_rows[] = {
    {{"loupe/0/r/43", "Glow", {Adjust{"x", 1.0}}}, "CC 43 is in no group"},
    {{"loupe/0/p/117", "Mode", {FocusApp{}}}, "Custom Mode is the bridge's own"},
    {{"loupe/1/p/110", "Tap", {FocusApp{}}}, "a tap of Fn is looked up without Fn"},
    {{"loupe/4/r/33", "Exposure", {Adjust{"x", 1.0}}}, "there is no layer 4"},
    {{"Loupe/0/r/33", "Exposure", {Adjust{"x", 1.0}}}, "no such page"},
    {{"loupe/0/r/33", "Again", {Adjust{"x", 1.0}}}, "an earlier row has the key"},
};

TEST(MapPageRowsTest, RefusesATableWithARowItCannotShow) {
  for (const BadRow& bad : k_bad_rows) {
    const Binding rows[] = {{"loupe/0/r/33", "Exposure", {Adjust{"light.exposure", 0.05}}},
                            bad.row};
    const auto page = map_page(rows, "1");
    ASSERT_FALSE(page) << bad.why;
    EXPECT_NE(page.error().find(std::string(bad.row.key) + " (" +
                                std::string(bad.row.device_action) + ")"),
              std::string::npos)
        << page.error();
  }
}

TEST(MapPageRowsTest, ShowsEveryRowOfTheTableAndFollowsItsChanges) {
  const auto table = binding_table();
  const auto page = map_page(table, "1");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(map_page(table, "1"), page) << "the same table gives the same bytes";

  std::vector<Binding> changed(table.begin(), table.end());
  changed[200].device_action = "SomethingElseEntirely";
  const auto changed_page = map_page(changed, "1");
  ASSERT_TRUE(changed_page) << changed_page.error();
  EXPECT_NE(changed_page->find("Something Else Entirely"), std::string::npos);
  EXPECT_EQ(page->find("Something Else Entirely"), std::string::npos);
}

}  // namespace
}  // namespace tavrick
