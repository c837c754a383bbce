// The Bookmarks file of the Chromium family: a JSON reader and writer.
#include "bookmarks/chromium_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <xxhash.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"

namespace {

using Json = rapidjson::Value;

// The browser's JSON reader gives up on deeper nesting and then starts without bookmarks.
constexpr int kMaxJsonDepth = 200;
// Folder levels below a root that the writer nests: two JSON levels each, below the three of
// the file's top, with room for meta_info. Deeper folders hand their content to the deepest one.
constexpr int kMaxWrittenFolderLevels = 90;
static_assert(3 + 2 * kMaxWrittenFolderLevels + 4 < kMaxJsonDepth);
static_assert(kMaxJsonDepth / 2 < kMaxFolderDepth, "a file read never nests past the tree's limit");

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// What a new file holds: the roots as the browser makes them, with the UUIDs it gives them.
struct RootDefault {
    std::string_view key, id, name, guid;
};
constexpr RootDefault kRoots[] = {
    {"bookmark_bar", "1", "Bookmarks bar", "0bc5d13f-2cba-5d74-951f-3f233fe6c908"},
    {"other", "2", "Other bookmarks", "82b081ec-3dd3-529c-8475-ab6c344590dd"},
    {"synced", "3", "Mobile bookmarks", "4cf2e351-0e85-532b-bb37-df045d8f8d0f"},
};
enum RootIndex { kBar = 0, kOther = 1, kSynced = 2 };

std::string_view View(const Json& value) {
    return {value.GetString(), value.GetStringLength()};
}

const Json* Member(const Json& object, std::string_view key) {
    for (const auto& member : object.GetObject()) {
        if (View(member.name) == key) {
            return &member.value;
        }
    }
    return nullptr;
}

// ---- Text -------------------------------------------------------------------------------------

// Decodes the UTF-8 sequence at `at` (moved past it); false for a byte that starts no valid
// sequence (overlong forms, surrogates and values past U+10FFFF included), `at` then moved by one.
bool DecodeUtf8(std::string_view text, size_t& at, uint32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) {
        ++at;
        return false;
    }
    uint32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return false;
    }
    codePoint = value;
    at += length;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    uint32_t codePoint;
    for (size_t at = 0; at < text.size();) {
        // Eight ASCII bytes at a time: whole files pass through here.
        uint64_t chunk;
        if (at + sizeof chunk <= text.size()) {
            std::memcpy(&chunk, text.data() + at, sizeof chunk);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                at += sizeof chunk;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
        } else if (!DecodeUtf8(text, at, codePoint)) {
            return false;
        }
    }
    return true;
}

// `text` with every invalid UTF-8 byte replaced by U+FFFD, as the browser's JSON writer does.
std::string ValidUtf8(std::string text) {
    if (IsValidUtf8(text)) {
        return text;
    }
    std::string valid;
    uint32_t codePoint;
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        if (DecodeUtf8(text, at, codePoint)) {
            valid.append(text, start, at - start);
        } else {
            valid += "\xEF\xBF\xBD";
        }
    }
    return valid;
}

// The bytes AppendJsonString stops at: those it escapes, and the lead byte of the line and
// paragraph separators.
constexpr std::array<bool, 256> kEscapedBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    table['"'] = table['\\'] = table['<'] = table[0xE2] = true;
    return table;
}();

// Appends `text` (valid UTF-8) as a JSON string the way the browser writes it: the short escapes,
// "<" and the line and paragraph separators as \u escapes, other control characters as \u00XX.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t plain = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (!kEscapedBytes[c]) {
            continue;
        }
        const bool separator = c == 0xE2 && at + 2 < text.size() && text[at + 1] == '\x80' &&
                               (text[at + 2] == '\xA8' || text[at + 2] == '\xA9');
        if (c == 0xE2 && !separator) {
            continue;
        }
        out.append(text, plain, at - plain);
        plain = at + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
                out += "\\u003C";
                break;
            case 0xE2:
                out += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                at += 2;
                plain = at + 1;
                break;
            default: {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", c);
                out += code;
            }
        }
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

void AppendIndent(std::string& out, int level) {
    out.append(static_cast<size_t>(level) * 3, ' ');
}

