// Identities of bookmarks by place.
#include "bookmarks/bookmark_identity.h"

#include <algorithm>
#include <string_view>

#include "bookmarks/bookmark_node.h"

namespace {

constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;

// The final mix of a 64-bit hash: every input bit reaches every output bit.
uint64_t Mix(uint64_t hash) {
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    return hash ^ (hash >> 31);
}

// Up to eight bytes from `bytes` as one word, the first in the lowest bits (the same on every
// machine), zeros after the `count`th.
uint64_t LoadWord(const char* bytes, size_t count) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) {
        word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return word;
}

// Eight bytes as LoadWord takes them; compilers make it one load.
uint64_t LoadFullWord(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 8 |
           static_cast<uint64_t>(b[2]) << 16 | static_cast<uint64_t>(b[3]) << 24 |
           static_cast<uint64_t>(b[4]) << 32 | static_cast<uint64_t>(b[5]) << 40 |
           static_cast<uint64_t>(b[6]) << 48 | static_cast<uint64_t>(b[7]) << 56;
}

// `word` with each of its eight bytes that is an ASCII capital letter lowered.
uint64_t LowerWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low = word & (0x7f * kOnes);
    const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const uint64_t capital = (atLeastA ^ pastZ) & ~word & (0x80 * kOnes);
    return word | (capital >> 2);
}

// `givesBack` may be null: every node comes back.
void CollectBelow(const BookmarkNode& parent, uint64_t parentIdentity, int depth,
                  GivesBack givesBack, std::vector<uint64_t>& identities) {
    for (const BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        if (child->Kind() == NodeKind::None) {
            continue;  // written as something else, so never read back as itself
        }
        if (givesBack != nullptr && !givesBack(*child, depth + 1)) {
            continue;
        }
        const uint64_t identity = ChildIdentity(parentIdentity, *child);
        identities.push_back(identity);
        if (depth + 1 < kMaxFolderDepth) {
            CollectBelow(*child, identity, depth + 1, givesBack, identities);
        }
    }
}

}  // namespace

uint64_t ChildIdentity(uint64_t parentIdentity, const BookmarkNode& child) {
    uint64_t group = 'N';
    std::string_view text;
    if (IsToolbarFolder(child.Kind())) {
        group = 'T';
    } else if (IsFolder(child.Kind())) {
        group = 'F';
        text = child.Name();
    } else if (IsLink(child.Kind())) {
        group = 'L';
        text = child.Url();
    } else if (IsFeed(child.Kind())) {
        group = 'R';
        text = child.FeedUrl();
    }
    // Eight bytes at a time, lowered in place; the length keeps apart texts that differ only in
    // trailing NUL bytes.
    uint64_t hash = Mix(parentIdentity ^ (group << 56) ^ text.size());
    size_t at = 0;
    for (; at < text.size(); at += 8) {
        const uint64_t word = at + 8 <= text.size() ? LoadFullWord(text.data() + at)
                                                    : LoadWord(text.data() + at, text.size() - at);
        hash = (hash ^ LowerWord(word)) * kMultiplier;
        hash ^= hash >> 29;
    }
    return Mix(hash);
}

void CollectIdentities(const BookmarkNode& root, std::vector<uint64_t>& identities) {
    CollectBelow(root, kRootIdentity, 0, nullptr, identities);
}

void CollectIdentities(const BookmarkNode& root, GivesBack givesBack,
                       std::vector<uint64_t>& identities) {
    CollectBelow(root, kRootIdentity, 0, givesBack, identities);
}
