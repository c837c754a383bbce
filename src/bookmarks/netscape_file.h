// The Netscape bookmark file (bookmarks.html) of the Mozilla family: reader and writer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class BookmarkNode;
class BookmarkRun;
class FormattedText;

// Merges every element of the text of a whole Netscape bookmark file into `root`. Line ends may be
// LF, CR LF or CR, and a file may stand on one line: the reader goes from tag to tag. A link
// ("<A") or folder ("<H3") element takes the attributes of its start tag (which ends with its
// line), its title up to its end tag, and the text of a "<DD>" right after it as description; a
// folder's "<DL>" list holds its children, and a folder without one is empty. Text never becomes
// an element: titles run to their end tag, descriptions to the next item or list tag (or a line
// starting with an element). Folders nested deeper than kMaxFolderDepth are merged but not
// descended into: their content goes to the deepest folder that fits. Malformed input yields what
// could be recognised. False, at once, when the run was asked to stop (polled once per element;
// what was merged stays), and when the text, white space aside, is not empty but holds no element
// nor list: nothing of it could be read, so the file must not be overwritten.
//
// A file whose META tag declares a charset other than UTF-8 (windows-1252, Shift_JIS,
// x-mac-roman...) is read converted into UTF-8, the charset of every file written; a byte that
// does not convert becomes the character of its own value (see ConvertToUtf8). A file that
// declares UTF-8, nothing, or a charset unknown here is taken byte for byte.
//
// So that what is read is what a write gives back: markup characters standing bare in a title
// are held as entities; a toolbar folder is titled kToolbarFolderTitle, as it is written; the
// attributes of the Bookset file (NAME, IENAME, MOZILLATAGS, DESCRIPTION) are kept uninterpreted.
//
// A text of a few hundred kilobytes or more is parsed in a thread of its own while the calling
// thread merges what was parsed before; the tree is the same either way, and only the calling
// thread touches it or polls the run.
bool ReadNetscape(std::string_view text, BookmarkNode& root, const BookmarkRun& run);

// Reads the Netscape bookmark file `path` as ReadNetscape reads its text. The file is parsed as it
// is read, a piece at a time, and never held whole. False also when the file cannot be opened or
// read; a read that fails half way leaves merged what came before it, whole elements only.
bool ReadNetscapeFile(const std::string& path, BookmarkNode& root, const BookmarkRun& run);

// Resets `node` and fills it from the first link ("<A") or folder ("<H3") element of `text`, as
// ReadNetscape reads one element, its description aside. True when there was such an element.
bool ParseNetscapeElement(BookmarkNode& node, std::string_view text);

// Appends the elements of `parent`'s children at `depth` (0 for the root's children) to `out`.
// Texts go out as held, except that a double quote inside an attribute value is written as
// "&quot;", and `mozillaTags` go out without trailing white space.
void WriteNetscape(FormattedText& out, const BookmarkNode& parent, int depth);

// The whole text of a Netscape bookmark file for the tree below `root`: the fixed header, the
// elements and the closing list line, written as WriteNetscape writes them.
std::string FormatNetscape(const BookmarkNode& root);

// The same text, written into `out`, which may hand it on in pieces; finishes `out`.
void FormatNetscape(FormattedText& out, const BookmarkNode& root);

namespace netscape_file_internal {

// Where ReadNetscape parses: chosen by the size of the text, or always in the calling thread
// between merges, or always in a parser thread of its own as well, which shares the pieces of the
// text with the calling thread.
enum class ReadMode { BySize, CallingThread, ParserThread };

// ReadNetscape, parsing as `mode` says, `batchElements` elements at a time (0: as ReadNetscape
// does).
bool ReadNetscape(std::string_view text, BookmarkNode& root, const BookmarkRun& run, ReadMode mode,
                  size_t batchElements = 0);

// Reads the next bytes of a text into `into`, up to `room` of them, and returns how many: 0 once
// the text ended, -1 when reading failed.
using ReadMoreText = std::function<ptrdiff_t(char* into, size_t room)>;

// ReadNetscape of the text `readMore` hands over, parsed as it comes in pieces of about
// `pieceBytes` (in a parser thread as well unless `mode` is CallingThread); what ReadNetscapeFile
// does with a file. False also when reading failed.
bool ReadNetscapeInPieces(const ReadMoreText& readMore, BookmarkNode& root, const BookmarkRun& run,
                          ReadMode mode, size_t pieceBytes, size_t batchElements = 0);

}  // namespace netscape_file_internal
