// Chromium Bookmarks files for tests, with checksums computed here, apart from the code under test.
#include "support/chromium_files.h"

#include <cstdio>

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace testing_chromium {

namespace {

// Appends the UTF-16 little-endian code units of the UTF-8 `text`.
void AppendUtf16(std::string& out, const std::string& text) {
    std::u16string units;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte. The mask keeps its payload bits: 0x1F, 0x0F or 0x07
        // for 2, 3 or 4 bytes. For example, "é" (C3 A9) gives 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        // Code points above the basic plane become surrogate pairs. For example, U+1F600 minus
        // 0x10000 is 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (value >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(value);
        }
    }
    // The low byte is written first, for little-endian order.
    for (char16_t unit : units) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
}

// For each node, the id, the name in UTF-16, and the type are appended, then either the address or
// every child in turn, giving pre-order. The name is passed with its length, so it is not cut at
// an embedded NUL.
void AppendNode(std::string& data, const rapidjson::Value& node) {
    const std::string type = node["type"].GetString();
    data += node["id"].GetString();
    AppendUtf16(data, std::string(node["name"].GetString(), node["name"].GetStringLength()));
    data += type;
    if (type == "url") {
        data += node["url"].GetString();
    } else {
        for (const rapidjson::Value& child : node["children"].GetArray()) {
            AppendNode(data, child);
        }
    }
}

// EVP_Digest sets `length` to 16 bytes for MD5 and 32 for SHA-256. Each byte becomes two lowercase
// hex digits, giving 32 or 64 characters.
std::string Digest(const EVP_MD* kind, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, kind, nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Only the first occurrence is replaced. A missing placeholder leaves the text as it was, so a
// file without "@SHA256@" gets only the MD5 checksum.
void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
}

// The last group of the GUID is the id zero-padded to twelve digits, so id 4 ends in
// "000000000004". Title and address go in without JSON escaping.
std::string LinkText(int id, const std::string& title, const std::string& url) {
    const std::string number = std::to_string(id);
    return "{\n            \"date_added\": \"13340000000000000\",\n"
           "            \"date_last_used\": \"0\",\n"
           "            \"guid\": \"00000000-0000-4000-8000-" +
           std::string(12 - number.size(), '0') + number + "\",\n            \"id\": \"" + number +
           "\",\n            \"name\": \"" + title +
           "\",\n            \"type\": \"url\",\n            \"url\": \"" + url + "\"\n         }";
}

// `nextId` is shared across the roots, so ids keep rising. Two bar links get 4 and 5, and the
// first "other" link gets 6. An empty list gives "[  ]".
std::string RootText(const char* key, const char* id, const char* name, const char* guid,
                     const Links& links, int& nextId) {
    std::string children;
    for (const auto& [title, url] : links) {
        children += (children.empty() ? "[ " : ", ") + LinkText(nextId++, title, url);
    }
    children += children.empty() ? "[  ]" : " ]";
    return std::string("      \"") + key + "\": {\n         \"children\": " + children +
           ",\n         \"date_added\": \"13340000000000000\",\n"
           "         \"date_last_used\": \"0\",\n"
           "         \"date_modified\": \"0\",\n         \"guid\": \"" +
           guid + "\",\n         \"id\": \"" + id + "\",\n         \"name\": \"" + name +
           "\",\n         \"type\": \"folder\"\n      }";
}

void RemoveLinksTo(rapidjson::Value& folder, const std::string& url) {
    rapidjson::Value& children = folder["children"];
    // Erase returns the element after the removed one, so the iterator advances only when nothing
    // was erased. Nested folders are searched through recursion.
    for (auto child = children.Begin(); child != children.End();) {
        if (std::string((*child)["type"].GetString()) == "url" &&
            (*child)["url"].GetString() == url) {
            child = children.Erase(child);
        } else {
            if (child->HasMember("children")) {
                RemoveLinksTo(*child, url);
            }
            ++child;
        }
    }
}

}  // namespace

// Text that does not parse comes back unchanged. The placeholders are replaced in the original
// text, so its layout stays untouched.
std::string StampChecksums(std::string text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError()) {
        return text;
    }
    std::string data;
    for (const char* root : {"bookmark_bar", "other", "synced"}) {
        AppendNode(data, document["roots"][root]);
    }
    Replace(text, "@MD5@", Digest(EVP_md5(), data));
    Replace(text, "@SHA256@", Digest(EVP_sha256(), data));
    return text;
}

std::string ChromiumFile(const Links& bar, const Links& other) {
    // Ids 1 to 3 are taken by the three roots, so links start at 4.
    int nextId = 4;
    const std::string barText = RootText("bookmark_bar", "1", "Bookmarks bar",
                                         "0bc5d13f-2cba-5d74-951f-3f233fe6c908", bar, nextId);
    const std::string otherText = RootText("other", "2", "Other bookmarks",
                                           "82b081ec-3dd3-529c-8475-ab6c344590dd", other, nextId);
    const std::string syncedText = RootText("synced", "3", "Mobile bookmarks",
                                            "4cf2e351-0e85-532b-bb37-df045d8f8d0f", {}, nextId);
    // Only "@MD5@" appears in the generated file, so it carries no SHA-256 checksum.
    return StampChecksums("{\n   \"checksum\": \"@MD5@\",\n   \"roots\": {\n" + barText + ",\n" +
                          otherText + ",\n" + syncedText + "\n   },\n   \"version\": 1\n}\n");
}

std::string WithoutLinksTo(const std::string& text, const std::string& url) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError()) {
        return text;
    }
    for (const char* root : {"bookmark_bar", "other", "synced"}) {
        RemoveLinksTo(document["roots"][root], url);
    }
    // The checksum fields get their placeholders back, so the rewritten text is stamped anew.
    // "checksum_sha256" is set only when the file already had it.
    document["checksum"].SetString("@MD5@");
    if (document.HasMember("checksum_sha256")) {
        document["checksum_sha256"].SetString("@SHA256@");
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // The text is written again with three-blank indentation before being stamped.
    writer.SetIndent(' ', 3);
    document.Accept(writer);
    return StampChecksums(buffer.GetString());
}

}  // namespace testing_chromium
