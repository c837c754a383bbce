// The product web site: its address from the settings, its news page and its host name.
#pragma once

#include <string>
#include <string_view>

// The address used when the master file names none.
inline constexpr char kDefaultProductSite[] = "https://corvonest.example.org";

// The site's address as the master file's ProductSite gives it: blanks around it and trailing
// "/" dropped; a value without a scheme is taken as an https host; an empty one gives
// kDefaultProductSite.
std::string ProductSiteAddress(std::string_view setting);

// The news page: the site's path "/news/".
std::string ProductNewsAddress(const std::string& site);

// The site's host name (and port, when it names one), for a link label: what stands between
// "://" and the next "/".
std::string ProductSiteHost(const std::string& site);
