// The Bookmarks file of the Chromium family: a JSON reader and writer.
#include "bookmarks/chromium_file.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <xxhash.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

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
    char32_t c = 0;
    const size_t length = DecodeUtf8At(text, at, c);
    if (length == 0) {
        ++at;
        return false;
    }
    codePoint = c;
    at += length;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    uint32_t codePoint;
    for (size_t at = 0; at < text.size();) {
        // A block of ASCII bytes at a time, in a loop the compiler turns into vector code: whole
        // files pass through here.
        constexpr size_t kBlock = 32;
        if (at + kBlock <= text.size()) {
            unsigned char bits = 0;
            for (size_t i = 0; i < kBlock; ++i) {
                bits |= static_cast<unsigned char>(text[at + i]);
            }
            if (bits < 0x80) {
                at += kBlock;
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
        // Written in place: a UTF-16 text takes at most two bytes per byte of its UTF-8 form.
        const size_t start = buffer.size();
        buffer.resize(start + 2 * title.size());
        char* out = buffer.data() + start;
        const auto unit = [&out](uint32_t value) {
            *out++ = static_cast<char>(value & 0xFF);
            *out++ = static_cast<char>(value >> 8);
        };
        uint32_t codePoint = 0;
        for (size_t at = 0; at < title.size();) {
            if (static_cast<unsigned char>(title[at]) < 0x80) {
                unit(static_cast<unsigned char>(title[at++]));
                continue;
            }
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
        buffer.resize(static_cast<size_t>(out - buffer.data()));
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
        int64_t id = 0;     // the id as a number, 0 when the browser would not take it
        bool held = false;  // a link the browser keeps (IsChromiumUrl), or a folder
    };

    std::string text;  // parsed in place: the document's strings point into it
    rapidjson::Document document;
    // The three roots first, then the kept children of every folder, each folder's as one block:
    // every node is looked at once.
    std::vector<Node> nodes;
    bool hasSha256 = false;
    // The largest id of any node, unknown roots and nodes the browser drops included.
    int64_t maxId = 0;
    // The checksums the file holds, found to match its nodes; empty when it holds none.
    std::string_view storedMd5, storedSha256;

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

// Hands the parser's events on to a document, and stops the parse at a value nested deeper than
// kMaxJsonDepth levels (the document is level 1; a string member of an object one level deeper is
// let through). Stopping there bounds the recursion of RapidJSON's recursive parser, which is
// faster than its iterative one, whatever the depth of hostile input.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document& document) : document(document) {}

    bool Null() { return Fits() && document.Null(); }
    bool Bool(bool value) { return Fits() && document.Bool(value); }
    bool Int(int value) { return Fits() && document.Int(value); }
    bool Uint(unsigned value) { return Fits() && document.Uint(value); }
    bool Int64(int64_t value) { return Fits() && document.Int64(value); }
    bool Uint64(uint64_t value) { return Fits() && document.Uint64(value); }
    bool Double(double value) { return Fits() && document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return Fits() && document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return (inObject[depth] || Fits()) && document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return document.Key(text, length, copy);
    }
    bool StartObject() { return Open(true) && document.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth;
        return document.EndObject(members);
    }
    bool StartArray() { return Open(false) && document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth;
        return document.EndArray(elements);
    }

private:
    // True when a value inside the containers open now is within the limit.
    bool Fits() const { return depth < kMaxJsonDepth; }

    bool Open(bool object) {
        if (!Fits()) {
            return false;
        }
        inObject[++depth] = object;
        return true;
    }

    rapidjson::Document& document;
    int depth = 0;  // of the containers open now
    std::bitset<kMaxJsonDepth + 1> inObject;
};

// Parses `text` in place into `document`; false when it is no JSON or nests too deep.
bool ParseJsonInPlace(char* text, rapidjson::Document& document) {
    rapidjson::InsituStringStream stream(text);
    DepthLimitedHandler handler(document);
    bool parsed = false;
    const auto parse = [&](rapidjson::Document&) {
        rapidjson::Reader reader;
        parsed = !reader
                      .Parse<rapidjson::kParseInsituFlag | rapidjson::kParseFullPrecisionFlag>(
                          stream, handler)
                      .IsError();
        return parsed;
    };
    document.Populate(parse);
    return parsed;
}

// The largest id in `value` and below it, looking at the members ViewNode() would take the id and
// the children from, and no others: so that new ids never collide with any the browser may find.
int64_t MaxIdIn(const Json& value) {
    if (!value.IsObject()) {
        return 0;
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
        return 0;
    }
    int64_t largest = id != nullptr && id->IsString() ? ParseId(View(*id)) : 0;
    if (children != nullptr && children->IsArray()) {
        for (const Json& element : children->GetArray()) {
            largest = std::max(largest, MaxIdIn(element));
        }
    }
    return largest;
}

bool Load(std::string text, BookmarksFile& file) {
    // The browser reads UTF-8 only; checked here in one fast pass rather than by the parser.
    if (text.find('\0') != std::string::npos || !IsValidUtf8(text)) {
        return false;
    }
    file.text = std::move(text);
    rapidjson::Document& document = file.document;
    if (!ParseJsonInPlace(file.text.data(), document) || !document.IsObject()) {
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
    for (const auto& member : roots->GetObject()) {
        if (std::none_of(file.nodes.begin(), file.nodes.end(),
                         [&](const FileNode& root) { return root.view.object == &member.value; })) {
            file.maxId = std::max(file.maxId, MaxIdIn(member.value));
        }
    }
    // A node takes a few hundred bytes of the text; what is reserved and not used costs no memory.
    file.nodes.reserve(file.text.size() / 256);
    for (size_t i = 0; i < file.nodes.size(); ++i) {
        const bool folder = file.nodes[i].view.type == NodeView::Type::Folder;
        file.nodes[i].id = ParseId(IdText(file.nodes[i].view));
        file.nodes[i].held =
            folder || chromium_file_internal::IsChromiumUrl(file.nodes[i].view.url);
        file.maxId = std::max(file.maxId, file.nodes[i].id);
        const Json* children = file.nodes[i].view.children;
        if (!folder && (children == nullptr || !children->IsArray())) {
            continue;
        }
        const uint32_t first = static_cast<uint32_t>(file.nodes.size());
        for (const Json& element : children->GetArray()) {
            const NodeView view = folder ? ViewNode(element) : NodeView();
            if (view.type != NodeView::Type::Skipped) {
                file.nodes.push_back({view});
            } else {
                file.maxId = std::max(file.maxId, MaxIdIn(element));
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
    const auto matches = [](const Json* stored, const std::string& computed,
                            std::string_view& kept) {
        if (stored == nullptr) {
            return true;
        }
        kept = StringMember(*stored);
        return stored->IsString() && EqualsIgnoringCase(kept, computed);
    };
    return matches(md5, sums.Md5(), file.storedMd5) &&
           matches(sha256, sums.Sha256(), file.storedSha256);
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
                if (child.held) {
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
            if (file.nodes[folder.firstChild + i].held) {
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

// One child to write: a node of the tree and the node of the file it continues (kNoNode: none).
struct PlannedChild {
    const BookmarkNode* node;
    uint32_t existing;
};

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

    // The child a link of address `url` continues, not handed out yet (kNoNode: none); Take() it.
    uint32_t FindLink(const std::string& url) { return Find(true, url); }
    uint32_t TakeFolder(const std::string& escapedName) { return Take(Find(false, escapedName)); }

    // Hands out `found`, a child of Find(); kNoNode stays kNoNode.
    uint32_t Take(uint32_t found) {
        if (found != kNoNode) {
            taken[found] = true;
            next = found - first + 1;
        }
        return found;
    }

    // True when the `count` children planned from `start` on in `planned` continue every child,
    // in order.
    bool SameAs(const std::vector<PlannedChild>& planned, size_t start, size_t written) const {
        if (written != count) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (planned[start + i].existing != first + i) {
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
        // Most addresses come back as they were: the byte comparison settles them at once.
        return isUrl ? view.url == text || EqualsIgnoringCase(view.url, text)
                     : EqualsIgnoringCase(EscapeText(view.name), text);
    }

    uint32_t Find(bool isUrl, const std::string& text) {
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

class FileWriter {
public:
    // Plans the file for the tree below `root`, built on `file` (null: a new file).
    FileWriter(const BookmarkNode& root, const BookmarksFile* file, int64_t now)
        : tree(root), file(file), now(now), sums(file != nullptr && file->hasSha256) {
        if (file != nullptr) {
            taken.assign(file->nodes.size(), false);
            FindReplacedIdsAndGuids();
        }
        FindTreeRoots();
        PlanFolders();
    }

    // True when the file given already holds, as a JSON value, what Write() gives: the same
    // nodes with the same ids, UUIDs, titles and dates in the same places, and its checksums.
    bool Unchanged() const { return unchanged; }

    // The text of the file; called once.
    std::string Write() {
        // Written back, a file is about as long as it was: growing a large text costs copies.
        if (file != nullptr) {
            out.reserve(file->text.size() + file->text.size() / 8);
        }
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
        const bool stored = sameNodes && sameCount == readingOrder.size();
        out.replace(md5At, 32, stored ? LowerAscii(file->storedMd5) : sums.Md5());
        if (sha256At != std::string::npos) {
            out.replace(sha256At, 64, stored ? LowerAscii(file->storedSha256) : sums.Sha256());
        }
        return std::move(out);
    }

private:
    using Uuid = std::pair<uint64_t, uint64_t>;

    // The children of one folder written, a block of `planned`, and whether they differ from the
    // children the file gave it.
    struct FolderPlan {
        size_t first = 0;
        size_t count = 0;
        bool changed = true;
    };

    // The ids and UUIDs the browser would replace when it loads the file (missing, malformed, or
    // taken by a node before: ids in the order it reads them, UUIDs ignoring letter case), and the
    // largest id over every root, unknown ones included, so that new ids never collide.
    void FindReplacedIdsAndGuids() {
        maxId = file->maxId;
        std::vector<std::pair<Uuid, uint32_t>> guids;
        replaceId.assign(file->nodes.size(), false);
        replaceGuid.assign(file->nodes.size(), false);
        std::vector<uint32_t>& order = readingOrder;
        for (int root = 0; root < 3; ++root) {
            InReadingOrder(static_cast<uint32_t>(root), order);
        }
        // Checksums the file does not hold must be computed whatever is written.
        sameNodes = !file->storedMd5.empty() && (!file->hasSha256 || !file->storedSha256.empty());
        // The browser keeps an id for the first node holding it: a bit per possible id while they
        // are about as many as the nodes, as they mostly are.
        const bool dense = maxId <= static_cast<int64_t>(8 * order.size() + 1024);
        std::vector<bool> seenDense(dense ? static_cast<size_t>(maxId) + 1 : 0);
        std::unordered_set<int64_t> seenSparse;
        const auto seen = [&](int64_t id) {
            if (!dense) {
                return !seenSparse.insert(id).second;
            }
            const bool before = seenDense[static_cast<size_t>(id)];
            seenDense[static_cast<size_t>(id)] = true;
            return before;
        };
        for (uint32_t index : order) {
            const NodeView& view = file->nodes[index].view;
            const int64_t id = file->nodes[index].id;
            replaceId[index] = id <= 0 || seen(id);
            Uuid uuid;
            if (index >= 3 && view.guid != nullptr && view.guid->IsString() &&
                ParseUuid(View(*view.guid), uuid)) {
                guids.emplace_back(uuid, static_cast<uint32_t>(guids.size()));
            } else {
                replaceGuid[index] = index >= 3;
            }
        }
        // Sorted by value and then by reading order, the later holders of a UUID follow the first
        // one.
        std::vector<uint32_t> guidNodes;
        for (uint32_t index : order) {
            if (index >= 3 && !replaceGuid[index]) {
                guidNodes.push_back(index);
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

    // Adds a written node to the checksums; `existing` is the node of the file it continues
    // (kNoNode: none). While the nodes written are those the file lists, in its order and with
    // their ids and titles, the checksums the file holds still hold and nothing is hashed; at the
    // first difference the nodes before it are hashed, from the file.
    void AddToChecksums(uint32_t existing, std::string_view id, std::string_view title, bool isUrl,
                        std::string_view url) {
        if (sameNodes) {
            if (existing != kNoNode && sameCount < readingOrder.size() &&
                readingOrder[sameCount] == existing) {
                const NodeView& view = file->nodes[existing].view;
                if (id == IdText(view) && title == view.name) {
                    ++sameCount;
                    return;
                }
            }
            sameNodes = false;
            for (size_t i = 0; i < sameCount; ++i) {
                const NodeView& view = file->nodes[readingOrder[i]].view;
                sums.AddNode(IdText(view), view.name, view.type == NodeView::Type::Url, view.url);
            }
        }
        sums.AddNode(id, title, isUrl, url);
    }

    // The root of the file a member of its roots is (kBar, kOther, kSynced), or -1.
    int RootOf(const Json::Member& member) const {
        for (int i = 0; i < 3; ++i) {
            if (&member.value == file->Root(i).view.object) {
                return i;
            }
        }
        return -1;
    }

    // The folder of the tree whose children go into root `root`; null when none does.
    const BookmarkNode* SourceOfRoot(int root) const {
        return root == kBar ? toolbar : root == kSynced ? synced : &tree;
    }

    // Plans the children of every folder written, in the order they are written, finding out on
    // the way whether anything changes.
    void PlanFolders() {
        if (file == nullptr) {
            for (int root = 0; root < 3; ++root) {
                PlanFolder(SourceOfRoot(root), kNoNode, 0);
            }
            return;
        }
        // The checksums are written in lower case, and added when missing.
        unchanged = !file->storedMd5.empty() && LowerAscii(file->storedMd5) == file->storedMd5 &&
                    LowerAscii(file->storedSha256) == file->storedSha256;
        int slot = 0;
        for (const auto& member : Member(file->document, "roots")->GetObject()) {
            if (const int root = RootOf(member); root >= 0) {
                // Written in the order of the checksums (see WriteExistingRoots).
                unchanged = unchanged && root == slot && !replaceId[static_cast<uint32_t>(slot)];
                PlanFolder(SourceOfRoot(slot), static_cast<uint32_t>(slot), 0);
                ++slot;
            }
        }
    }

    // Plans the folder written for the node `index` of the file (kNoNode: a new folder) at
    // `folderLevel` (0 for a root), from the children of `source` (null: none); then the folders
    // among them.
    void PlanFolder(const BookmarkNode* source, uint32_t index, int folderLevel) {
        ExistingChildren existing(file, index != kNoNode ? &file->nodes[index] : nullptr, taken);
        const size_t first = planned.size();
        if (source != nullptr) {
            Plan(*source, existing, folderLevel >= kMaxWrittenFolderLevels, planned);
        }
        const size_t count = planned.size() - first;
        const bool changed = !existing.SameAs(planned, first, count);
        folderPlans.push_back({first, count, changed});
        unchanged = unchanged && index != kNoNode && !changed;
        for (size_t i = first; i < first + count; ++i) {
            // A copy: planning the folders below adds to `planned`.
            const PlannedChild child = planned[i];
            if (child.existing == kNoNode) {
                unchanged = false;
                if (IsFolderKind(child.node->Kind())) {
                    PlanFolder(child.node, kNoNode, folderLevel + 1);
                }
                continue;
            }
            const NodeView& view = file->nodes[child.existing].view;
            unchanged = unchanged && !replaceId[child.existing] && !replaceGuid[child.existing] &&
                        TitleIs(*child.node, view.name);
            if (view.type == NodeView::Type::Folder) {
                PlanFolder(child.node, child.existing, folderLevel + 1);
            }
        }
    }

    // The title written for `node`.
    static std::string Title(const BookmarkNode& node) {
        return ValidUtf8(UnescapeText(node.Name(), false));
    }

    // Title(node) == title, for a `title` of valid UTF-8; without an entity in the name, as most
    // are, that is the name (a name that is no UTF-8 is taken for another, which only costs a
    // write).
    static bool TitleIs(const BookmarkNode& node, std::string_view title) {
        return node.Name().find('&') == std::string::npos ? node.Name() == title
                                                          : Title(node) == title;
    }

    const FolderPlan& NextFolderPlan() { return folderPlans[nextFolderPlan++]; }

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

    // The three roots take the places of the file's in the order the checksums cover them (a
    // file that lists them otherwise would be written with checksums that do not match); other
    // members stay where they are.
    void WriteExistingRoots(const Json& roots) {
        out += "{\n";
        bool first = true;
        int slot = 0;
        for (const auto& member : roots.GetObject()) {
            out += first ? "" : ",\n";
            first = false;
            AppendIndent(out, 2);
            if (RootOf(member) >= 0) {
                AppendJsonString(out, kRoots[slot].key);
                out += ": ";
                WriteRoot(slot++);
            } else {
                AppendJsonString(out, View(member.name));
                out += ": ";
                AppendValue(out, member.value, 2);
            }
        }
        out += '\n';
        AppendIndent(out, 1);
        out += '}';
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
            } else if (IsLink(child->Kind())) {
                // A link the file has at the very same address needs no second look at it.
                const uint32_t match = existing.FindLink(child->Url());
                const bool held = match != kNoNode && file->nodes[match].view.url == child->Url()
                                      ? file->nodes[match].held
                                      : chromium_file_internal::IsChromiumUrl(child->Url());
                if (held) {
                    plan.push_back({child, existing.Take(match)});
                }
            }
        }
    }

    void WriteRoot(int root) {
        const FileNode& node = file->Root(root);
        const FolderPlan& plan = NextFolderPlan();
        const std::string id = KeptId(static_cast<uint32_t>(root));
        AddToChecksums(static_cast<uint32_t>(root), id, node.view.name, false, "");
        // The browser gives its roots UUIDs of its own, whatever the file says.
        WriteMembers(
            node.view, id, "", node.view.name, plan.changed, [&] { WriteChildren(plan, 3, 1); }, 3);
    }

    void WriteNewRoot(int root) {
        const FolderPlan& plan = NextFolderPlan();
        AddToChecksums(kNoNode, kRoots[root].id, kRoots[root].name, false, "");
        out += "{\n";
        AppendIndent(out, 3);
        out += "\"children\": ";
        WriteChildren(plan, 3, 1);
        const std::string date = std::to_string(now);
        AppendPlainMembers(3, {{"date_added", date},
                               {"date_last_used", "0"},
                               {"date_modified", plan.count == 0 ? "0" : date},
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

    void WriteChildren(const FolderPlan& plan, int level, int folderLevel) {
        if (plan.count == 0) {
            out += "[  ]";
            return;
        }
        out += "[ ";
        for (size_t i = plan.first; i < plan.first + plan.count; ++i) {
            const PlannedChild& child = planned[i];
            out += i == plan.first ? "" : ", ";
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
        const std::string title = Title(node);
        const std::string id = KeptId(index);
        std::string freshGuid;
        const std::string_view guid = KeptGuid(index, freshGuid);
        if (view.type == NodeView::Type::Url) {
            AddToChecksums(index, id, title, true, view.url);
            WriteMembers(
                view, id, guid, title, false, [] {}, level + 1);
            return;
        }
        AddToChecksums(index, id, title, false, "");
        const FolderPlan& plan = NextFolderPlan();
        WriteMembers(
            view, id, guid, title, plan.changed,
            [&] { WriteChildren(plan, level + 1, folderLevel + 1); }, level + 1);
    }

    void WriteNew(const BookmarkNode& node, int level, int folderLevel) {
        const std::string title = Title(node);
        const std::string id = FreshId();
        const bool isUrl = !IsFolderKind(node.Kind());
        AddToChecksums(kNoNode, id, title, isUrl, node.Url());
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
            const FolderPlan& plan = NextFolderPlan();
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
    // The file's nodes in the order the browser reads them, and how many of them the nodes
    // written so far are, one for one (while `sameNodes`).
    std::vector<uint32_t> readingOrder;
    bool sameNodes = false;
    size_t sameCount = 0;
    // By node index of the file: handed out to a node of the tree; id or UUID to replace.
    std::vector<bool> taken;
    // Each folder's children as they are written, one block per folder in the order the folders
    // are written.
    std::vector<PlannedChild> planned;
    std::vector<FolderPlan> folderPlans;
    size_t nextFolderPlan = 0;
    bool unchanged = false;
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

// What tells a text from another without holding it: its size and its 128-bit XXH3 hash.
struct TextDigest {
    size_t size = 0;
    XXH128_hash_t hash{};

    explicit TextDigest(std::string_view text = {})
        : size(text.size()), hash(XXH3_128bits(text.data(), text.size())) {}

    bool operator==(const TextDigest& other) const {
        return size == other.size && XXH128_isEqual(hash, other.hash);
    }
};

// The digest of the file `path`, read piece by piece; nullopt when it cannot be read.
std::optional<TextDigest> DigestOfFile(const std::string& path) {
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                          XXH3_freeState);
    if (state == nullptr || XXH3_128bits_reset(state.get()) != XXH_OK) {
        return std::nullopt;
    }
    TextDigest digest;
    if (!ReadFileInPieces(path, [&](std::string_view piece) {
            digest.size += piece.size();
            return XXH3_128bits_update(state.get(), piece.data(), piece.size()) == XXH_OK;
        })) {
        return std::nullopt;
    }
    digest.hash = XXH3_128bits_digest(state.get());
    return digest;
}

// A file as the run read it, loaded and checked, kept for the run's writing of it: a run reads
// and writes the same file, and its second parse and check cost as much as the first.
struct KeptFile : KeptByRun {
    TextDigest read;  // of the text as read: the parse in place changes it
    BookmarksFile file;
};

std::string KeptKey(const std::string& path) {
    return "chromium:" + path;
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
    kept->read = TextDigest(text);
    if (!Load(std::move(text), kept->file) || !MergeFile(kept->file, root, run)) {
        return false;
    }
    run.Keep(KeptKey(path), std::move(kept));
    return true;
}

bool SaveChromiumFile(const std::string& path, const BookmarkNode& root, const BookmarkRun& run) {
    std::unique_ptr<KeptByRun> kept = run.TakeKept(KeptKey(path));
    const BookmarksFile* file = nullptr;
    std::unique_ptr<BookmarksFile> loaded;
    // What the run read is used only while the file still holds exactly that text; finding that
    // out takes a hash of the file, not a second parse and check.
    if (const auto* read = dynamic_cast<const KeptFile*>(kept.get());
        read != nullptr && DigestOfFile(path) == read->read) {
        file = &read->file;
    } else {
        kept.reset();
        std::string existing;
        // A file that is there but cannot be read, or is empty, is no new file to create: writing
        // over it could lose what it holds.
        if (PathExists(path) && (!ReadWholeFile(path, existing) || existing.empty())) {
            return false;
        }
        if (!existing.empty()) {
            loaded = std::make_unique<BookmarksFile>();
            if (!Load(std::move(existing), *loaded)) {
                return false;
            }
            file = loaded.get();
        }
    }
    FileWriter writer(root, file, NowInChromiumTime());
    // Left as it is, byte for byte, when writing would give it back as the same JSON value.
    if (file != nullptr && writer.Unchanged()) {
        return true;
    }
    const std::string text = writer.Write();
    kept.reset();
    loaded.reset();
    return WriteFileAtomically(path, text);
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
