// The addresses of the synchronisation server, with the user's credentials in them.
#pragma once

#include <string>

// "http://user:password@host" + `path` for `serverHost` "host[:port]", or "https://..." when
// `serverHost` starts with "https://". User name and password are percent-encoded, so that any
// character in them reaches the server as typed and none can change the host.
std::string ServerAddress(const std::string& serverHost, const std::string& userName,
                          const std::string& password, const std::string& path);

// `text` with every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") written
// as "%XX".
std::string PercentEncode(const std::string& text);
