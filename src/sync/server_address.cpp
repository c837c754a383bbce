// The addresses of the synchronisation server, with the user's credentials in them.
#include "sync/server_address.h"

#include <string_view>

namespace {

constexpr std::string_view kSecureScheme = "https://";
constexpr std::string_view kPlainScheme = "http://";

}  // namespace

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string ServerAddress(const std::string& serverHost, const std::string& userName,
                          const std::string& password, const std::string& path) {
    std::string_view host = serverHost;
    std::string_view scheme = kPlainScheme;
    if (host.substr(0, kSecureScheme.size()) == kSecureScheme) {
        scheme = kSecureScheme;
        host.remove_prefix(kSecureScheme.size());
    } else if (host.substr(0, kPlainScheme.size()) == kPlainScheme) {
        host.remove_prefix(kPlainScheme.size());
    }
    while (!host.empty() && host.back() == '/') {
        host.remove_suffix(1);
    }
    std::string address(scheme);
    address += PercentEncode(userName);
    address += ':';
    address += PercentEncode(password);
    address += '@';
    address += host;
    address += path;
    return address;
}
