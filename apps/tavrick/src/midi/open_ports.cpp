/*
 * Matches the device interface paths in Windows notices against the keys of open connections, and
 * ends the connections they match. Paths compare with trailing NULs dropped and ASCII case folded.
 */
#include "midi/open_ports.h"

#include <algorithm>

namespace tavrick {

namespace {

std::u16string_view without_trailing_nuls(std::u16string_view path) {
  while (!path.empty() && path.back() == u'\0') {
    path.remove_suffix(1);
  }
  return path;
}

char16_t ascii_lower(char16_t unit) {
  // Only A to Z fold; every other unit, non-ASCII letters included, compares as it is.
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

}  // namespace

bool same_interface_path(std::u16string_view a, std::u16string_view b) {
  a = without_trailing_nuls(a);
  b = without_trailing_nuls(b);
  return std::ranges::equal(
      a, b, [](char16_t x, char16_t y) { return ascii_lower(x) == ascii_lower(y); });
}

std::size_t lose_by_interface_notice(OpenPorts<std::u16string>& open, InterfaceChange change,
                                     std::u16string_view path) {
  const auto named = [path](const std::u16string& port_path) {
    return !port_path.empty() && same_interface_path(port_path, path);
  };
  if (change == InterfaceChange::removal) {
    if (const std::size_t ended = open.lose_if(named); ended > 0) {
      return ended;
    }
  } else if (open.any(named)) {
    // Another interface of a device that is open, or its own arriving late: nothing ended.
    return 0;
  }
  // Reached when a removal matched no open path or an arrival named none: every connection whose
  // key is empty ends, since the notice may be its own.
  return open.lose_if([](const std::u16string& port_path) { return port_path.empty(); });
}

}  // namespace tavrick
