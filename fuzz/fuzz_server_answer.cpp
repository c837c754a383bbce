// Fuzz target: the server's answer, zlib or gzip data taken piece by piece and read as a Bookset.
// The pieces do not change the outcome, and the Bookset read from it writes back stably.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bookmarks/bookset_file.h"
#include "fuzz_support.h"
#include "sync/stream_inflater.h"

namespace {

// Small, so that texts over the limit are met too.
constexpr size_t kLimit = 1 << 20;

StreamInflater::Outcome Inflate(std::string_view data, size_t pieceSize, std::string& text) {
    StreamInflater inflater(kLimit);
    for (size_t at = 0; at < data.size(); at += pieceSize) {
        if (!inflater.Add(data.substr(at, pieceSize))) {
            break;
        }
    }
    return inflater.Finish(text);
}

std::string Describe(StreamInflater::Outcome outcome, const std::string& text) {
    return std::to_string(static_cast<int>(outcome)) + ":" + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses how the rest arrives: in pieces of 1 to 256 bytes.
    const size_t pieceSize = size_t{data[0]} + 1;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string whole;
    const StreamInflater::Outcome outcome = Inflate(answer, answer.size() + 1, whole);
    std::string pieced;
    fuzzing::RequireSame("pieces", Describe(outcome, whole),
                         Describe(Inflate(answer, pieceSize, pieced), pieced));
    if (outcome != StreamInflater::Outcome::Text) {
        return 0;
    }
    BookmarkNode read;
    ParseBookset(whole, read);
    const std::string written = FormatBookset(read, "Default");
    BookmarkNode reread;
    ParseBookset(written, reread);
    fuzzing::RequireSameTree(read, reread);
    const std::string rewritten = FormatBookset(reread, "Default");
    fuzzing::RequireSame("bytes", written, rewritten);
    BookmarkNode settled;
    ParseBookset(rewritten, settled);
    fuzzing::RequireSame("settled", rewritten, FormatBookset(settled, "Default"));
    return 0;
}
