// Identities of bookmarks by place.
#include "bookmarks/bookmark_identity.h"

#include <string_view>

#include "bookmarks/bookmark_node.h"
#include "platform/ascii_text.h"

namespace {

void CollectBelow(const BookmarkNode& parent, uint64_t parentIdentity, int depth,
                  std::vector<uint64_t>& identities) {
    for (const BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        if (child->kind == NodeKind::None) {
            continue;  // written as something else, so never read back as itself
        }
        const uint64_t identity = ChildIdentity(parentIdentity, *child);
        identities.push_back(identity);
        if (depth + 1 < kMaxFolderDepth) {
            CollectBelow(*child, identity, depth + 1, identities);
        }
    }
}

}  // namespace

uint64_t ChildIdentity(uint64_t parentIdentity, const BookmarkNode& child) {
    char group = 'N';
    std::string_view text;
    if (IsToolbarFolder(child.kind)) {
        group = 'T';
    } else if (IsFolder(child.kind)) {
        group = 'F';
        text = child.name;
    } else if (IsLink(child.kind)) {
        group = 'L';
        text = child.url;
    } else if (IsFeed(child.kind)) {
        group = 'R';
        text = child.feedUrl;
    }
    // FNV-1a over the parent's identity, the group and the lowered text, then a final mix so
    // that identities differing in one byte spread over all bits.
    constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t hash = 14695981039346656037ull;
    for (int shift = 0; shift < 64; shift += 8) {
        hash = (hash ^ ((parentIdentity >> shift) & 0xff)) * kPrime;
    }
    hash = (hash ^ static_cast<unsigned char>(group)) * kPrime;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * kPrime;
    }
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash;
}

void CollectIdentities(const BookmarkNode& root, std::vector<uint64_t>& identities) {
    CollectBelow(root, kRootIdentity, 0, identities);
}