void AppendNumber(std::string& out, int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Appends `value` as the browser's pretty printer does: three blanks per level, members one a
// line, arrays inline ("[ {", "}, {", "} ]"), an empty array as "[  ]". `level` is the
// indentation of the line the value starts on.
void AppendValue(std::string& out, const Json& value, int level) {
    switch (value.GetType()) {
        case rapidjson::kNullType:
            out += "null";
            break;
        case rapidjson::kFalseType:
            out += "false";
            break;
        case rapidjson::kTrueType:
            out += "true";
            break;
        case rapidjson::kStringType:
            AppendJsonString(out, View(value));
            break;
        case rapidjson::kNumberType:
            if (value.IsInt64()) {
                AppendNumber(out, value.GetInt64());
            } else if (value.IsUint64()) {
                out += std::to_string(value.GetUint64());
            } else {
                rapidjson::StringBuffer buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                writer.Double(value.GetDouble());
                out += buffer.GetString();
            }
            break;
        case rapidjson::kArrayType: {
            if (value.Empty()) {
                out += "[  ]";
                break;
            }
            out += "[ ";
            bool first = true;
            for (const Json& element : value.GetArray()) {
                out += first ? "" : ", ";
                first = false;
                AppendValue(out, element, level);
            }
            out += " ]";
            break;
        }
        case rapidjson::kObjectType: {
            out += '{';
            bool first = true;
            for (const auto& member : value.GetObject()) {
                out += first ? "\n" : ",\n";
                first = false;
                AppendIndent(out, level + 1);
                AppendJsonString(out, View(member.name));
                out += ": ";
                AppendValue(out, member.value, level + 1);
            }
            out += '\n';
            AppendIndent(out, level);
            out += '}';
            break;
        }
    }
}

// ---- Addresses --------------------------------------------------------------------------------

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A dotted quad of four decimal numbers up to 255.
bool IsIpv4(std::string_view host) {
    for (int part = 0; part < 4; ++part) {
        const size_t dot = host.find('.');
        const std::string_view number = host.substr(0, dot);
        if (!AllDigits(number) || number.size() > 3 || std::stoi(std::string(number)) > 255 ||
            (part < 3) == (dot == std::string_view::npos)) {
            return false;
        }
        host = dot == std::string_view::npos ? "" : host.substr(dot + 1);
    }
    return true;
}

bool IsHostCharacter(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.';
}

// What follows "//" up to the path, without a user part.
std::string_view AuthorityOf(std::string_view rest) {
    size_t end = 0;
    size_t at = std::string_view::npos;
    for (; end < rest.size(); ++end) {
        const char c = rest[end];
        if (c == '/' || c == '?' || c == '#' || c == '\\') {
            break;
        }
        if (c == '@') {
            at = end;
        }
    }
    std::string_view authority = rest.substr(0, end);
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    return authority;
}

// What stands between the brackets of an IPv6 host.
bool IsPlainIpv6(std::string_view inside) {
    return !inside.empty() && inside.find(':') != std::string_view::npos &&
           inside.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

// A host name of ASCII letters, digits, "-", "_" and dots, or an IPv4 address when it ends in a
// number.
bool IsPlainHostName(std::string_view host) {
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < host.size(); ++i) {
        if (!IsHostCharacter(host[i])) {
            return false;
        }
        if (host[i] == '.' && i + 1 < host.size()) {
            lastDot = i;
        }
    }
    std::string_view trimmed = host;
    if (trimmed.ends_with('.')) {
        trimmed.remove_suffix(1);
    }
    const std::string_view lastLabel =
        lastDot == std::string_view::npos ? trimmed : trimmed.substr(lastDot + 1);
    const bool endsInNumber = AllDigits(lastLabel) || StartsWithIgnoringCase(lastLabel, "0x");
    return !trimmed.empty() && (!endsInNumber || IsIpv4(trimmed));
}

// A port with its ":", or nothing: no number, or one up to 65535.
bool IsPlainPort(std::string_view port) {
    if (port.empty()) {
        return true;
    }
    port.remove_prefix(1);
    return port.empty() ||
           (AllDigits(port) && port.size() <= 5 && std::stoi(std::string(port)) <= 65535);
}

// The authority of a web address (what follows "//"), held to what the browser surely accepts:
// an optional user part, a host of ASCII letters, digits, "-", "_" and dots (an IPv4 address
// when it ends in a number, or an IPv6 address in brackets), and an optional port.
bool IsPlainAuthority(std::string_view rest) {
    const std::string_view authority = AuthorityOf(rest);
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        port = authority.substr(close + 1);
        if ((!port.empty() && !port.starts_with(':')) ||
            !IsPlainIpv6(authority.substr(1, close - 1))) {
            return false;
        }
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            port = authority.substr(colon);
        }
        if (!IsPlainHostName(authority.substr(0, colon))) {
            return false;
        }
    }
    return IsPlainPort(port);
}

// ---- The file's nodes -------------------------------------------------------------------------

// One element of a children list, as the browser sees it.
struct NodeView {
    enum class Type { Skipped, Url, Folder };
    Type type = Type::Skipped;
    const Json* object = nullptr;
    const Json* id = nullptr;    // the id member, any type
    const Json* guid = nullptr;  // the guid member, any type
    std::string_view name;
    std::string_view url;
    const Json* children = nullptr;
    std::string_view dateAdded, dateLastUsed, dateModified;
};

std::string_view StringMember(const Json& value) {
    return value.IsString() ? View(value) : std::string_view();
}

// Elements the browser drops on loading (no object, an unknown type, a link without an address
// text, a folder without a children list) are Skipped.
NodeView ViewNode(const Json& value) {
    NodeView view;
    if (!value.IsObject()) {
        return view;
    }
    const Json* type = nullptr;
    const Json* url = nullptr;
    // Every node passes here several times: the keys are told apart by length first.
    const auto is = [](std::string_view key, std::string_view name) {
        return std::equal(key.begin(), key.end(), name.begin());
    };
    for (const auto& member : value.GetObject()) {
        const std::string_view key = View(member.name);
        switch (key.size()) {
            case 2:
                view.id = is(key, "id") ? &member.value : view.id;
                break;
            case 3:
                url = is(key, "url") ? &member.value : url;
                break;
            case 4:
                if (is(key, "type")) {
                    type = &member.value;
                } else if (is(key, "name")) {
                    view.name = StringMember(member.value);
                } else if (is(key, "guid")) {
                    view.guid = &member.value;
                }
                break;
            case 8:
                view.children = is(key, "children") ? &member.value : view.children;
                break;
            case 10:
                view.dateAdded =
                    is(key, "date_added") ? StringMember(member.value) : view.dateAdded;
                break;
            case 13:
                view.dateModified =
                    is(key, "date_modified") ? StringMember(member.value) : view.dateModified;
                break;
            case 14:
                view.dateLastUsed =
                    is(key, "date_last_used") ? StringMember(member.value) : view.dateLastUsed;
                break;
            default:
                break;
        }
    }
    if (type == nullptr || !type->IsString()) {
        return view;
    }
    view.object = &value;
    if (View(*type) == "url" && url != nullptr && url->IsString()) {
        view.type = NodeView::Type::Url;
        view.url = View(*url);
    } else if (View(*type) == "folder" && view.children != nullptr && view.children->IsArray()) {
        view.type = NodeView::Type::Folder;
    }
    return view;
}

std::string_view IdText(const NodeView& view) {
    return view.id != nullptr && view.id->IsString() ? View(*view.id) : std::string_view();
}

// A positive decimal id, as the browser accepts it; 0 otherwise.
int64_t ParseId(std::string_view text) {
    int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && id > 0 ? id : 0;
}

