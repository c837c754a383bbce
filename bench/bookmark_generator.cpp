// Writes the benchmark's input: Netscape bookmark files as Firefox exports them, and a Favorites
// folder of Internet Shortcut files, all from a seeded generator so that every run sees the same
// bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr uint64_t kDefaultSeed = 20240611;
constexpr int kVariantCount = 3;
constexpr int kMaxNestedDepth = 6;
constexpr size_t kFavoritesLinks = 10000;
constexpr size_t kMaxFileNameBytes = 127;

// xoshiro256** seeded through splitmix64: the same stream on every machine and compiler, unlike
// the distributions of <random>.
class Random {
public:
    explicit Random(uint64_t seed) {
        for (uint64_t& word : state) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
    }

    uint64_t Next() {
        const uint64_t result = RotateLeft(state[1] * 5, 7) * 9;
        const uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = RotateLeft(state[3], 45);
        return result;
    }

    // Uniform in [0, bound); 0 when `bound` is 0.
    size_t Below(size_t bound) {
        return static_cast<size_t>((static_cast<unsigned __int128>(Next()) * bound) >> 64);
    }

    // Uniform in [low, high].
    int64_t Between(int64_t low, int64_t high) {
        return low + static_cast<int64_t>(Below(static_cast<size_t>(high - low + 1)));
    }

    // True with probability `percent` / 100.
    bool Chance(double percent) { return (Next() >> 11) * 0x1.0p-53 * 100.0 < percent; }

    // Skewed towards 0 (more with a larger `power`): a few values are picked very often, like
    // popular sites.
    size_t Skewed(size_t bound, int power) {
        const double u = (Next() >> 11) * 0x1.0p-53;
        double scaled = static_cast<double>(bound);
        for (int i = 0; i < power; ++i) {
            scaled *= u;
        }
        return std::min(bound - 1, static_cast<size_t>(scaled));
    }

    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

private:
    static uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t state[4];
};

const std::vector<std::string> kWords = {
    "news",     "guide",   "review",   "linux",    "kernel",   "release", "notes",    "python",
    "rust",     "garden",  "recipe",   "bread",    "travel",   "photo",   "music",    "jazz",
    "history",  "science", "space",    "river",    "mountain", "bike",    "repair",   "manual",
    "forum",    "thread",  "weather",  "map",      "train",    "ticket",  "library",  "archive",
    "paper",    "study",   "design",   "pattern",  "vintage",  "market",  "stock",    "budget",
    "school",   "course",  "lecture",  "tutorial", "database", "server",  "network",  "cloud",
    "security", "privacy", "browser",  "sync",     "bookmark", "folder",  "project",  "issue",
    "patch",    "build",   "compiler", "debug",    "profile",  "memory",  "cache",    "video",
    "podcast",  "episode", "author",   "novel",    "poetry",   "chess",   "football", "tennis",
    "climate",  "energy",  "solar",    "battery",  "camera",   "lens",    "sound",    "studio",
    "craft",    "wood",    "paint",    "coffee",   "tea",      "wine",    "cheese",   "health",
    "running",  "yoga",    "family",   "holiday",  "hotel",    "flight",  "city",     "street",
    "house",    "kitchen", "tools",    "hardware", "software", "open",    "source",   "free",
    "daily",    "weekly",  "best",     "top",      "simple",   "quick",   "complete", "official",
    "home",     "blog"};

// Words with bytes outside ASCII, as UTF-8.
const std::vector<std::string> kForeignWords = {
    "café",     "naïve",    "Zürich",  "Ærø",      "São Paulo", "Kraków",
    "Ελληνικά", "Москва",   "Київ",    "日本語",   "東京",      "中文",
    "한국어",   "עברית",    "العربية", "हिन्दी",    "Ñandú",     "smörgåsbord",
    "fiancée",  "résumé",   "Straße",  "€ prices", "½ price",   "ümlaut",
    "“quoted”", "– dash –", "…more",   "🐦 birds",  "✓ done",    "crème brûlée"};

