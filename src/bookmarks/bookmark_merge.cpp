// The merge of bookmark trees.
#include "bookmarks/bookmark_merge.h"

#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"

namespace bookmark_merge_internal {

bool IsSameBookmark(BookmarkNode& child, const BookmarkNode& node) {
    const NodeKind r = child.Kind();
    const NodeKind n = node.Kind();
    // An empty ieName names no file: matching it would let an untitled link take in any feed.
    auto sameFileName = [&] {
        return !node.IeName().empty() && EqualsIgnoringCase(node.IeName(), child.IeKey());
    };
    if (IsToolbarFolder(r)) {
        return IsToolbarFolder(n);
    }
    if (IsLink(r)) {
        return (IsLink(n) && EqualsIgnoringCase(node.Url(), child.Url())) ||
               (IsFeed(n) && sameFileName());
    }
    if (IsFolder(r)) {
        // A folder name loses the characters a file name cannot hold on its way through a
        // Favorites folder; its file name still tells it apart.
        return (IsFolder(n) && (EqualsIgnoringCase(node.Name(), child.Name()) ||
                                (node.FromFavorites() && sameFileName()))) ||
               (IsFeed(n) && child.FromFavorites() && sameFileName());
    }
    if (IsFeed(r)) {
        // A feed without a site address comes back from a Favorites folder as a feed holding
        // only the notice address; its file name is all that ties it to the original.
        return (IsFeed(n) && EqualsIgnoringCase(node.FeedUrl(), child.FeedUrl())) ||
               ((IsLink(n) || IsFolder(n) || IsFeed(n)) && node.FromFavorites() && sameFileName());
    }
    return false;
}

}  // namespace bookmark_merge_internal

