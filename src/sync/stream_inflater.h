// StreamInflater: zlib or gzip data turned back into text piece by piece, within a size limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <zlib.h>

// The format is told apart by its header. Only a stream that ended whole counts: a partial text
// must never pass for the whole one. The members of a multi-member gzip file are joined; anything
// else after the end of the stream is ignored (the stream is checksummed). Data, or a text,
// longer than the limit is refused as soon as it shows, so neither is ever held whole.
class StreamInflater {
public:
    enum class Outcome { Text, Damaged, TooLarge };

    // `maxBytes` limits both the data taken and the text made of it.
    explicit StreamInflater(size_t maxBytes) : maxBytes(maxBytes) {}
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;
    ~StreamInflater();

    // Takes the next piece of the data, in any size; false once the data was refused.
    bool Add(std::string_view piece);

    // True once a piece was refused.
    bool Refused() const { return outcome != Outcome::Text; }

    // Ends the data: Text with the whole text in `result` when every stream ended (no data at all
    // is an empty text); otherwise why not, with `result` empty.
    Outcome Finish(std::string& result);

private:
    enum class Phase { InStream, BetweenMembers, Trailing };

    // Inflates `input` (moved on by what was used) until it is used up or its stream ends.
    bool Inflate(std::string_view& input);

    const size_t maxBytes;
    z_stream stream{};
    bool started = false;
    Phase phase = Phase::InStream;
    std::string memberHead;  // the first bytes after a stream's end
    size_t dataBytes = 0;
    std::string text;
    Outcome outcome = Outcome::Text;
};
