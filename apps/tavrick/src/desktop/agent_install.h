#pragma once
// Starting the agent at every logon, or no longer doing so.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavrick {

/// Registers tavrick-agent (beside the running program) to start at logon with `port` and
/// `source`, stores the port variable and starts the agent now. The success text to print, or
/// the error text. Windows: the Run value "Orvalen Sorvic Loupedeck" written by `reg`; Linux:
/// the XDG autostart entry "orvalen-sorvic-loupedeck.desktop". Main thread.
[[nodiscard]] std::expected<std::string, std::string> install_agent(std::uint16_t port,
                                                                    std::string_view source);

/// Removes the registration: the text to print as success ("đã gỡ …", or "chưa cài, không có gì
/// để gỡ" when there was none), or the error text when it exists and could not be removed.
/// Main thread.
[[nodiscard]] std::expected<std::string, std::string> uninstall_agent();

/// The command line that starts the agent at logon on Windows (the Run value's data): the agent
/// path in quotation marks, then --port, the port, --source and the source in quotation marks.
/// The source is quoted by the standard rules, so that the agent reads back exactly `source`
/// even when it holds quotation marks or ends in backslashes; any other source comes out as the
/// plain text between the two quotation marks.
[[nodiscard]] std::string run_value_data(std::string_view agent, std::uint16_t port,
                                         std::string_view source);

/// The most characters (UTF-16 code units) of Run value data that Windows starts at logon: its
/// documentation of the Run key gives the data as a command line of at most 260 characters.
inline constexpr std::size_t k_run_value_limit = 260;

/// Refuses Run value `data` longer than k_run_value_limit with the text to show, which names the
/// length, the limit and how to shorten it. Pure.
[[nodiscard]] std::expected<void, std::string> check_run_value_length(std::string_view data);

/// The XDG desktop entry that starts the agent at logon on Linux, whose Exec line gives the
/// agent exactly --port, the port, --source and `source`.
[[nodiscard]] std::string autostart_entry(std::string_view agent, std::uint16_t port,
                                          std::string_view source);

}  // namespace tavrick