const std::vector<std::string> kSites = {
    "GitHub",       "Wikipedia", "Stack Overflow", "YouTube", "The Guardian",
    "BBC News",     "Reddit",    "Hacker News",    "LWN.net", "Medium",
    "Ars Technica", "Le Monde",  "Der Spiegel",    "MDN"};

// Page titles that many pages share; they make siblings compete for one Favorites file name.
const std::vector<std::string> kCommonTitles = {
    "Home",      "Untitled", "Login", "Welcome",        "Index of /",
    "Dashboard", "Sign in",  "News",  "Documentation",  "Downloads",
    "About us",  "Contact",  "Blog",  "Search results", "FAQ"};

const std::vector<std::string> kTopLevelDomains = {".com",   ".org", ".net", ".de", ".fr",
                                                   ".co.uk", ".io",  ".jp",  ".ru", ".info",
                                                   ".edu",   ".nl",  ".se",  ".ch", ".it"};

struct Link {
    std::string url;
    std::string title;  // plain text, escaped when written
    std::string description;
    std::string keyword;
    std::string feedUrl;
    std::string iconUri;
    std::string icon;
    std::string tags;
    std::string id;
    bool charset = false;
    int64_t addDate = 0;
    int64_t lastVisit = 0;
    int64_t lastModified = 0;
    size_t folder = 0;
    double position = 0;  // order inside the folder
};

struct Folder {
    std::string title;
    std::string description;
    size_t parent = 0;  // the root is folder 0, its own parent
    int depth = 0;
    bool toolbar = false;
    int64_t addDate = 0;
    int64_t lastModified = 0;
};

struct Collection {
    std::vector<Folder> folders;
    std::vector<Link> links;
};

std::string Capitalized(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') {
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    return word;
}

std::string Slug(Random& random, int words) {
    std::string slug;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            slug += random.Chance(70) ? '-' : '_';
        }
        slug += random.Pick(kWords);
    }
    return slug;
}

std::string MakeHost(Random& random) {
    std::string host = random.Chance(60) ? "www." : "";
    if (random.Chance(20)) {
        host += random.Pick(kWords) + ".";
    }
    host += random.Pick(kWords);
    if (random.Chance(50)) {
        host += random.Pick(kWords);
    }
    return host + random.Pick(kTopLevelDomains);
}

std::string MakeUrl(Random& random, const std::vector<std::string>& hosts) {
    std::string url = random.Chance(85) ? "https://" : "http://";
    url += hosts[random.Skewed(hosts.size(), 3)];
    const int segments = random.Chance(5) ? 0 : static_cast<int>(random.Between(1, 3));
    for (int i = 0; i < segments; ++i) {
        url += '/';
        if (random.Chance(25)) {
            url += std::to_string(random.Between(1, 2000000));
        } else if (random.Chance(5)) {
            url += "caf%C3%A9-%E2%82%AC";  // non-ASCII, percent-encoded as browsers store it
        } else {
            url += Slug(random, static_cast<int>(random.Between(1, 3)));
        }
    }
    if (segments > 0 && random.Chance(30)) {
        url += random.Chance(50) ? ".html" : ".php";
    } else {
        url += '/';
    }
    if (random.Chance(35)) {
        url += "?id=" + std::to_string(random.Between(1, 999999));
        if (random.Chance(60)) {
            url += "&lang=" + std::string(random.Chance(50) ? "en" : "de");
        }
        if (random.Chance(30)) {
            url += "&utm_source=" + random.Pick(kWords) + "&utm_medium=feed";
        }
    }
    if (random.Chance(10)) {
        url += "#" + Slug(random, 2);
    }
    return url;
}

