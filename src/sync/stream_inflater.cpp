// StreamInflater: zlib or gzip data turned back into text piece by piece, within a size limit.
#include "sync/stream_inflater.h"

#include <algorithm>
#include <cstdint>

// Only a successful inflateInit2 in Add() sets `started`, so inflateEnd runs only on a stream zlib
// set up.
StreamInflater::~StreamInflater() {
    if (started) {
        inflateEnd(&stream);
    }
}

bool StreamInflater::Add(std::string_view piece) {
    if (outcome != Outcome::Text) {
        return false;
    }
    // Compared as a remainder so the sum cannot overflow; dataBytes never passes maxBytes. With a
    // limit of 100 and 90 taken, a 20-byte piece exceeds 10 and is refused.
    if (piece.size() > maxBytes - dataBytes) {
        outcome = Outcome::TooLarge;
        return false;
    }
    dataBytes += piece.size();
    // Bytes that arrive once the phase is Trailing are counted against the limit but not inflated.
    while (!piece.empty() && phase != Phase::Trailing) {
        if (phase == Phase::BetweenMembers) {
            // Two bytes tell whether another gzip member follows; they may come in two pieces.
            const size_t taken = std::min(piece.size(), 2 - memberHead.size());
            memberHead.append(piece.substr(0, taken));
            piece.remove_prefix(taken);
            if (memberHead.size() < 2) {
                break;
            }
            // Anything but the gzip magic ends the data; the rest is ignored. inflateReset keeps
            // the header detection set by inflateInit2.
            if (memberHead != "\x1f\x8b" || inflateReset(&stream) != Z_OK) {
                phase = Phase::Trailing;
                break;
            }
            phase = Phase::InStream;
            // The two bytes were already taken from the piece, so they are fed to inflate first,
            // as the start of the next member.
            std::string_view head = memberHead;
            if (!Inflate(head)) {
                return false;
            }
            continue;
        }
        if (!started) {
            // 15 + 32 lets zlib tell a zlib header from a gzip header.
            if (inflateInit2(&stream, 15 + 32) != Z_OK) {
                outcome = Outcome::Damaged;
                return false;
            }
            started = true;
        }
        if (!Inflate(piece)) {
            return false;
        }
    }
    return true;
}

StreamInflater::Outcome StreamInflater::Finish(std::string& result) {
    // A started stream still InStream never reached its end; with no data, `started` stays false
    // and the outcome is an empty Text.
    if (outcome == Outcome::Text && started && phase == Phase::InStream) {
        outcome = Outcome::Damaged;  // the data ended before its stream did
    }
    result.clear();
    if (outcome == Outcome::Text) {
        result.swap(text);
    }
    text.clear();
    return outcome;
}

bool StreamInflater::Inflate(std::string_view& input) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    // What does not fit one call is taken by the next: Add() loops until the piece is used up.
    stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
    char buffer[64 * 1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - stream.avail_out;
        if (produced > maxBytes - text.size()) {
            outcome = Outcome::TooLarge;
            return false;
        }
        text.append(buffer, produced);
        // What inflate left in avail_in is unused, so the rest is dropped from `input`.
        input.remove_prefix(input.size() - stream.avail_in);
        if (status == Z_STREAM_END) {
            phase = Phase::BetweenMembers;
            memberHead.clear();
            return true;
        }
        const bool needsInput = stream.avail_in == 0 && stream.avail_out != 0;
        // With input used up and room left in the buffer, Z_BUF_ERROR only means more input is
        // needed, not damage.
        if (needsInput && (status == Z_OK || status == Z_BUF_ERROR)) {
            return true;
        }
        if (status != Z_OK) {
            outcome = Outcome::Damaged;
            return false;
        }
    }
}
