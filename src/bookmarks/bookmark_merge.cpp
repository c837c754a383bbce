// The merge of bookmark trees.
#include "bookmarks/bookmark_merge.h"

#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"

namespace bookmark_merge_internal {

bool IsSameBookmark(BookmarkNode& child, const BookmarkNode& node) {
    const NodeKind r = child.kind;
    const NodeKind n = node.kind;
    // An empty ieName names no file: matching it would let an untitled link take in any feed.
    auto sameFileName = [&] {
        return !node.ieName.empty() && EqualsIgnoringCase(node.ieName, child.IeKey());
    };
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

}  // namespace bookmark_merge_internal

BookmarkNode* FindMatch(BookmarkNode& parent, const BookmarkNode& node) {
    using Key = BookmarkNode::IndexKey;
    if (IsToolbarFolder(node.kind)) {
        return parent.FirstToolbarChild();
    }
    // The index narrows the children to those that share a key with `node`; the rule itself
    // decides, and the earliest child in order wins across the lists.
    BookmarkNode* best = nullptr;
    auto consider = [&](Key key, const std::string& text, auto&& accept) {
        for (BookmarkNode* child = parent.FirstIndexed(key, text); child != nullptr;
             child = child->NextIndexed(key)) {
            if (best != nullptr && child->ChildOrder() >= best->ChildOrder()) {
                return;
            }
            if (bookmark_merge_internal::IsSameBookmark(*child, node) && accept(*child)) {
                best = child;
                return;
            }
        }
    };
    auto any = [](BookmarkNode&) { return true; };
    const bool byFileName = (IsFeed(node.kind) || node.fromFavorites) && !node.ieName.empty();
    if (node.fromFavorites && byFileName) {
        // An entry on disk is the node that was written under its name, even where another
        // folder's name reads the same once the characters a file name cannot hold are gone,
        // or a link holds the address of a feed written beside it.
        consider(Key::FileName, node.ieName, [&](BookmarkNode& child) {
            return EqualsIgnoringCase(child.IeKey(), node.ieName);
        });
        if (best != nullptr) {
            return best;
        }
    }
    if (IsLink(node.kind)) {
        consider(Key::Url, node.url, any);
    } else if (IsFolder(node.kind)) {
        consider(Key::FolderName, node.name, any);
    } else if (IsFeed(node.kind)) {
        consider(Key::FeedUrl, node.feedUrl, any);
        // A feed of that feed address is the feed itself: a link found by the file name would
        // turn into a second copy of it.
        if (best != nullptr && !node.feedUrl.empty()) {
            return best;
        }
    } else {
        return nullptr;
    }
    if (byFileName) {
        consider(Key::FileName, node.ieName, any);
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
            // A file name that no file fixed but the old title gave follows the new title, as
            // the title alone gives it when read back from a file that keeps no file names.
            if (!t.ieNameFixed && !t.ieName.empty() && BookmarkNode::NamedAfter(t.ieName, t.name)) {
                t.ieName.clear();
            }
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
        // A name read from a Favorites folder that is only the file name the node was written
        // under was made up for an untitled node: it is no title.
        if (t.name.empty() && !(s.fromFavorites && EqualsIgnoringCase(s.ieName, t.IeKey()))) {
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
        setName();
        // A store that cannot hold these gives them empty: its newer date does not clear them.
        for (auto field : {&BookmarkNode::description, &BookmarkNode::shortcutUrl}) {
            if (!s.notesIncomplete || !(s.*field).empty()) {
                t.*field = s.*field;
            }
        }
        if (!s.notesIncomplete) {
            t.mozillaTags = s.mozillaTags;
        }
    }
    for (auto field :
         {&BookmarkNode::description, &BookmarkNode::shortcutUrl, &BookmarkNode::mozillaTags}) {
        if ((t.*field).empty()) {
            t.*field = s.*field;
        }
    }

    if ((t.ieName.size() < s.ieName.size() && !t.ieNameFixed) ||
        (t.ieName.size() > s.ieName.size() && s.ieNameFixed)) {
        // Two shortcuts of one address: a title that is only the name of the first file follows
        // the file the bookmark is now written as, or it would come back under another title.
        if (t.fromFavorites && s.fromFavorites && t.name == EscapeText(t.ieName)) {
            t.name = s.name;
        }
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
            // A new name may be a new file name, which later siblings may hold already.
            parent.NumberIfTaken(match);
            if (!match->ieNameFixed) {
                parent.NoteFileNamesStale();
            }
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
        case NodeKind::NewLink:
            node.kind = NodeKind::Link;
            break;
        case NodeKind::NewFolder:
            node.kind = NodeKind::Folder;
            break;
        case NodeKind::NewFeed:
            node.kind = NodeKind::Feed;
            break;
        default:
            break;
    }
    node.seenCount = 0;
}