std::string MakeTitle(Random& random) {
    if (random.Chance(2)) {
        return random.Pick(kCommonTitles);
    }
    std::string title;
    const int words = static_cast<int>(random.Between(2, 7));
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            title += ' ';
        }
        const std::string& word =
            random.Chance(6) ? random.Pick(kForeignWords) : random.Pick(kWords);
        title += i == 0 ? Capitalized(word) : word;
    }
    if (random.Chance(10)) {
        title += " & " + random.Pick(kWords);
    }
    if (random.Chance(4)) {
        title = "\"" + title + "\"";
    }
    if (random.Chance(4)) {
        title += "'s " + random.Pick(kWords);
    }
    if (random.Chance(2)) {
        title += " <" + random.Pick(kWords) + ">";
    }
    if (random.Chance(40)) {
        title += (random.Chance(50) ? " - " : " | ") + random.Pick(kSites);
    }
    return title;
}

std::string MakeSentence(Random& random, int minWords, int maxWords) {
    std::string text;
    const int words = static_cast<int>(random.Between(minWords, maxWords));
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += ' ';
        }
        const std::string& word =
            random.Chance(5) ? random.Pick(kForeignWords) : random.Pick(kWords);
        text += i == 0 ? Capitalized(word) : word;
    }
    if (random.Chance(15)) {
        text += " & more";
    }
    return text + ".";
}

std::string MakeIcon(Random& random) {
    static constexpr char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string icon = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ";
    const size_t length = static_cast<size_t>(random.Between(150, 400)) / 4 * 4;
    for (size_t i = 0; i < length; ++i) {
        icon += kBase64[random.Below(64)];
    }
    return icon;
}

std::string MakeId(Random& random) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id = "rdf:#$";
    for (int i = 0; i < 6; ++i) {
        id += kChars[random.Below(62)];
    }
    return id;
}

Link MakeLink(Random& random, const std::vector<std::string>& hosts) {
    Link link;
    link.url = MakeUrl(random, hosts);
    link.title = MakeTitle(random);
    link.addDate = random.Between(1072915200, 1700000000);  // 2004 to 2023
    link.lastModified = std::min<int64_t>(1703980800, link.addDate + random.Between(0, 90000000));
    if (random.Chance(20)) {
        link.lastVisit = std::min<int64_t>(1703980800, link.addDate + random.Between(0, 50000000));
    }
    if (random.Chance(15)) {
        link.description = MakeSentence(random, 4, 24);
    }
    if (random.Chance(30)) {
        const size_t slash = link.url.find('/', 8);
        link.iconUri = link.url.substr(0, slash) + "/favicon.ico";
    }
    if (random.Chance(1.5)) {
        link.icon = MakeIcon(random);
    }
    if (random.Chance(15)) {
        link.tags = random.Pick(kWords) + (random.Chance(50) ? "," + random.Pick(kWords) : "");
    }
    if (random.Chance(25)) {
        link.charset = true;
    }
    if (random.Chance(10)) {
        link.id = MakeId(random);
    }
    if (random.Chance(0.5)) {
        link.keyword = random.Pick(kWords).substr(0, 3) + std::to_string(random.Below(100));
    }
    if (random.Chance(0.3)) {
        link.feedUrl =
            link.url.substr(0, link.url.find('/', 8)) + "/feeds/" + Slug(random, 1) + ".rss";
    }
    return link;
}

// Upper-cases the scheme and host: the same address as far as merging goes.
std::string CaseVariant(const std::string& url) {
    std::string variant = url;
    const size_t hostEnd = std::min(variant.find('/', 8), variant.size());
    for (size_t i = 0; i < hostEnd; ++i) {
        if (variant[i] >= 'a' && variant[i] <= 'z') {
            variant[i] = static_cast<char>(variant[i] - 'a' + 'A');
        }
    }
    return variant;
}

