// Tests of StreamInflater: zlib and gzip data in pieces of any size, damage, and the size limit.
#include "sync/stream_inflater.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bookset_server.h"

namespace {

using Outcome = StreamInflater::Outcome;

// `data` fed in pieces of `pieceSize` bytes.
Outcome Inflate(const std::string& data, size_t pieceSize, std::string& text,
                size_t maxBytes = 1 << 20) {
    // Feeding stops at the first refused piece; Finish then gives the outcome and writes `text`.
    StreamInflater inflater(maxBytes);
    for (size_t at = 0; at < data.size(); at += pieceSize) {
        // substr clamps at the end, so the last piece may be shorter than `pieceSize`.
        if (!inflater.Add(std::string_view(data).substr(at, pieceSize))) {
            break;
        }
    }
    return inflater.Finish(text);
}

TEST(StreamInflaterTest, GivesTheSameOutcomeWhateverThePieces) {
    const std::string text = "<BookSet NAME=\"x\">\n\t<link HREF=\"u\">L</link>\n</BookSet>\n";
    const std::string zlib = ZlibCompress(text);
    const std::string gzip = GzipCompress(text);
    std::string damaged = zlib;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // After a complete stream, bytes that follow are ignored, but a further gzip member is
    // inflated and appended. Empty input gives Text with empty text. Anything that is incomplete
    // or damaged gives Damaged.
    struct Case {
        const char* what;
        std::string data;
        Outcome outcome;
        std::string text;
    } const kCases[] = {
        {"zlib", zlib, Outcome::Text, text},
        {"gzip", gzip, Outcome::Text, text},
        {"two gzip members are joined", gzip + GzipCompress("more"), Outcome::Text, text + "more"},
        {"bytes after the stream are ignored", zlib + "junk", Outcome::Text, text},
        {"one byte like a gzip start after the stream", gzip + "\x1f", Outcome::Text, text},
        {"no data is no text", "", Outcome::Text, ""},
        {"cut in half", zlib.substr(0, zlib.size() / 2), Outcome::Damaged, ""},
        {"gzip without its trailer", gzip.substr(0, gzip.size() - 8), Outcome::Damaged, ""},
        {"second member cut short", gzip + GzipCompress("more").substr(0, 12), Outcome::Damaged,
         ""},
        {"damaged", damaged, Outcome::Damaged, ""},
        {"not compressed", text, Outcome::Damaged, ""},
    };
    for (const Case& c : kCases) {
        // The last size is larger than the data, so the whole input arrives as one piece.
        for (size_t pieceSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, c.data.size() + 1}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(pieceSize));
            // "stale" shows that Finish always overwrites the text: it comes back empty on
            // Damaged.
            std::string result = "stale";
            EXPECT_EQ(Inflate(c.data, pieceSize, result), c.outcome);
            EXPECT_EQ(result, c.text);
        }
    }
}

TEST(StreamInflaterTest, RefusesDataOrTextOverTheLimitAsSoonAsItShows) {
    const std::string zeros(100000, '\0');
    const std::string compressed = ZlibCompress(zeros);
    // 100000 zeros compress to under 1000 bytes, so the limit is reached by decompressed text, not
    // by input.
    ASSERT_LT(compressed.size(), 1000u);
    std::string text;
    // The limit is inclusive: 100000 bytes passes, 99999 gives TooLarge and an emptied text.
    EXPECT_EQ(Inflate(compressed, 64, text, zeros.size()), Outcome::Text);
    EXPECT_EQ(text, zeros) << "a text of exactly the limit passes";
    EXPECT_EQ(Inflate(compressed, 64, text, zeros.size() - 1), Outcome::TooLarge);
    EXPECT_EQ(text, "");

    // Data that never ends its stream nor makes any text: empty stored blocks, five bytes each.
    StreamInflater inflater(1000);
    EXPECT_TRUE(inflater.Add("\x78\x01"));
    const std::string emptyBlock("\x00\x00\x00\xff\xff", 5);
    int taken = 0;
    while (inflater.Add(emptyBlock)) {
        ++taken;
    }
    EXPECT_EQ(taken, (1000 - 2) / 5);
    EXPECT_TRUE(inflater.Refused());
    // Once refused, the inflater takes no more input of any size.
    EXPECT_FALSE(inflater.Add("x")) << "refused for good";
    EXPECT_EQ(inflater.Finish(text), Outcome::TooLarge);
}

}  // namespace