// The MD5 (and, when asked, SHA-256) of the nodes: for each in pre-order its id, its title in
// UTF-16 little-endian code units, "url" or "folder", and a link's address.
class Checksums {
public:
    explicit Checksums(bool withSha256)
        : md5(EVP_MD_CTX_new()), sha256(withSha256 ? EVP_MD_CTX_new() : nullptr) {
        EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
        if (sha256 != nullptr) {
            EVP_DigestInit_ex(sha256, EVP_sha256(), nullptr);
        }
    }
    Checksums(const Checksums&) = delete;
    Checksums& operator=(const Checksums&) = delete;
    ~Checksums() {
        EVP_MD_CTX_free(md5);
        EVP_MD_CTX_free(sha256);
    }

    void AddNode(std::string_view id, std::string_view title, bool isUrl, std::string_view url) {
        buffer += id;
        AppendUtf16(title);
        if (isUrl) {
            buffer += "url";
            buffer += url;
        } else {
            buffer += "folder";
        }
        // Hashing in large pieces: a digest update per small text costs more than the hashing.
        if (buffer.size() >= kFlushSize) {
            Flush();
        }
    }

    std::string Md5() { return Finish(md5); }
    std::string Sha256() { return sha256 != nullptr ? Finish(sha256) : std::string(); }

private:
    static constexpr size_t kFlushSize = 1 << 16;

    void AppendUtf16(std::string_view title) {
        const auto unit = [this](uint32_t value) {
            buffer += static_cast<char>(value & 0xFF);
            buffer += static_cast<char>(value >> 8);
        };
        uint32_t codePoint = 0;
        for (size_t at = 0; at < title.size();) {
            if (!DecodeUtf8(title, at, codePoint)) {
                codePoint = 0xFFFD;
            }
            if (codePoint < 0x10000) {
                unit(codePoint);
            } else {
                codePoint -= 0x10000;
                unit(0xD800 + (codePoint >> 10));
                unit(0xDC00 + (codePoint & 0x3FF));
            }
        }
    }

    void Flush() {
        EVP_DigestUpdate(md5, buffer.data(), buffer.size());
        if (sha256 != nullptr) {
            EVP_DigestUpdate(sha256, buffer.data(), buffer.size());
        }
        buffer.clear();
    }

    std::string Finish(EVP_MD_CTX* context) {
        Flush();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 0xF];
        }
        return hex;
    }

    EVP_MD_CTX* md5;
    EVP_MD_CTX* sha256;
    std::string buffer;
};

// A parsed Bookmarks file that the browser would load as it stands.
struct BookmarksFile {
    // One node the browser keeps, with the place of its own kept children in `nodes`.
    struct Node {
        NodeView view;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
    };

    std::string text;  // parsed in place: the document's strings point into it
    rapidjson::Document document;
    // The three roots first, then the kept children of every folder, each folder's as one block:
    // every node is looked at once.
    std::vector<Node> nodes;
    bool hasSha256 = false;

    const Node& Root(int root) const { return nodes[static_cast<size_t>(root)]; }
};

using FileNode = BookmarksFile::Node;

// Adds `node` and its kept descendants to `sums`, in pre-order.
void AddToChecksums(const BookmarksFile& file, const FileNode& node, Checksums& sums) {
    sums.AddNode(IdText(node.view), node.view.name, node.view.type == NodeView::Type::Url,
                 node.view.url);
    for (uint32_t i = 0; i < node.childCount; ++i) {
        AddToChecksums(file, file.nodes[node.firstChild + i], sums);
    }
}

// True when `value` nests no deeper than `limit` levels. The recursion stops at the limit, so the
// depth of hostile input does not matter.
bool NestsWithin(const Json& value, int limit) {
    if (limit <= 0) {
        return false;
    }
    if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            if (!member.value.IsString() && !NestsWithin(member.value, limit - 1)) {
                return false;
            }
        }
    } else if (value.IsArray()) {
        for (const Json& element : value.GetArray()) {
            if (!NestsWithin(element, limit - 1)) {
                return false;
            }
        }
    }
    return true;
}

bool Load(std::string text, BookmarksFile& file) {
    // The browser reads UTF-8 only; checked here in one fast pass rather than by the parser.
    if (text.find('\0') != std::string::npos || !IsValidUtf8(text)) {
        return false;
    }
    file.text = std::move(text);
    rapidjson::Document& document = file.document;
    document.ParseInsitu<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(
        file.text.data());
    if (document.HasParseError() || !document.IsObject() || !NestsWithin(document, kMaxJsonDepth)) {
        return false;
    }
    const Json* version = Member(document, "version");
    const Json* roots = Member(document, "roots");
    if (version == nullptr || !version->IsInt() || version->GetInt() != 1 || roots == nullptr ||
        !roots->IsObject()) {
        return false;
    }
    for (const RootDefault& root : kRoots) {
        const Json* value = Member(*roots, root.key);
        file.nodes.push_back({value != nullptr ? ViewNode(*value) : NodeView()});
        if (file.nodes.back().view.type != NodeView::Type::Folder) {
            return false;
        }
    }
    for (size_t i = 0; i < file.nodes.size(); ++i) {
        if (file.nodes[i].view.type != NodeView::Type::Folder) {
            continue;
        }
        const uint32_t first = static_cast<uint32_t>(file.nodes.size());
        for (const Json& element : file.nodes[i].view.children->GetArray()) {
            const NodeView view = ViewNode(element);
            if (view.type != NodeView::Type::Skipped) {
                file.nodes.push_back({view});
            }
        }
        file.nodes[i].firstChild = first;
        file.nodes[i].childCount = static_cast<uint32_t>(file.nodes.size()) - first;
    }
    const Json* md5 = Member(document, "checksum");
    const Json* sha256 = Member(document, "checksum_sha256");
    file.hasSha256 = sha256 != nullptr;
    if (md5 == nullptr && sha256 == nullptr) {
        return true;
    }
    Checksums sums(sha256 != nullptr);
    for (int root = 0; root < 3; ++root) {
        AddToChecksums(file, file.Root(root), sums);
    }
    const auto matches = [](const Json* stored, const std::string& computed) {
        return stored == nullptr ||
               (stored->IsString() && EqualsIgnoringCase(View(*stored), computed));
    };
    return matches(md5, sums.Md5()) && matches(sha256, sums.Sha256());
}

