// The merge of bookmark trees.
#include "bookmarks/bookmark_merge.h"

#include "platform/ascii_text.h"

namespace internal {

bool IsSameBookmark(BookmarkNode& child, const BookmarkNode& node) {
    const NodeKind r = child.kind;
    const NodeKind n = node.kind;
    auto sameFileName = [&] { return EqualsIgnoringCase(node.ieName, child.IeKey()); };
    if (IsToolbarFolder(r)) {
        return IsToolbarFolder(n);
    }
    if (IsLink(r)) {
        return (IsLink(n) && EqualsIgnoringCase(node.url, child.url)) ||
               (IsFeed(n) && sameFileName());
    }
    if (IsFolder(r)) {
        // A folder name loses the characters a file name cannot hold on its way through a
        // Favorites folder; its file name still tells it apart.
        return (IsFolder(n) && (EqualsIgnoringCase(node.name, child.name) ||
                                (node.fromFavorites && sameFileName()))) ||
               (IsFeed(n) && child.fromFavorites && sameFileName());
    }
    if (IsFeed(r)) {
        // A feed without a site address comes back from a Favorites folder as a feed holding
        // only the notice address; its file name is all that ties it to the original.
        return (IsFeed(n) && EqualsIgnoringCase(node.feedUrl, child.feedUrl)) ||
               ((IsLink(n) || IsFolder(n) || IsFeed(n)) && node.fromFavorites && sameFileName());
    }
    return false;
}

}  // namespace internal

BookmarkNode* FindMatch(BookmarkNode& parent, const BookmarkNode& node) {
    using Key = BookmarkNode::IndexKey;
    if (IsToolbarFolder(node.kind)) {
        return parent.FirstToolbarChild();
    }
    // The index narrows the children to those that share a key with `node`; the rule itself
    // decides, and the earliest child in order wins across the lists.
    BookmarkNode* best = nullptr;
    auto consider = [&](Key key, const std::string& text) {
        for (BookmarkNode* child = parent.FirstIndexed(key, text); child != nullptr;
             child = child->NextIndexed(key)) {
            if (best != nullptr && child->ChildOrder() >= best->ChildOrder()) {
                return;
            }
            if (internal::IsSameBookmark(*child, node)) {
                best = child;
                return;
            }
        }
    };
    if (IsLink(node.kind)) {
        consider(Key::Url, node.url);
    } else if (IsFolder(node.kind)) {
        consider(Key::FolderName, node.name);
    } else if (IsFeed(node.kind)) {
        consider(Key::FeedUrl, node.feedUrl);
    } else {
        return nullptr;
    }
    if (IsFeed(node.kind) || node.fromFavorites) {
        consider(Key::FileName, node.ieName);
    }
    return best;
}

namespace {

// MergeAttributes; true when it changed a field the parent's index files the target under
// (name, feed address, kind, file name), so that the parent must refile it.
bool MergeAttributesReportingKeys(BookmarkNode& target, const BookmarkNode& source) {
    BookmarkNode& t = target;
    const BookmarkNode& s = source;
    bool keysChanged = false;
    auto setName = [&] {
        if (t.name != s.name) {
            t.name = s.name;
            keysChanged = true;
        }
    };
    if (IsToolbarFolder(t.kind)) {
        // A toolbar folder read from a Favorites folder takes the browser's name for it.
        if (EqualsIgnoringCase(t.name, "links")) {
            setName();
        }
    } else {
        if (t.name.empty()) {
            setName();
        }
        if (t.feedUrl.empty() && !s.feedUrl.empty()) {
            t.feedUrl = s.feedUrl;
            t.kind = s.kind;
            keysChanged = true;
        }
    }

    t.addDate = std::max(t.addDate, s.addDate);
    t.lastVisit = std::max(t.lastVisit, s.lastVisit);

    if (s.lastModified > t.lastModified) {
        t.lastModified = s.lastModified;
        t.description = s.description;
        t.shortcutUrl = s.shortcutUrl;
        t.mozillaTags = s.mozillaTags;
        setName();
    } else {
        for (auto field : {&BookmarkNode::description, &BookmarkNode::shortcutUrl,
                           &BookmarkNode::mozillaTags}) {
            if ((t.*field).empty()) {
                t.*field = s.*field;
            }
        }
    }

    if ((t.ieName.size() < s.ieName.size() && !t.ieNameFixed) ||
        (t.ieName.size() > s.ieName.size() && s.ieNameFixed)) {
        t.ieName = s.ieName;
        keysChanged = true;
    }

    t.seenCount += 1;
    return keysChanged;
}

}  // namespace

void MergeAttributes(BookmarkNode& target, const BookmarkNode& source) {
    MergeAttributesReportingKeys(target, source);
}

BookmarkNode* MergeChild(BookmarkNode& parent, const BookmarkNode& node) {
    if (BookmarkNode* match = FindMatch(parent, node)) {
        if (MergeAttributesReportingKeys(*match, node)) {
            parent.ReindexChild(match);
        }
        return match;
    }
    auto copy = std::make_unique<BookmarkNode>(node);
    BookmarkNode* added = copy.get();
    parent.AppendChild(std::move(copy));
    return added;
}

void PruneMissing(BookmarkNode& node, int threshold, std::vector<std::string>& names,
                  std::vector<std::string>& addresses) {
    BookmarkNode* previous = nullptr;
    BookmarkNode* child = node.FirstChild();
    while (child != nullptr) {
        const NodeKind kind = child->kind;
        const bool settled = kind != NodeKind::ToolbarFolder && kind != NodeKind::NewLink &&
                             kind != NodeKind::NewFolder && kind != NodeKind::NewFeed;
        if (settled && child->seenCount < threshold) {
            names.push_back(child->name);
            addresses.push_back(IsFeed(kind) ? child->feedUrl : child->url);
            child = node.RemoveChildAfter(previous);
        } else {
            PruneMissing(*child, threshold, names, addresses);
            previous = child;
            child = child->NextSibling();
        }
    }
    switch (node.kind) {
        case NodeKind::NewLink: node.kind = NodeKind::Link; break;
        case NodeKind::NewFolder: node.kind = NodeKind::Folder; break;
        case NodeKind::NewFeed: node.kind = NodeKind::Feed; break;
        default: break;
    }
    node.seenCount = 0;
}