BookmarkNode* FindMatch(BookmarkNode& parent, const BookmarkNode& node) {
    using Key = BookmarkNode::IndexKey;
    if (IsToolbarFolder(node.Kind())) {
        return parent.FirstToolbarChild();
    }
    // The index narrows the children to those that share a key with `node`; the rule itself
    // decides, and the earliest child in order wins across the lists.
    BookmarkNode* best = nullptr;
    auto consider = [&](Key key, BookmarkNode* first, auto&& accept) {
        for (BookmarkNode* child = first; child != nullptr; child = child->NextIndexed(key)) {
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
    const bool byFileName = (IsFeed(node.Kind()) || node.FromFavorites()) && !node.IeName().empty();
    if (node.FromFavorites() && byFileName) {
        // An entry on disk is the node that was written under its name, even where another
        // folder's name reads the same once the characters a file name cannot hold are gone,
        // or a link holds the address of a feed written beside it.
        consider(
            Key::FileName, parent.FirstIndexed(Key::FileName, node.IeName()),
            [&](BookmarkNode& child) { return EqualsIgnoringCase(child.IeKey(), node.IeName()); });
        if (best != nullptr) {
            return best;
        }
    }
    if (IsLink(node.Kind())) {
        consider(Key::Url, parent.FirstIndexedLike(Key::Url, node), any);
    } else if (IsFolder(node.Kind())) {
        consider(Key::FolderName, parent.FirstIndexedLike(Key::FolderName, node), any);
    } else if (IsFeed(node.Kind())) {
        consider(Key::FeedUrl, parent.FirstIndexedLike(Key::FeedUrl, node), any);
        // A feed of that feed address is the feed itself: a link found by the file name would
        // turn into a second copy of it.
        if (best != nullptr && !node.FeedUrl().empty()) {
            return best;
        }
    } else {
        return nullptr;
    }
    if (byFileName) {
        consider(Key::FileName, parent.FirstIndexed(Key::FileName, node.IeName()), any);
    }
    return best;
}

namespace {

// Gives `t` the title of `s`; true when it changed. A file name that no file fixed but the old
// title gave follows the new title, as the title alone gives it when read back from a file that
// keeps no file names.
bool TakeTitle(BookmarkNode& t, const BookmarkNode& s) {
    if (t.Name() == s.Name()) {
        return false;
    }
    if (!t.ieNameFixed && !t.IeName().empty() && BookmarkNode::NamedAfter(t.IeName(), t.Name())) {
        t.SetIeName("");
    }
    t.SetName(s.Name());
    return true;
}

// What `t` lacks and `s` has: a title, a feed address. True when a key changed.
bool FillTitleAndFeed(BookmarkNode& t, const BookmarkNode& s) {
    if (IsToolbarFolder(t.Kind())) {
        // A toolbar folder read from a Favorites folder takes the browser's name for it.
        return EqualsIgnoringCase(t.Name(), "links") && TakeTitle(t, s);
    }
    bool changed = false;
    // A name read from a Favorites folder that is only the file name the node was written under
    // was made up for an untitled node: it is no title.
    if (t.Name().empty() && !(s.FromFavorites() && EqualsIgnoringCase(s.IeName(), t.IeKey()))) {
        changed = TakeTitle(t, s);
    }
    if (t.FeedUrl().empty() && !s.FeedUrl().empty()) {
        t.SetFeedUrl(s.FeedUrl());
        t.SetKind(s.Kind());
        changed = true;
    }
    return changed;
}

// The dates, and what the newer of the two holds; the notes `t` lacks. True when the title
// changed.
bool MergeDatesAndNotes(BookmarkNode& t, const BookmarkNode& s) {
    t.addDate = std::max(t.addDate, s.addDate);
    t.lastVisit = std::max(t.lastVisit, s.lastVisit);
    bool changed = false;
    if (s.lastModified > t.lastModified) {
        t.lastModified = s.lastModified;
        changed = TakeTitle(t, s);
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
    for (auto field : {&BookmarkNode::description, &BookmarkNode::shortcutUrl}) {
        if ((t.*field).empty()) {
            t.*field = s.*field;
        }
    }
    if (t.mozillaTags.empty()) {
        t.mozillaTags = s.mozillaTags;
    }
    return changed;
}

// The shorter file name of the two, unless a file fixed the other. True when it changed.
bool MergeFileName(BookmarkNode& t, const BookmarkNode& s) {
    if ((t.IeName().size() < s.IeName().size() && !t.ieNameFixed) ||
        (t.IeName().size() > s.IeName().size() && s.ieNameFixed)) {
        // Two shortcuts of one address: a title that is only the name of the first file follows
        // the file the bookmark is now written as, or it would come back under another title.
        if (t.FromFavorites() && s.FromFavorites() && t.Name() == EscapeText(t.IeName())) {
            t.SetName(s.Name());
        }
        t.SetIeName(s.IeName());
        return true;
    }
    return false;
}

// MergeAttributes; true when it changed a field the parent's index files the target under
// (name, feed address, kind, file name), so that the parent must number it again.
bool MergeAttributesReportingKeys(BookmarkNode& target, const BookmarkNode& source) {
    bool keysChanged = FillTitleAndFeed(target, source);
    keysChanged = MergeDatesAndNotes(target, source) || keysChanged;
    keysChanged = MergeFileName(target, source) || keysChanged;
    target.seenCount += 1;
    return keysChanged;
}

}  // namespace

void MergeAttributes(BookmarkNode& target, const BookmarkNode& source) {
    MergeAttributesReportingKeys(target, source);
}

namespace {

// The child of `parent` that is the same bookmark as `node`, merged with it; nullptr when there is
// none.
BookmarkNode* MergeIntoMatch(BookmarkNode& parent, const BookmarkNode& node) {
    BookmarkNode* match = FindMatch(parent, node);
    if (match != nullptr && MergeAttributesReportingKeys(*match, node)) {
        // A new name may be a new file name, which later siblings may hold already.
        parent.NumberIfTaken(match);
        if (!match->ieNameFixed) {
            parent.NoteFileNamesStale();
        }
    }
    return match;
}

// Appends `node` as it is, or prepared (`preparedFileName` not null).
BookmarkNode* AppendNew(BookmarkNode& parent, std::unique_ptr<BookmarkNode> node,
                        std::string* preparedFileName = nullptr) {
    BookmarkNode* added = node.get();
    if (preparedFileName != nullptr) {
        parent.AppendChild(std::move(node), std::move(*preparedFileName));
    } else {
        parent.AppendChild(std::move(node));
    }
    return added;
}

}  // namespace

BookmarkNode* MergeChild(BookmarkNode& parent, const BookmarkNode& node) {
    if (BookmarkNode* match = MergeIntoMatch(parent, node)) {
        return match;
    }
    return AppendNew(parent, std::make_unique<BookmarkNode>(node));
}

BookmarkNode* MergeChild(BookmarkNode& parent, BookmarkNode&& node) {
    if (BookmarkNode* match = MergeIntoMatch(parent, node)) {
        return match;
    }
    return AppendNew(parent, std::make_unique<BookmarkNode>(std::move(node)));
}

BookmarkNode* MergeChild(BookmarkNode& parent, BookmarkNode&& node,
                         std::string&& preparedFileName) {
    if (BookmarkNode* match = MergeIntoMatch(parent, node)) {
        return match;
    }
    return AppendNew(parent, std::make_unique<BookmarkNode>(std::move(node)), &preparedFileName);
}

void PruneMissing(BookmarkNode& node, int threshold, std::vector<std::string>& names,
                  std::vector<std::string>& addresses) {
    BookmarkNode* previous = nullptr;
    BookmarkNode* child = node.FirstChild();
    while (child != nullptr) {
        const NodeKind kind = child->Kind();
        const bool settled = kind != NodeKind::ToolbarFolder && kind != NodeKind::NewLink &&
                             kind != NodeKind::NewFolder && kind != NodeKind::NewFeed;
        if (settled && child->seenCount < threshold) {
            names.push_back(child->Name());
            addresses.push_back(IsFeed(kind) ? child->FeedUrl() : child->Url());
            child = node.RemoveChildAfter(previous);
        } else {
            PruneMissing(*child, threshold, names, addresses);
            previous = child;
            child = child->NextSibling();
        }
    }
    switch (node.Kind()) {
        case NodeKind::NewLink:
            node.SetKind(NodeKind::Link);
            break;
        case NodeKind::NewFolder:
            node.SetKind(NodeKind::Folder);
            break;
        case NodeKind::NewFeed:
            node.SetKind(NodeKind::Feed);
            break;
        default:
            break;
    }
    node.seenCount = 0;
}
