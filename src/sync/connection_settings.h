// ConnectionSettings: how the program's HTTP requests reach the network (proxy, time-out).
#pragma once

#include <string>

class wxHTTPBuilder;

// A copy of the profile's proxy settings, taken when a run or a download starts.
struct ConnectionSettings {
    bool useProxy = false;
    std::string host;
    int port = 0;
    bool requiresAuth = false;
    std::string user;
    std::string password;    // clear text, in memory only
    std::string exceptions;  // hosts reached directly, separated by ","
    // Seconds without progress before a request fails; 0 leaves the HTTP kit's default.
    long timeoutSeconds = 0;
};

// Sets up `request` as `settings` say: with `useProxy`, the proxy host and port, the exception
// list and, when `requiresAuth` is also on, the proxy credentials; without it, no proxy at all.
void ApplyConnectionSettings(wxHTTPBuilder& request, const ConnectionSettings& settings);