// The pool of links of one size, shared by both layouts.
std::vector<Link> MakeLinks(uint64_t seed, size_t count) {
    Random random(seed);
    std::vector<std::string> hosts;
    const size_t hostCount = std::max<size_t>(20, count / 8);
    for (size_t i = 0; i < hostCount; ++i) {
        hosts.push_back(MakeHost(random));
    }
    std::vector<Link> links;
    links.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Link link = MakeLink(random, hosts);
        // Real collections hold the same page twice, here and there, and in another case.
        if (!links.empty() && random.Chance(1.5)) {
            link.url = links[random.Below(links.size())].url;
        } else if (!links.empty() && random.Chance(0.2)) {
            link.url = CaseVariant(links.back().url);
        }
        links.push_back(std::move(link));
    }
    return links;
}

std::string UniqueSiblingTitle(Random& random, const Collection& collection, size_t parent) {
    for (;;) {
        std::string title = Capitalized(random.Pick(kWords));
        if (random.Chance(50)) {
            title += " " + (random.Chance(15) ? random.Pick(kForeignWords) : random.Pick(kWords));
        }
        if (random.Chance(8)) {
            title += " & " + random.Pick(kWords);
        }
        if (random.Chance(5)) {
            title += " " + std::to_string(random.Between(2000, 2023));
        }
        bool taken = false;
        for (const Folder& folder : collection.folders) {
            taken = taken || (folder.parent == parent && folder.title == title);
        }
        if (!taken) {
            return title;
        }
    }
}

size_t AddFolder(Random& random, Collection& collection, size_t parent, std::string title) {
    Folder folder;
    folder.title = std::move(title);
    folder.parent = parent;
    folder.depth = collection.folders[parent].depth + 1;
    folder.addDate = random.Between(1072915200, 1600000000);
    folder.lastModified = folder.addDate + random.Between(0, 100000000);
    if (random.Chance(5)) {
        folder.description = MakeSentence(random, 3, 12);
    }
    collection.folders.push_back(std::move(folder));
    return collection.folders.size() - 1;
}

Collection MakeCollection(uint64_t seed, size_t count, bool nested) {
    Random random(seed ^ (nested ? 0x6e6573746564ull : 0x666c6174ull));
    Collection collection;
    collection.folders.push_back(Folder{});  // the root
    collection.links = MakeLinks(seed, count);

    const size_t toolbar = AddFolder(random, collection, 0, "Bookmarks Toolbar Folder");
    collection.folders[toolbar].toolbar = true;
    const size_t toolbarLinks = std::clamp<size_t>(count / 200, 5, 40);
    std::vector<size_t> toolbarFolders = {toolbar};
    std::vector<size_t> mainFolders;
    if (nested) {
        for (int i = 0; i < 2; ++i) {
            toolbarFolders.push_back(AddFolder(random, collection, toolbar,
                                               UniqueSiblingTitle(random, collection, toolbar)));
        }
        // A random tree of folders, about 25 links each, kept a few levels deep.
        const size_t folderCount = std::max<size_t>(8, count / 25);
        mainFolders.push_back(0);
        for (size_t i = 0; i < folderCount; ++i) {
            size_t parent;
            do {
                parent = mainFolders[random.Below(mainFolders.size())];
            } while (collection.folders[parent].depth >= kMaxNestedDepth);
            mainFolders.push_back(AddFolder(random, collection, parent,
                                            UniqueSiblingTitle(random, collection, parent)));
        }
    } else {
        mainFolders.push_back(AddFolder(random, collection, 0, "Unsorted Bookmarks"));
    }

    for (size_t i = 0; i < collection.links.size(); ++i) {
        Link& link = collection.links[i];
        link.folder = i < toolbarLinks ? toolbarFolders[random.Below(toolbarFolders.size())]
                                       : mainFolders[random.Skewed(mainFolders.size(), 2)];
        link.position = static_cast<double>(i);
    }
    return collection;
}

