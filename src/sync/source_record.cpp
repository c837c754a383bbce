// SourceRecord: what one source held right after Corvonest last wrote it successfully.
#include "sync/source_record.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/file_system.h"

namespace {

constexpr std::string_view kFormatLine = "Corvonest source record 1\n";
constexpr std::string_view kExtension = ".rec";

// Everything before the count of identities: the format and the source it belongs to.
std::string Header(BrowserType kind, const std::string& path) {
    std::string header(kFormatLine);
    header += "kind " + std::to_string(BrowserTypeNumber(kind)) + "\n";
    header += "path " + path + "\n";
    return header;
}

uint64_t ReadLittleEndian(const char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

}  // namespace

std::string SourceRecord::FilePath(const std::string& folder, BrowserType kind,
                                   const std::string& path) {
    // Named by a hash of the path, since a path makes no file name; the header tells apart the
    // rare paths whose hashes meet.
    uint64_t hash = 14695981039346656037ull;
    for (char c : path) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name = std::to_string(BrowserTypeNumber(kind)) + "-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kHex[(hash >> shift) & 0xf];
    }
    return JoinPath(folder, name + std::string(kExtension));
}

void SourceRecord::RemoveAllBut(const std::string& folder,
                                const std::vector<std::pair<BrowserType, std::string>>& sources) {
    std::set<std::string> kept;
    for (const auto& [kind, path] : sources) {
        kept.insert(FilePath(folder, kind, path));
    }
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (entry.type == EntryType::File && entry.name.ends_with(kExtension) &&
            kept.count(entry.path) == 0) {
            RemoveFile(entry.path);
        }
    }
}

SourceRecord SourceRecord::Load(const std::string& folder, BrowserType kind,
                                const std::string& path) {
    SourceRecord record;
    std::string content;
    if (!ReadWholeFile(FilePath(folder, kind, path), content)) {
        return record;
    }
    const std::string header = Header(kind, path) + "nodes ";
    if (content.compare(0, header.size(), header) != 0) {
        return record;
    }
    const char* begin = content.data() + header.size();
    const char* end = content.data() + content.size();
    size_t count = 0;
    const auto [afterCount, error] = std::from_chars(begin, end, count);
    if (error != std::errc() || afterCount == end || *afterCount != '\n') {
        return record;
    }
    const char* data = afterCount + 1;
    if (static_cast<size_t>(end - data) / 8 != count || (end - data) % 8 != 0) {
        return record;  // cut short or run on: not what was written
    }
    record.identities.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        record.identities.push_back(ReadLittleEndian(data + 8 * i));
    }
    if (!std::is_sorted(record.identities.begin(), record.identities.end())) {
        record.identities.clear();
        return record;
    }
    record.exists = true;
    return record;
}

bool SourceRecord::Save(const std::string& folder, BrowserType kind, const std::string& path,
                        std::vector<uint64_t> identities) {
    if (!std::is_sorted(identities.begin(), identities.end())) {
        std::sort(identities.begin(), identities.end());
    }
    identities.erase(std::unique(identities.begin(), identities.end()), identities.end());
    std::string content = Header(kind, path);
    content += "nodes " + std::to_string(identities.size()) + "\n";
    size_t at = content.size();
    content.resize(at + 8 * identities.size());
    for (uint64_t identity : identities) {
        for (int shift = 0; shift < 64; shift += 8, ++at) {
            content[at] = static_cast<char>((identity >> shift) & 0xff);
        }
    }
    return CreateFolderTree(folder) && WriteFileAtomically(FilePath(folder, kind, path), content);
}

bool SourceRecord::Remove(const std::string& folder, BrowserType kind, const std::string& path) {
    return RemoveFileDurably(FilePath(folder, kind, path));
}

std::vector<bool> SourceRecord::HoldsEach(const std::vector<uint64_t>& ascending) const {
    std::vector<bool> held(ascending.size());
    auto own = identities.begin();
    for (size_t i = 0; i < ascending.size(); ++i) {
        while (own != identities.end() && *own < ascending[i]) {
            ++own;
        }
        held[i] = own != identities.end() && *own == ascending[i];
    }
    return held;
}