// ---- Reading ----------------------------------------------------------------------------------

class TreeReader {
public:
    TreeReader(const BookmarksFile& file, const BookmarkRun& run) : file(file), run(run) {}

    // Merges `node` into `parent` as a node of `kind`; the merged node.
    BookmarkNode* Merge(const FileNode& node, NodeKind kind, BookmarkNode& parent) {
        const NodeView& view = node.view;
        scratch.Reset();
        scratch.SetKind(kind);
        scratch.notesIncomplete = true;
        title.clear();
        AppendEscapedText(title, view.name);
        scratch.SetName(title);
        scratch.addDate = chromium_file_internal::SecondsFromChromiumTime(view.dateAdded);
        scratch.lastVisit = chromium_file_internal::SecondsFromChromiumTime(view.dateLastUsed);
        if (kind == NodeKind::NewLink) {
            scratch.SetUrl(view.url);
        } else {
            scratch.lastModified =
                chromium_file_internal::SecondsFromChromiumTime(view.dateModified);
        }
        return MergeChild(parent, scratch);
    }

    // Merges the children of `folder` into `parent`; false when the run was asked to stop.
    bool MergeChildren(const FileNode& folder, BookmarkNode& parent) {
        for (uint32_t i = 0; i < folder.childCount; ++i) {
            if (run.StopRequested()) {
                return false;
            }
            const FileNode& child = file.nodes[folder.firstChild + i];
            if (child.view.type == NodeView::Type::Url) {
                // The browser drops such a link when it loads the file: it has no such bookmark.
                if (chromium_file_internal::IsChromiumUrl(child.view.url)) {
                    Merge(child, NodeKind::NewLink, parent);
                }
            } else if (!MergeChildren(child, *Merge(child, NodeKind::NewFolder, parent))) {
                return false;
            }
        }
        return true;
    }

    // True when `folder` holds anything the browser keeps.
    bool HasBookmarks(const FileNode& folder) const {
        for (uint32_t i = 0; i < folder.childCount; ++i) {
            const NodeView& view = file.nodes[folder.firstChild + i].view;
            if (view.type == NodeView::Type::Folder ||
                chromium_file_internal::IsChromiumUrl(view.url)) {
                return true;
            }
        }
        return false;
    }

private:
    const BookmarksFile& file;
    const BookmarkRun& run;
    BookmarkNode scratch;
    std::string title;  // the escaped title, before it goes into `scratch`
};

// ---- Writing ----------------------------------------------------------------------------------

constexpr uint32_t kNoNode = UINT32_MAX;

// The kept children of one folder of the existing file, found by what makes a tree node the same
// bookmark: a link by its address, a folder by its escaped name, both ignoring letter case. Each
// is handed out once; `taken` marks, by node index, what was handed out anywhere in the file.
class ExistingChildren {
public:
    // `folder` may be null: a folder the file does not have.
    ExistingChildren(const BookmarksFile* file, const FileNode* folder, std::vector<bool>& taken)
        : file(file),
          first(folder != nullptr ? folder->firstChild : 0),
          count(folder != nullptr ? folder->childCount : 0),
          taken(taken) {}

    uint32_t TakeLink(const std::string& url) { return Take(true, url); }
    uint32_t TakeFolder(const std::string& escapedName) { return Take(false, escapedName); }

    // True when `written` (node indices, kNoNode for new nodes) is every child, in order.
    bool SameAs(const std::vector<uint32_t>& written) const {
        if (written.size() != count) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (written[i] != first + i) {
                return false;
            }
        }
        return true;
    }

private:
    // Built by appending: "u" + text trips a false -Wrestrict at -O3.
    static std::string IndexKey(bool isUrl, std::string_view text) {
        std::string key(1, isUrl ? 'u' : 'f');
        key += LowerAscii(text);
        return key;
    }

    bool Matches(uint32_t index, bool isUrl, const std::string& text) const {
        const NodeView& view = file->nodes[index].view;
        if (taken[index] || (view.type == NodeView::Type::Url) != isUrl) {
            return false;
        }
        return isUrl ? EqualsIgnoringCase(view.url, text)
                     : EqualsIgnoringCase(EscapeText(view.name), text);
    }

    uint32_t Take(bool isUrl, const std::string& text) {
        // Most folders come back as they were: try the child in line before any index.
        uint32_t found = kNoNode;
        if (next < count && Matches(first + next, isUrl, text)) {
            found = first + next;
        } else {
            if (!indexed) {
                for (uint32_t i = first; i < first + count; ++i) {
                    const NodeView& view = file->nodes[i].view;
                    const bool url = view.type == NodeView::Type::Url;
                    index[IndexKey(url, url ? view.url : EscapeText(view.name))].push_back(i);
                }
                indexed = true;
            }
            const auto slot = index.find(IndexKey(isUrl, text));
            if (slot != index.end()) {
                for (uint32_t i : slot->second) {
                    if (!taken[i]) {
                        found = i;
                        break;
                    }
                }
            }
        }
        if (found != kNoNode) {
            taken[found] = true;
            next = found - first + 1;
        }
        return found;
    }

    const BookmarksFile* file;
    uint32_t first;
    uint32_t count;
    std::vector<bool>& taken;
    std::unordered_map<std::string, std::vector<uint32_t>> index;
    bool indexed = false;
    uint32_t next = 0;
};

// One child to write: a node of the tree and the node of the file it continues (kNoNode: none).
struct PlannedChild {
    const BookmarkNode* node;
    uint32_t existing;
};

class FileWriter {
public:
    FileWriter(const BookmarkNode& root, const BookmarksFile* file, int64_t now)
        : tree(root), file(file), now(now), sums(file != nullptr && file->hasSha256) {
        if (file != nullptr) {
            taken.assign(file->nodes.size(), false);
            FindReplacedIdsAndGuids();
        }
    }