// Another browser's copy of `base`: a few percent of the links removed, added, moved to another
// folder, or edited later (a newer LAST_MODIFIED with another title and description).
Collection MakeVariant(const Collection& base, uint64_t seed, int variant) {
    Random random(seed * 31 + static_cast<uint64_t>(variant) + 1);
    Collection copy;
    copy.folders = base.folders;
    std::vector<size_t> targets;
    for (size_t i = 1; i < copy.folders.size(); ++i) {
        targets.push_back(i);
    }
    std::vector<std::string> hosts;
    for (int i = 0; i < 50; ++i) {
        hosts.push_back(MakeHost(random));
    }
    const double positions = static_cast<double>(base.links.size());
    for (const Link& original : base.links) {
        if (random.Chance(2)) {
            continue;  // deleted in this browser
        }
        Link link = original;
        if (random.Chance(1)) {
            link.folder = random.Pick(targets);
            link.position = random.Below(static_cast<size_t>(positions) + 1) - 0.5;
        }
        if (random.Chance(1)) {
            link.lastModified =
                std::max<int64_t>(link.lastModified, 1704000000) + random.Between(1, 1000000);
            link.title = MakeTitle(random);
            link.description = random.Chance(50) ? MakeSentence(random, 4, 20) : "";
        }
        copy.links.push_back(std::move(link));
    }
    const size_t added = base.links.size() / 40 + 1;
    for (size_t i = 0; i < added; ++i) {
        Link link = MakeLink(random, hosts);
        link.addDate = random.Between(1704000000, 1710000000);
        link.lastModified = link.addDate;
        link.folder = random.Pick(targets);
        link.position = random.Below(static_cast<size_t>(positions) + 1) + 0.25;
        copy.links.push_back(std::move(link));
    }
    return copy;
}

// Firefox's escaping of titles and descriptions.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Addresses as the older Firefox exports write them: "&" and quotes as entities.
std::string EscapeAddress(std::string_view url) {
    std::string out;
    out.reserve(url.size() + 16);
    for (char c : url) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "%22";
        } else {
            out += c;
        }
    }
    return out;
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void AppendDate(std::string& out, const char* name, int64_t value) {
    AppendAttribute(out, name, std::to_string(value));
}

void WriteLink(std::string& out, const Link& link, const std::string& indent) {
    out += indent;
    out += "<DT><A";
    if (!link.feedUrl.empty()) {
        AppendAttribute(out, "FEEDURL", EscapeAddress(link.feedUrl));
    }
    AppendAttribute(out, "HREF", EscapeAddress(link.url));
    AppendDate(out, "ADD_DATE", link.addDate);
    if (link.lastVisit > 0) {
        AppendDate(out, "LAST_VISIT", link.lastVisit);
    }
    AppendDate(out, "LAST_MODIFIED", link.lastModified);
    if (!link.keyword.empty()) {
        AppendAttribute(out, "SHORTCUTURL", link.keyword);
    }
    if (!link.iconUri.empty()) {
        AppendAttribute(out, "ICON_URI", EscapeAddress(link.iconUri));
    }
    if (!link.icon.empty()) {
        AppendAttribute(out, "ICON", link.icon);
    }
    if (link.charset) {
        AppendAttribute(out, "LAST_CHARSET", "UTF-8");
    }
    if (!link.id.empty()) {
        AppendAttribute(out, "ID", link.id);
    }
    if (!link.tags.empty()) {
        AppendAttribute(out, "TAGS", EscapeHtml(link.tags));
    }
    out += '>';
    out += EscapeHtml(link.title);
    out += "</A>\n";
    if (!link.description.empty()) {
        // The Firefox exporter writes the description line without indentation.
        out += "<DD>";
        out += EscapeHtml(link.description);
        out += '\n';
    }
}

struct Layout {
    std::vector<std::vector<size_t>> subfolders;
    std::vector<std::vector<const Link*>> links;
};

