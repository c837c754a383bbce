// Fuzz target: the Netscape bookmark file. Whatever the reader makes of a file, writing it and
// reading it back gives the same tree, writing that again gives the same bytes, and from then on
// the file stays as it is. Parsed in a thread of its own, and in pieces as it is read, the file
// gives the same tree too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookmarks/netscape_file.h"
#include "fuzz_support.h"

namespace {

void Read(std::string_view text, BookmarkNode& root) {
    fuzzing::FuzzRun run(&root);
    ReadNetscape(text, root, run);
}

// Reads as Read() does, but parsed in a thread of its own two elements a batch, so that
// hand-overs fall on every kind of step.
void ReadInParserThread(std::string_view text, BookmarkNode& root) {
    fuzzing::FuzzRun run(&root);
    netscape_file_internal::ReadNetscape(text, root, run,
                                         netscape_file_internal::ReadMode::ParserThread, 2);
}

// Reads as a file is read: handed over `chunk` bytes at a time and parsed in pieces as they come,
// in a thread of its own.
void ReadInPieces(std::string_view text, size_t chunk, BookmarkNode& root) {
    fuzzing::FuzzRun run(&root);
    size_t handedOver = 0;
    netscape_file_internal::ReadNetscapeInPieces(
        [&](char* into, size_t room) {
            const size_t count = text.copy(into, room, handedOver);
            handedOver += count;
            return static_cast<ptrdiff_t>(count);
        },
        root, run, netscape_file_internal::ReadMode::ParserThread, chunk, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BookmarkNode read;
    Read(text, read);
    const std::string written = FormatNetscape(read);
    BookmarkNode reread;
    Read(written, reread);
    fuzzing::RequireSameTree(read, reread);
    if (fuzzing::Checked("threaded")) {
        BookmarkNode threaded;
        ReadInParserThread(text, threaded);
        fuzzing::RequireSame(
            "threaded", fuzzing::DescribeTree(read) + fuzzing::DescribeFileNames(read),
            fuzzing::DescribeTree(threaded) + fuzzing::DescribeFileNames(threaded));
    }
    if (fuzzing::Checked("pieces")) {
        // Chunks from a byte to a few lines long, so that cuts fall anywhere they may.
        BookmarkNode pieces;
        ReadInPieces(text, 1 + size % 97, pieces);
        fuzzing::RequireSame("pieces",
                             fuzzing::DescribeTree(read) + fuzzing::DescribeFileNames(read),
                             fuzzing::DescribeTree(pieces) + fuzzing::DescribeFileNames(pieces));
    }
    const std::string rewritten = FormatNetscape(reread);
    fuzzing::RequireSame("bytes", written, rewritten);
    // A file the program wrote itself reads and writes back unchanged.
    BookmarkNode settled;
    Read(rewritten, settled);
    fuzzing::RequireSame("settled", rewritten, FormatNetscape(settled));
    return 0;
}
