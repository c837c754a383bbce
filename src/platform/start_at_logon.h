// Starting a program when the user logs on (an XDG autostart desktop entry).
#pragma once

#include <string>
#include <string_view>

// Registers `programPath` (an absolute path) to be started when the current user logs on, or,
// with `on` false, removes the registration (a missing one is no error). The entry is written
// atomically. False when it could not be written or removed, or `programPath` is not absolute.
bool SetStartAtLogon(bool on, const std::string& programPath);

// Where the registration lives: ConfigFolder() + "/autostart/corvonest.desktop"; empty when no
// home folder is known.
std::string StartAtLogonEntryPath();

namespace start_at_logon_internal {

// `argument` as one argument of a desktop entry's Exec key, quoted by the desktop-entry rules
// when it holds a reserved character, then escaped as a string value of the entry.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace start_at_logon_internal