Layout ArrangeChildren(const Collection& collection) {
    Layout layout;
    layout.subfolders.resize(collection.folders.size());
    layout.links.resize(collection.folders.size());
    for (size_t i = 1; i < collection.folders.size(); ++i) {
        layout.subfolders[collection.folders[i].parent].push_back(i);
    }
    for (const Link& link : collection.links) {
        layout.links[link.folder].push_back(&link);
    }
    for (std::vector<const Link*>& links : layout.links) {
        std::stable_sort(links.begin(), links.end(),
                         [](const Link* a, const Link* b) { return a->position < b->position; });
    }
    return layout;
}

void WriteFolderContent(std::string& out, const Collection& collection, const Layout& layout,
                        size_t folderIndex, int depth) {
    const std::string indent(static_cast<size_t>(depth + 1) * 4, ' ');
    for (size_t sub : layout.subfolders[folderIndex]) {
        const Folder& folder = collection.folders[sub];
        out += indent;
        out += "<DT><H3";
        AppendDate(out, "ADD_DATE", folder.addDate);
        AppendDate(out, "LAST_MODIFIED", folder.lastModified);
        if (folder.toolbar) {
            AppendAttribute(out, "PERSONAL_TOOLBAR_FOLDER", "true");
        }
        out += '>';
        out += EscapeHtml(folder.title);
        out += "</H3>\n";
        if (!folder.description.empty()) {
            out += "<DD>" + EscapeHtml(folder.description) + "\n";
        }
        out += indent + "<DL><p>\n";
        WriteFolderContent(out, collection, layout, sub, depth + 1);
        out += indent + "</DL><p>\n";
    }
    for (const Link* link : layout.links[folderIndex]) {
        WriteLink(out, *link, indent);
    }
}

std::string FormatBookmarksFile(const Collection& collection) {
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1 LAST_MODIFIED=\"1704067200\">Bookmarks Menu</H1>\n"
        "\n"
        "<DL><p>\n";
    WriteFolderContent(out, collection, ArrangeChildren(collection), 0, 0);
    out += "</DL><p>\n";
    return out;
}