    std::string Write() {
        // Written back, a file is about as long as it was: growing a large text costs copies.
        if (file != nullptr) {
            out.reserve(file->text.size() + file->text.size() / 8);
        }
        FindTreeRoots();
        if (file == nullptr) {
            maxId = 3;
            out += "{\n";
            AppendIndent(out, 1);
            AppendChecksumMember("checksum", 32, md5At);
            out += ",\n";
            AppendIndent(out, 1);
            out += "\"roots\": {\n";
            for (int i = 0; i < 3; ++i) {
                AppendIndent(out, 2);
                AppendJsonString(out, kRoots[i].key);
                out += ": ";
                WriteNewRoot(i);
                out += i < 2 ? ",\n" : "\n";
            }
            AppendIndent(out, 1);
            out += "},\n";
            AppendIndent(out, 1);
            out += "\"version\": 1\n}\n";
        } else {
            WriteExistingTop();
        }
        out.replace(md5At, 32, sums.Md5());
        if (sha256At != std::string::npos) {
            out.replace(sha256At, 64, sums.Sha256());
        }
        return std::move(out);
    }

private:
    using Uuid = std::pair<uint64_t, uint64_t>;

    // The ids and UUIDs the browser would replace when it loads the file (missing, malformed, or
    // taken by a node before: ids in the order it reads them, UUIDs ignoring letter case), and the
    // largest id over every root, unknown ones included, so that new ids never collide.
    void FindReplacedIdsAndGuids() {
        const Json* roots = Member(file->document, "roots");
        for (const auto& root : roots->GetObject()) {
            CollectMaxId(root.value);
        }
        std::vector<std::pair<int64_t, uint32_t>> ids;
        std::vector<std::pair<Uuid, uint32_t>> guids;
        replaceId.assign(file->nodes.size(), false);
        replaceGuid.assign(file->nodes.size(), false);
        std::vector<uint32_t> order;
        for (int root = 0; root < 3; ++root) {
            InReadingOrder(static_cast<uint32_t>(root), order);
        }
        for (uint32_t index : order) {
            const NodeView& view = file->nodes[index].view;
            const int64_t id = ParseId(IdText(view));
            if (id > 0) {
                ids.emplace_back(id, static_cast<uint32_t>(ids.size()));
            }
            replaceId[index] = id <= 0;
            Uuid uuid;
            if (index >= 3 && view.guid != nullptr && view.guid->IsString() &&
                ParseUuid(View(*view.guid), uuid)) {
                guids.emplace_back(uuid, static_cast<uint32_t>(guids.size()));
            } else {
                replaceGuid[index] = index >= 3;
            }
        }
        // Sorted by value and then by reading order, the later holders of a value follow the
        // first one.
        std::vector<uint32_t> idNodes, guidNodes;
        for (uint32_t index : order) {
            if (!replaceId[index]) {
                idNodes.push_back(index);
            }
            if (index >= 3 && !replaceGuid[index]) {
                guidNodes.push_back(index);
            }
        }
        std::sort(ids.begin(), ids.end());
        for (size_t i = 1; i < ids.size(); ++i) {
            if (ids[i].first == ids[i - 1].first) {
                replaceId[idNodes[ids[i].second]] = true;
            }
        }
        std::sort(guids.begin(), guids.end());
        for (size_t i = 1; i < guids.size(); ++i) {
            if (guids[i].first == guids[i - 1].first) {
                replaceGuid[guidNodes[guids[i].second]] = true;
            }
        }
    }

    // `index` and its descendants in pre-order, as the browser reads them.
    void InReadingOrder(uint32_t index, std::vector<uint32_t>& order) const {
        order.push_back(index);
        const FileNode& node = file->nodes[index];
        for (uint32_t i = 0; i < node.childCount; ++i) {
            InReadingOrder(node.firstChild + i, order);
        }
    }

    // Looks at the members ViewNode() would take the id and the children from, and no others:
    // this visits every node of the file.
    void CollectMaxId(const Json& value) {
        if (!value.IsObject()) {
            return;
        }
        const Json* id = nullptr;
        const Json* type = nullptr;
        const Json* children = nullptr;
        for (const auto& member : value.GetObject()) {
            const std::string_view key = View(member.name);
            if (key == "id") {
                id = &member.value;
            } else if (key == "type") {
                type = &member.value;
            } else if (key == "children") {
                children = &member.value;
            }
        }
        if (type == nullptr || !type->IsString()) {
            return;
        }
        if (id != nullptr && id->IsString()) {
            maxId = std::max(maxId, ParseId(View(*id)));
        }
        if (children != nullptr && children->IsArray()) {
            for (const Json& element : children->GetArray()) {
                CollectMaxId(element);
            }
        }
    }

    // Which nodes of the tree stand for the bookmarks bar and the mobile bookmarks.
    void FindTreeRoots() {
        const std::string syncedName =
            EscapeText(file != nullptr ? file->Root(kSynced).view.name : kRoots[kSynced].name);
        for (const BookmarkNode* child = tree.FirstChild(); child; child = child->NextSibling()) {
            if (toolbar == nullptr && IsToolbarFolder(child->Kind())) {
                toolbar = child;
            } else if (synced == nullptr && IsFolder(child->Kind()) && child->FirstChild() &&
                       EqualsIgnoringCase(child->Name(), syncedName)) {
                synced = child;
            }
        }
    }

    void AppendChecksumMember(std::string_view key, size_t length, size_t& at) {
        AppendJsonString(out, key);
        out += ": \"";
        at = out.size();
        out.append(length, '0');
        out += '"';
    }

