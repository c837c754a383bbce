// Fuzz target: the Bookset file. Whatever the reader makes of a text, writing it and reading it
// back gives the same tree, writing that again gives the same bytes, and from then on the file
// stays as it is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookmarks/bookset_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BookmarkNode read;
    ParseBookset(text, read);
    const std::string written = FormatBookset(read, "Fuzz");
    BookmarkNode reread;
    ParseBookset(written, reread);
    fuzzing::RequireSameTree(read, reread);
    const std::string rewritten = FormatBookset(reread, "Fuzz");
    fuzzing::RequireSame("bytes", written, rewritten);
    // A file the program wrote itself reads and writes back unchanged.
    BookmarkNode settled;
    ParseBookset(rewritten, settled);
    fuzzing::RequireSame("settled", rewritten, FormatBookset(settled, "Fuzz"));
    return 0;
}