bool WriteFile(const std::string& path, std::string_view content) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// A title as Internet Explorer would name its file: without the characters Windows refuses,
// cut at a character boundary.
std::string FileNameFromTitle(const std::string& title) {
    std::string name;
    for (char c : title) {
        if (std::strchr("\\/:*?\"<>|", c) == nullptr && c != '\0') {
            name += c;
        }
    }
    if (name.size() > kMaxFileNameBytes) {
        size_t cut = kMaxFileNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) {
        name.erase(0, 1);
    }
    return name.empty() ? "Untitled" : name;
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// `name`, or "name 1", "name 2", ... when a sibling already uses it (ignoring case).
std::string ClaimName(std::unordered_set<std::string>& taken, const std::string& name) {
    std::string candidate = name;
    for (int number = 1; !taken.insert(Lowered(candidate)).second; ++number) {
        candidate = name + " " + std::to_string(number);
    }
    return candidate;
}

std::string ShortcutText(Random& random, const Link& link) {
    if (random.Chance(10)) {
        // The longer form Internet Explorer itself writes.
        return "[DEFAULT]\r\nBASEURL=" + link.url + "\r\n[InternetShortcut]\r\nURL=" + link.url +
               "\r\nIDList=\r\nIconFile=" + link.url.substr(0, link.url.find('/', 8)) +
               "/favicon.ico\r\nIconIndex=1\r\n"
               "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n";
    }
    return "[InternetShortcut]\r\nURL=" + link.url + "\r\n";
}

bool WriteFavoritesFolder(const std::string& root, const Collection& collection,
                          const Layout& layout, size_t folderIndex, Random& random,
                          size_t& written) {
    std::unordered_set<std::string> taken;
    for (size_t sub : layout.subfolders[folderIndex]) {
        const Folder& folder = collection.folders[sub];
        const std::string name = folder.toolbar ? ClaimName(taken, "Links")
                                                : ClaimName(taken, FileNameFromTitle(folder.title));
        const std::string path = root + "/" + name;
        if (!MakeFolder(path) ||
            !WriteFavoritesFolder(path, collection, layout, sub, random, written)) {
            return false;
        }
    }
    for (const Link* link : layout.links[folderIndex]) {
        const std::string name = ClaimName(taken, FileNameFromTitle(link->title));
        if (!WriteFile(root + "/" + name + ".url", ShortcutText(random, *link))) {
            return false;
        }
        ++written;
    }
    return true;
}

std::string SizeLabel(size_t count) {
    return count % 1000 == 0 ? std::to_string(count / 1000) + "k" : std::to_string(count);
}

struct Options {
    std::string output;
    uint64_t seed = kDefaultSeed;
    std::vector<size_t> sizes = {1000, 10000, 100000};
};

bool ParseSizes(const char* text, std::vector<size_t>& sizes) {
    sizes.clear();
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t comma = std::min(rest.find(','), rest.size());
        std::string item(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        size_t multiplier = 1;
        if (!item.empty() && (item.back() == 'k' || item.back() == 'K')) {
            multiplier = 1000;
            item.pop_back();
        }
        char* end = nullptr;
        const unsigned long long value = std::strtoull(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || value == 0) {
            return false;
        }
        sizes.push_back(static_cast<size_t>(value) * multiplier);
    }
    return !sizes.empty();
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--seed" && i + 1 < argc) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (argument == "--sizes" && i + 1 < argc) {
            if (!ParseSizes(argv[++i], options.sizes)) {
                return false;
            }
        } else if (!argument.empty() && argument[0] != '-' && options.output.empty()) {
            options.output = argument;
        } else {
            return false;
        }
    }
    return !options.output.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT_FOLDER [--seed N] [--sizes 1k,10k,100k]\n"
                     "Writes <layout>-<size>/{base,firefox-1,firefox-2,firefox-3}.html for the\n"
                     "layouts nested and flat, and favorites-10k/, a folder of shortcuts.\n",
                     argv[0]);
        return 2;
    }
    if (!MakeFolder(options.output)) {
        return 1;
    }
    for (size_t size : options.sizes) {
        for (bool nested : {true, false}) {
            const std::string set = std::string(nested ? "nested-" : "flat-") + SizeLabel(size);
            const std::string folder = options.output + "/" + set;
            const Collection base = MakeCollection(options.seed + size, size, nested);
            const std::string text = FormatBookmarksFile(base);
            if (!MakeFolder(folder) || !WriteFile(folder + "/base.html", text)) {
                return 1;
            }
            size_t bytes = text.size();
            for (int variant = 1; variant <= kVariantCount; ++variant) {
                const std::string variantText =
                    FormatBookmarksFile(MakeVariant(base, options.seed + size, variant));
                bytes += variantText.size();
                if (!WriteFile(folder + "/firefox-" + std::to_string(variant) + ".html",
                               variantText)) {
                    return 1;
                }
            }
            std::printf("%-12s %7zu links %6zu folders, base %.1f MB, all four %.1f MB\n",
                        set.c_str(), base.links.size(), base.folders.size() - 1,
                        static_cast<double>(text.size()) / 1e6, static_cast<double>(bytes) / 1e6);
        }
    }

    const std::string favorites = options.output + "/favorites-" + SizeLabel(kFavoritesLinks);
    const Collection collection = MakeCollection(options.seed + 7, kFavoritesLinks, true);
    Random random(options.seed + 11);
    size_t written = 0;
    if (!MakeFolder(favorites) ||
        !WriteFavoritesFolder(favorites, collection, ArrangeChildren(collection), 0, random,
                              written)) {
        return 1;
    }
    std::printf("%-12s %7zu shortcuts %4zu folders\n", "favorites", written,
                collection.folders.size() - 1);
    return 0;
}
