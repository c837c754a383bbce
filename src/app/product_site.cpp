// The product web site: its address from the settings, its news page and its host name.
#include "app/product_site.h"

#include "platform/ascii_text.h"

std::string ProductSiteAddress(std::string_view setting) {
    std::string site(Trim(setting));
    while (!site.empty() && site.back() == '/') {
        site.pop_back();
    }
    if (site.empty()) {
        return kDefaultProductSite;
    }
    if (site.find("://") == std::string::npos) {
        site = "https://" + site;
    }
    return site;
}

std::string ProductNewsAddress(const std::string& site) {
    return ProductSiteAddress(site) + "/news/";
}

std::string ProductSiteHost(const std::string& site) {
    const std::string address = ProductSiteAddress(site);
    const size_t start = address.find("://") + 3;
    std::string host = address.substr(start, address.find('/', start) - start);
    // Credentials in the address are nobody's business on a label.
    const size_t at = host.rfind('@');
    return at == std::string::npos ? host : host.substr(at + 1);
}