    void WriteExistingTop() {
        const rapidjson::Document& document = file->document;
        out += "{\n";
        bool first = true;
        const auto next = [&] {
            out += first ? "" : ",\n";
            first = false;
            AppendIndent(out, 1);
        };
        if (Member(document, "checksum") == nullptr) {
            next();
            AppendChecksumMember("checksum", 32, md5At);
        }
        for (const auto& member : document.GetObject()) {
            const std::string_view key = View(member.name);
            next();
            if (key == "checksum") {
                AppendChecksumMember(key, 32, md5At);
            } else if (key == "checksum_sha256") {
                AppendChecksumMember(key, 64, sha256At);
            } else if (key == "roots") {
                out += "\"roots\": ";
                WriteExistingRoots(member.value);
            } else {
                AppendJsonString(out, key);
                out += ": ";
                AppendValue(out, member.value, 1);
            }
        }
        out += "\n}\n";
    }

    void WriteExistingRoots(const Json& roots) {
        out += "{\n";
        bool first = true;
        for (const auto& member : roots.GetObject()) {
            out += first ? "" : ",\n";
            first = false;
            AppendIndent(out, 2);
            AppendJsonString(out, View(member.name));
            out += ": ";
            int root = -1;
            for (int i = 0; i < 3; ++i) {
                if (View(member.name) == kRoots[i].key &&
                    &member.value == file->Root(i).view.object) {
                    root = i;
                }
            }
            if (root >= 0) {
                WriteRoot(root);
            } else {
                AppendValue(out, member.value, 2);
            }
        }
        out += '\n';
        AppendIndent(out, 1);
        out += '}';
    }

    // The children of the tree that go into root `root`, matched against `existing`.
    std::vector<PlannedChild> PlanRoot(int root, ExistingChildren& existing) {
        std::vector<PlannedChild> plan;
        if (root == kBar && toolbar != nullptr) {
            Plan(*toolbar, existing, false, plan);
        } else if (root == kSynced && synced != nullptr) {
            Plan(*synced, existing, false, plan);
        } else if (root == kOther) {
            Plan(tree, existing, false, plan);
        }
        return plan;
    }

    // Appends the children of `folder` to `plan`; with `flatten`, the content of sub-folders
    // instead of the sub-folders.
    void Plan(const BookmarkNode& folder, ExistingChildren& existing, bool flatten,
              std::vector<PlannedChild>& plan) {
        for (const BookmarkNode* child = folder.FirstChild(); child; child = child->NextSibling()) {
            if (child == toolbar || child == synced) {
                continue;
            }
            if (IsFolderKind(child->Kind())) {
                if (flatten) {
                    Plan(*child, existing, true, plan);
                } else {
                    plan.push_back({child, existing.TakeFolder(child->Name())});
                }
            } else if (ChromiumCanHold(*child)) {
                plan.push_back({child, existing.TakeLink(child->Url())});
            }
        }
    }

    static bool Changed(const ExistingChildren& existing, const std::vector<PlannedChild>& plan) {
        std::vector<uint32_t> written;
        written.reserve(plan.size());
        for (const PlannedChild& child : plan) {
            written.push_back(child.existing);
        }
        return !existing.SameAs(written);
    }

    void WriteRoot(int root) {
        const FileNode& node = file->Root(root);
        ExistingChildren existing(file, &node, taken);
        const std::vector<PlannedChild> plan = PlanRoot(root, existing);
        const bool changed = Changed(existing, plan);
        const std::string id = KeptId(static_cast<uint32_t>(root));
        sums.AddNode(id, node.view.name, false, "");
        // The browser gives its roots UUIDs of its own, whatever the file says.
        WriteMembers(
            node.view, id, "", node.view.name, changed, [&] { WriteChildren(plan, 3, 1); }, 3);
    }

    void WriteNewRoot(int root) {
        ExistingChildren existing(nullptr, nullptr, taken);
        const std::vector<PlannedChild> plan = PlanRoot(root, existing);
        sums.AddNode(kRoots[root].id, kRoots[root].name, false, "");
        out += "{\n";
        AppendIndent(out, 3);
        out += "\"children\": ";
        WriteChildren(plan, 3, 1);
        const std::string date = std::to_string(now);
        AppendPlainMembers(3, {{"date_added", date},
                               {"date_last_used", "0"},
                               {"date_modified", plan.empty() ? "0" : date},
                               {"guid", kRoots[root].guid},
                               {"id", kRoots[root].id},
                               {"name", kRoots[root].name},
                               {"type", "folder"}});
        out += '\n';
        AppendIndent(out, 2);
        out += '}';
    }

    // Appends ",\n" and one "key": "value" line per pair, at `level`.
    void AppendPlainMembers(
        int level, std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
        for (const auto& [key, value] : members) {
            out += ",\n";
            AppendIndent(out, level);
            AppendJsonString(out, key);
            out += ": ";
            AppendJsonString(out, value);
        }
    }

    // The members of the existing node `view`, at `level`, in their order: the name replaced by
    // `title`, the children list by `writeChildren`, date_modified by now when `changed`, the id
    // by `id` and, unless it is empty, the guid by `guid` (each put before the first member that
    // sorts after it when there was none), the rest as they stand.
    template <typename WriteChildrenFunction>
    void WriteMembers(const NodeView& view, std::string_view id, std::string_view guid,
                      std::string_view title, bool changed, WriteChildrenFunction writeChildren,
                      int level) {
        out += "{\n";
        bool first = true;
        const auto startMember = [&](std::string_view key) {
            out += first ? "" : ",\n";
            first = false;
            AppendIndent(out, level);
            AppendJsonString(out, key);
            out += ": ";
        };
        // Members to add, in the order the browser sorts them.
        std::vector<std::pair<std::string_view, std::string_view>> missing;
        if (view.guid == nullptr && !guid.empty()) {
            missing.emplace_back("guid", guid);
        }
        if (view.id == nullptr) {
            missing.emplace_back("id", id);
        }
        auto next = missing.begin();
        const auto addMissingBefore = [&](std::string_view key) {
            for (; next != missing.end() && (key.empty() || next->first < key); ++next) {
                startMember(next->first);
                AppendJsonString(out, next->second);
            }
        };
        for (const auto& member : view.object->GetObject()) {
            const std::string_view key = View(member.name);
            addMissingBefore(key);
            startMember(key);
            if (key == "name") {
                AppendJsonString(out, title);
            } else if (&member.value == view.children && view.type == NodeView::Type::Folder) {
                writeChildren();
            } else if (key == "date_modified" && changed) {
                AppendJsonString(out, std::to_string(now));
            } else if (&member.value == view.id) {
                AppendJsonString(out, id);
            } else if (&member.value == view.guid && !guid.empty()) {
                AppendJsonString(out, guid);
            } else {
                AppendValue(out, member.value, level);
            }
        }
        addMissingBefore({});
        out += '\n';
        AppendIndent(out, level - 1);
        out += '}';
    }

