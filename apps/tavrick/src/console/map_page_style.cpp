// The fixed parts of the map page: its style sheet and its introduction.
//
// The sheets are sized for A4 landscape; a group may continue in the next column so that the
// columns fill evenly. Meaning never rests on colour alone, so that a black
// and white print reads the same: a sheet's own bindings have a solid frame, fallbacks a dashed
// frame, italics and the ↩ mark, unbound controls a dotted frame and "— chưa gán". Arial (or its
// metric twin Liberation Sans, with which the page is tested) is on every Windows machine.

#include "console/map_page.h"

namespace tavrick {

std::string_view map_page_style() {
  return R"(@page { size: A4 landscape; margin: 6mm; }
* { box-sizing: border-box; }
html { font-family: Arial, "Liberation Sans", Helvetica, sans-serif; color: #000; }
body { margin: 0; padding: 6mm; background: #e8e8e8; }
.intro { max-width: 62em; margin: 0 auto 6mm; padding: 4mm 8mm; background: #fff;
  font-size: 11pt; line-height: 1.45; }
.intro h1 { font-size: 17pt; }
.index { border-collapse: collapse; }
.index th, .index td { border: 1px solid #999; padding: .2em .6em; text-align: left; }
.version { color: #444; }
.sheet { width: 285mm; margin: 0 auto 6mm; padding: 2mm; background: #fff;
  font-size: 5.6pt; line-height: 1.08; }
.sheet header { margin-bottom: .8mm; }
.sheet h2 { display: inline; font-size: 11pt; margin: 0; }
.sheet header p { margin: 0; }
.where { display: inline; font-size: 7pt; padding-left: 2mm; }
.rule { font-size: 6.5pt; font-weight: bold; }
.board { display: grid; grid-template-columns: 44fr 56fr; gap: 1.2mm; align-items: start; }
.rest { columns: 2; column-gap: 1.2mm; }
.group { border: .3mm solid #000; padding: .6mm; -webkit-box-decoration-break: clone;
  box-decoration-break: clone; }
.rest > .group { margin-bottom: 1mm; }
.group h3 { font-size: 6.3pt; margin: 0 0 .4mm; break-after: avoid; }
.controls { display: grid; grid-template-columns: 1fr 1fr; gap: .6mm; }
.colour { display: grid; grid-template-columns: repeat(4, 1fr); gap: .6mm; }
.control { break-inside: avoid; }
.name { font-weight: bold; font-size: 6pt; }
.knob > .name::before { content: "◯ "; font-weight: normal; }
.slot { border: .25mm solid #000; margin-top: .2mm; padding: 0 .3mm .05mm; }
.slot.fallback { border-style: dashed; font-style: italic; color: #333; }
.slot.empty { border-style: dotted; color: #444; }
.slot.fixed { border: .2mm solid #999; background: #f4f4f4; }
.how, .label, .from { font-weight: bold; }
.label::after { content: " —"; }
.from::before { content: "["; }
.from::after { content: "]"; }
@media print {
  body { padding: 0; background: none; }
  .intro { display: none; }
  .sheet { width: auto; margin: 0; padding: 0; break-after: page; }
  .sheet:last-of-type { break-after: auto; }
}
)";
}

std::string_view map_page_introduction() {
  return R"(<h1>Bản đồ phím Loupedeck+ cho Orvalen Sorvic</h1>
<p>Trang này vẽ mọi núm và nút của Loupedeck+ theo nhóm và cho biết mỗi phím làm gì ở từng màn
hình của Sorvic, trong từng lớp. Nó được tạo từ chính bảng phím của tavrick, nên khớp với những
gì <code>tavrick list</code> in ra.</p>
<ul>
<li><b>Màn hình</b>: tavrick tự biết Sorvic đang hiện gì (chỉnh ảnh, công cụ crop, xoá vết, mắt
đỏ, mask, ống hút cân bằng trắng, lưới ảnh) và đổi việc của các phím theo đó.</li>
<li><b>Lớp</b>: "thường"; "giữ Fn" (giữ nút Fn trong lúc xoay hoặc bấm); "Custom Mode" (bấm
Custom Mode một lần để bật, thêm lần nữa để tắt); "Custom Mode + giữ Fn".</li>
<li><b>Mỗi phím</b>: tên phím (như <code>tavrick watch</code> gọi nó), tên việc (như
<code>tavrick list</code> in, viết tách từ), rồi một dòng giải thích. "xoay" là vặn núm,
"nhấn" là ấn núm xuống. Đưa chuột lên một ô để xem tên gốc và lệnh gửi cho Sorvic.</li>
<li><b>Khung liền</b>: phím được gán ở chính màn hình và lớp đó. <b>Khung gạch, chữ nghiêng,
dấu ↩</b>: phím không được gán ở đó nên làm như ở nơi ghi sau ↩ (lớp thường, hoặc màn hình
Chỉnh ảnh). <b>— chưa gán</b>: phím không làm gì. Màn hình Lưới ảnh không bao giờ lấy phím của
Chỉnh ảnh.</li>
<li><b>Núm màu</b>: bốn nút Hue, Sat, Lum, B&amp;W đổi chế độ của tám núm màu; mỗi chế độ là một
cột. <b>Col</b> đổi hàng nút giữa chấm sao và nhãn màu.</li>
<li>Hình vẽ theo nhóm phím, không theo tỉ lệ và không theo đúng vị trí trên thiết bị.</li>
</ul>
<p><b>In ra giấy</b>: mỗi màn hình và lớp nằm trên một trang A4 ngang, 28 trang theo thứ tự của
bảng dưới (trang 1 là Chỉnh ảnh — thường, trang 2 là Chỉnh ảnh — giữ Fn, …); in trắng đen vẫn
đọc được. Muốn in vài trang, ghi số trang trong hộp in của trình duyệt.</p>
)";
}

}  // namespace tavrick
