#pragma once
// The map of the controls as one printable HTML page: for every page of the editing application
// and every layer, the surface's controls in their groups with what each one does there.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "bindings/binding_table.h"

namespace tavrick {

/// The whole page, self-contained (inline style, no script, nothing fetched), one sheet per page
/// and layer: 7 pages × 4 layers. Each control shows the binding that the bridge's own lookup
/// finds for it there, marked as the sheet's own, as taken from layer 0 or from the loupe page,
/// or as unbound. `version` is printed on it. The same table and version give the same bytes.
/// Fails, naming the row, when a row of `table` is the own binding of no control on any sheet
/// (its control is in no group, or its page or layer is not drawn). Pure; any thread.
[[nodiscard]] std::expected<std::string, std::string> map_page(std::span<const Binding> table,
                                                               std::string_view version);

/// The page's fixed texts: its style sheet, and the introduction shown on screen only.
[[nodiscard]] std::string_view map_page_style();
[[nodiscard]] std::string_view map_page_introduction();

}  // namespace tavrick
