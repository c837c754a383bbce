// Per-user protection of secrets kept in settings files (passwords), with a key of the user's own.
#pragma once

#include <string>
#include <string_view>

// The mark that starts every protected text.
inline constexpr std::string_view kProtectedTextMark = "enc1:";

// True when `stored` is in the protected form (starts with kProtectedTextMark).
bool IsProtectedText(std::string_view stored);

// Seals `clear` with the user's key into `stored`: kProtectedTextMark followed by the base64 of
// a random nonce and the authenticated ciphertext (libsodium secretbox). The key is a random one
// kept in ProtectionKeyPath() (mode 0600); it is made there on first use, written whole before
// it appears under its name, and never readable by others. A key file of the wrong size is
// replaced by a new one, since nothing was ever sealed with it; anything else in the key's way
// (no permission, a folder) is left alone. False, with `stored` empty, when no key can be read or
// made. `clear` never reaches a file or a log.
bool ProtectText(std::string_view clear, std::string& stored);

// Opens a text sealed by ProtectText() into `clear`. False, with `clear` empty, when `stored` is
// not in the protected form, the key file is missing or unusable (it is not made here), or the
// text was altered or sealed with another key. Reports nothing.
bool UnprotectText(std::string_view stored, std::string& clear);

// The key file: ProgramDataFolder() + "/corvonest.key"; empty when no home folder is known.
std::string ProtectionKeyPath();
