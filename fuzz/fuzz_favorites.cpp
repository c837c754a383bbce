// Fuzz target: the Favorites folder. The input describes files, written into a folder and read;
// the tree is written into a second folder and read back, and once more into a third: the trees
// read are the same, and the second and third folders hold the same files, byte for byte. From
// then on, a fourth write gives the third folder again.
//
// Input: records separated by NUL bytes, each a relative path, a line feed and the file's content;
// a path ending in "/" makes a folder. Components "", "." and ".." are dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bookmarks/favorites_folder.h"
#include "fuzz_support.h"
#include "platform/file_system.h"

namespace {

constexpr size_t kMaxRecords = 64;
constexpr size_t kMaxDepth = 6;
constexpr size_t kMaxComponent = 200;

const std::string& WorkFolder() {
    return fuzzing::WorkFolder("favorites");
}

std::string FreshFolder(const char* name) {
    const std::string folder = JoinPath(WorkFolder(), name);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    CreateFolder(folder);
    return folder;
}

void WriteInput(std::string_view input, const std::string& folder) {
    size_t records = 0;
    while (!input.empty() && records++ < kMaxRecords) {
        const size_t end = input.find('\0');
        std::string_view record = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        const size_t lineEnd = record.find('\n');
        const std::string_view path = record.substr(0, lineEnd);
        const std::string_view content =
            lineEnd == std::string_view::npos ? std::string_view() : record.substr(lineEnd + 1);
        std::string built = folder;
        size_t depth = 0;
        for (size_t start = 0; start <= path.size() && depth < kMaxDepth;) {
            size_t slash = path.find('/', start);
            const bool last = slash == std::string_view::npos;
            slash = last ? path.size() : slash;
            const std::string_view component =
                path.substr(start, std::min(slash - start, kMaxComponent));
            start = slash + 1;
            if (component.empty() || component == "." || component == "..") {
                continue;
            }
            built = JoinPath(built, component);
            ++depth;
            if (last) {
                WriteFileAtomically(built, content);
            } else {
                CreateFolder(built);
            }
        }
    }
}

void Read(const std::string& folder, BookmarkNode& root) {
    fuzzing::FuzzRun run(&root);
    ReadFavorites(folder, root, run);
}

void Write(const std::string& folder, BookmarkNode& root) {
    fuzzing::FuzzRun run(&root);
    WriteFavorites(folder, root, run);
}

// Every entry below `folder`, sorted, with the content of each file.
std::string Listing(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code failure;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, failure);
         !failure && it != std::filesystem::recursive_directory_iterator(); it.increment(failure)) {
        std::string entry = std::filesystem::relative(it->path(), folder).string();
        std::string content;
        if (ReadWholeFile(it->path().string(), content)) {
            entry += " = " + content;
        } else {
            entry += "/";
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end());
    std::string listing;
    for (const std::string& entry : entries) {
        listing += entry + '\n';
    }
    return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (WorkFolder().empty()) {
        return 0;
    }
    const std::string input = FreshFolder("input");
    WriteInput(std::string_view(reinterpret_cast<const char*>(data), size), input);
    BookmarkNode read;
    Read(input, read);

    const std::string second = FreshFolder("second");
    Write(second, read);  // settles the names the writer gives nodes in the tree itself
    BookmarkNode reread;
    Read(second, reread);
    fuzzing::RequireSameTree(read, reread, true);

    const std::string third = FreshFolder("third");
    Write(third, reread);
    BookmarkNode rereadAgain;
    Read(third, rereadAgain);
    fuzzing::RequireSameTree(reread, rereadAgain, true);
    const std::string thirdListing = Listing(third);
    fuzzing::RequireSame("bytes", Listing(second), thirdListing);

    // Folders the program wrote itself read and write back unchanged.
    const std::string fourth = FreshFolder("fourth");
    Write(fourth, rereadAgain);
    fuzzing::RequireSame("settled", thirdListing, Listing(fourth));
    return 0;
}