    void WriteChildren(const std::vector<PlannedChild>& plan, int level, int folderLevel) {
        if (plan.empty()) {
            out += "[  ]";
            return;
        }
        out += "[ ";
        bool first = true;
        for (const PlannedChild& child : plan) {
            out += first ? "" : ", ";
            first = false;
            if (child.existing != kNoNode) {
                WriteExisting(*child.node, child.existing, level, folderLevel);
            } else {
                WriteNew(*child.node, level, folderLevel);
            }
        }
        out += " ]";
    }

    // The id the existing node `index` keeps: its own, unless the browser would replace it.
    std::string KeptId(uint32_t index) {
        return replaceId[index] ? FreshId() : std::string(IdText(file->nodes[index].view));
    }

    // The UUID the existing node `index` keeps, or a random one held in `fresh`. A view: this runs
    // for every node of the file.
    std::string_view KeptGuid(uint32_t index, std::string& fresh) {
        if (replaceGuid[index]) {
            fresh = RandomGuid();
            return fresh;
        }
        return View(*file->nodes[index].view.guid);
    }

    // The 128 bits of a UUID written 8-4-4-4-12 in hexadecimal digits of either case.
    static bool ParseUuid(std::string_view text, Uuid& value) {
        if (text.size() != 36) {
            return false;
        }
        uint64_t halves[2] = {0, 0};
        int digits = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c != '-') {
                    return false;
                }
                continue;
            }
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            uint64_t& half = halves[digits++ / 16];
            half = (half << 4) | static_cast<uint64_t>(digit);
        }
        value = {halves[0], halves[1]};
        return true;
    }

    std::string FreshId() { return std::to_string(++maxId); }

    void WriteExisting(const BookmarkNode& node, uint32_t index, int level, int folderLevel) {
        const FileNode& existingNode = file->nodes[index];
        const NodeView& view = existingNode.view;
        const std::string title = ValidUtf8(UnescapeText(node.Name(), false));
        const std::string id = KeptId(index);
        std::string freshGuid;
        const std::string_view guid = KeptGuid(index, freshGuid);
        if (view.type == NodeView::Type::Url) {
            sums.AddNode(id, title, true, view.url);
            WriteMembers(
                view, id, guid, title, false, [] {}, level + 1);
            return;
        }
        sums.AddNode(id, title, false, "");
        ExistingChildren existing(file, &existingNode, taken);
        std::vector<PlannedChild> plan;
        Plan(node, existing, folderLevel >= kMaxWrittenFolderLevels, plan);
        WriteMembers(
            view, id, guid, title, Changed(existing, plan),
            [&] { WriteChildren(plan, level + 1, folderLevel + 1); }, level + 1);
    }

    void WriteNew(const BookmarkNode& node, int level, int folderLevel) {
        const std::string title = ValidUtf8(UnescapeText(node.Name(), false));
        const std::string id = FreshId();
        const bool isUrl = !IsFolderKind(node.Kind());
        sums.AddNode(id, title, isUrl, node.Url());
        const int64_t added = chromium_file_internal::ChromiumTimeFromSeconds(node.addDate);
        const std::string dateAdded = std::to_string(added > 0 ? added : now);
        const std::string lastUsed =
            std::to_string(chromium_file_internal::ChromiumTimeFromSeconds(node.lastVisit));
        const std::string guid = RandomGuid();
        out += "{\n";
        if (isUrl) {
            AppendIndent(out, level + 1);
            out += "\"date_added\": ";
            AppendJsonString(out, dateAdded);
            AppendPlainMembers(level + 1, {{"date_last_used", lastUsed},
                                           {"guid", guid},
                                           {"id", id},
                                           {"name", title},
                                           {"type", "url"},
                                           {"url", node.Url()}});
        } else {
            ExistingChildren none(nullptr, nullptr, taken);
            std::vector<PlannedChild> plan;
            Plan(node, none, folderLevel >= kMaxWrittenFolderLevels, plan);
            AppendIndent(out, level + 1);
            out += "\"children\": ";
            WriteChildren(plan, level + 1, folderLevel + 1);
            const int64_t modified =
                chromium_file_internal::ChromiumTimeFromSeconds(node.lastModified);
            AppendPlainMembers(level + 1,
                               {{"date_added", dateAdded},
                                {"date_last_used", lastUsed},
                                {"date_modified", std::to_string(modified > 0 ? modified : now)},
                                {"guid", guid},
                                {"id", id},
                                {"name", title},
                                {"type", "folder"}});
        }
        out += '\n';
        AppendIndent(out, level);
        out += '}';
    }

    static std::string RandomGuid() {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            // The pseudo-random fallback still gives a well-formed, very likely unique UUID.
            static thread_local uint64_t state =
                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            for (unsigned char& byte : bytes) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                byte = static_cast<unsigned char>(state >> 56);
            }
        }
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string guid;
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) {
                guid += '-';
            }
            guid += kHex[bytes[i] >> 4];
            guid += kHex[bytes[i] & 0xF];
        }
        return guid;
    }

    const BookmarkNode& tree;
    const BookmarksFile* file;
    int64_t now;
    Checksums sums;
    std::string out;
    size_t md5At = 0;
    size_t sha256At = std::string::npos;
    const BookmarkNode* toolbar = nullptr;
    const BookmarkNode* synced = nullptr;
    int64_t maxId = 0;
    // By node index of the file: handed out to a node of the tree; id or UUID to replace.
    std::vector<bool> taken;
    std::vector<bool> replaceId;
    std::vector<bool> replaceGuid;
};

