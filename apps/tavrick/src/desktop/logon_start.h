#pragma once
// The platform's half of the agent's installation: how a program is started at every logon.
// Windows: the Run value "Orvalen Sorvic Loupedeck", written and deleted by `reg`; Linux: the XDG
// autostart entry "orvalen-sorvic-loupedeck.desktop". agent_install.cpp holds the sequence.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavrick {

/// Where the logon start is registered, as the messages name it. Main thread.
[[nodiscard]] std::string logon_start_place();

/// Registers `agent` to start at every logon with --port `port` and --source `source`. Refuses,
/// before it changes anything, a registration the system would not start (Windows: Run data
/// longer than the limit). A start that the user switched off is switched on again, and a line
/// is logged when that was done. The text to show on failure. Main thread.
[[nodiscard]] std::expected<void, std::string> register_logon_start(std::string_view agent,
                                                                    std::uint16_t port,
                                                                    std::string_view source);

/// What removing the registration found.
enum class Unregistered { removed, absent };

/// Removes the registration: `removed`, or `absent` when the system says that there is none.
/// The text to show when it exists and could not be removed, or when the program that removes
/// it could not run. Main thread.
[[nodiscard]] std::expected<Unregistered, std::string> unregister_logon_start();

}  // namespace tavrick
