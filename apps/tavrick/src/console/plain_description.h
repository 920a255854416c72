#pragma once
// What an action does, in the plain Vietnamese of a photographer rather than in parameter keys
// and method names.

#include <optional>
#include <string>

#include "bindings/action.h"

namespace tavrick {

/// A short description of `action` for a photographer, e.g. an Adjust of light.exposure by 0.05
/// gives "độ phơi sáng, 0,05 mỗi nấc". Nothing when the action names a parameter, method or
/// filter this vocabulary does not know (a row added to the table later); the caller then shows
/// the listing's own description. Pure; any thread.
[[nodiscard]] std::optional<std::string> plain_description(const Action& action);

}  // namespace tavrick