// Merges the loaded `file` into `root`; false when the run was asked to stop.
bool MergeFile(const BookmarksFile& file, BookmarkNode& root, const BookmarkRun& run) {
    TreeReader reader(file, run);
    const FileNode& bar = file.Root(kBar);
    if (!reader.MergeChildren(bar, *reader.Merge(bar, NodeKind::ToolbarFolder, root)) ||
        !reader.MergeChildren(file.Root(kOther), root)) {
        return false;
    }
    const FileNode& synced = file.Root(kSynced);
    return !reader.HasBookmarks(synced) ||
           reader.MergeChildren(synced, *reader.Merge(synced, NodeKind::NewFolder, root));
}

// A file as the run read it, loaded and checked, kept for the run's writing of it: a run reads
// and writes the same file, and its second parse and check cost as much as the first.
struct KeptFile : KeptByRun {
    size_t size = 0;
    uint64_t hash = 0;  // of the text as read: the parse in place changes it
    BookmarksFile file;
};

std::string KeptKey(const std::string& path) {
    return "chromium:" + path;
}

uint64_t HashText(std::string_view text) {
    return XXH3_64bits(text.data(), text.size());
}

int64_t NowInChromiumTime() {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return sinceEpoch.count() + kEpochDelta * kMicrosecondsPerSecond;
}

}  // namespace

namespace chromium_file_internal {

int32_t SecondsFromChromiumTime(std::string_view microseconds) {
    int64_t value = 0;
    const auto [end, error] =
        std::from_chars(microseconds.data(), microseconds.data() + microseconds.size(), value);
    if (error != std::errc() || end != microseconds.data() + microseconds.size()) {
        return 0;
    }
    const int64_t seconds = value / kMicrosecondsPerSecond - kEpochDelta;
    if (seconds <= 0) {
        return 0;
    }
    return static_cast<int32_t>(std::min<int64_t>(seconds, std::numeric_limits<int32_t>::max()));
}

int64_t ChromiumTimeFromSeconds(int32_t seconds) {
    return seconds > 0 ? (seconds + kEpochDelta) * kMicrosecondsPerSecond : 0;
}

bool IsChromiumUrl(std::string_view url) {
    if (url.empty() || url.front() == ' ' || url.back() == ' ') {
        return false;
    }
    bool ascii = true;
    for (char c : url) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        ascii = ascii && byte < 0x80;
    }
    if (!ascii && !IsValidUtf8(url)) {
        return false;
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || !IsAsciiLetter(url[0])) {
        return false;
    }
    for (char c : url.substr(0, colon)) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    const std::string_view scheme = url.substr(0, colon);
    const std::string_view rest = url.substr(colon + 1);
    for (std::string_view web : {"http", "https", "ws", "wss", "ftp"}) {
        if (EqualsIgnoringCase(scheme, web)) {
            return rest.starts_with("//") && IsPlainAuthority(rest.substr(2));
        }
    }
    if (EqualsIgnoringCase(scheme, "file")) {
        return rest.starts_with("//");
    }
    // Any other scheme (javascript:, mailto:, about:, place: ...) is taken as it stands.
    return true;
}

bool ParseChromium(std::string text, BookmarkNode& root, const BookmarkRun& run) {
    BookmarksFile file;
    return Load(std::move(text), file) && MergeFile(file, root, run);
}

std::optional<std::string> FormatChromium(const BookmarkNode& root, std::string existing,
                                          int64_t now) {
    if (existing.empty()) {
        return FileWriter(root, nullptr, now).Write();
    }
    BookmarksFile file;
    if (!Load(std::move(existing), file)) {
        return std::nullopt;
    }
    return FileWriter(root, &file, now).Write();
}

}  // namespace chromium_file_internal

bool ChromiumCanHold(const BookmarkNode& node) {
    return IsFolderKind(node.Kind()) ||
           (IsLink(node.Kind()) && chromium_file_internal::IsChromiumUrl(node.Url()));
}

bool ReadChromiumFile(const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    auto kept = std::make_unique<KeptFile>();
    kept->size = text.size();
    kept->hash = HashText(text);
    if (!Load(std::move(text), kept->file) || !MergeFile(kept->file, root, run)) {
        return false;
    }
    run.Keep(KeptKey(path), std::move(kept));
    return true;
}

bool SaveChromiumFile(const std::string& path, const BookmarkNode& root, const BookmarkRun& run) {
    std::string existing;
    // A file that is there but cannot be read, or is empty, is no new file to create: writing
    // over it could lose what it holds.
    if (PathExists(path) && (!ReadWholeFile(path, existing) || existing.empty())) {
        return false;
    }
    std::unique_ptr<KeptByRun> kept = run.TakeKept(KeptKey(path));
    const auto* read = dynamic_cast<const KeptFile*>(kept.get());
    std::optional<std::string> text;
    // What the run read is used only while the file still holds exactly that text.
    if (read != nullptr && read->size == existing.size() && read->hash == HashText(existing)) {
        std::string().swap(existing);
        text = FileWriter(root, &read->file, NowInChromiumTime()).Write();
    } else {
        text =
            chromium_file_internal::FormatChromium(root, std::move(existing), NowInChromiumTime());
    }
    kept.reset();
    return text && WriteFileAtomically(path, *text);
}

bool ChromiumGivesBack(const BookmarkNode& node, int level) {
    if (!ChromiumCanHold(node) || (IsFolderKind(node.Kind()) && level > kMaxWrittenFolderLevels)) {
        return false;
    }
    // Below the top a toolbar folder is written as a plain folder, and read back as one.
    if (IsToolbarFolder(node.Kind())) {
        return level == 1;
    }
    if (level > 1 || !IsFolder(node.Kind()) || node.FirstChild() == nullptr) {
        return true;
    }
    // It may be written as the mobile bookmarks, which would then be empty and not read.
    for (const BookmarkNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (ChromiumCanHold(*child)) {
            return true;
        }
    }
    return false;
}
