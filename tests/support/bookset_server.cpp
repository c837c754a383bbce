// BooksetServer: a synchronisation server for the tests, checking every request it gets.
#include "support/bookset_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "sync/server_address.h"

namespace {

// With deflateBound sizing the output, a single Z_FINISH call can finish the stream. Any other
// status, or a failed init, yields an empty string. Window bits of 15 give the zlib format.
std::string Deflate(const std::string& text, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // The output is trimmed from the bound down to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string();
}

// "12" passes, while "", "-1" and "+3" fail, since only the ten digits are allowed.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string ZlibCompress(const std::string& text) {
    return Deflate(text, 15);
}

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of the zlib
// ones.
std::string GzipCompress(const std::string& text) {
    return Deflate(text, 15 + 16);
}

bool ZlibDecompress(const std::string& data, std::string& text) {
    text.clear();
    z_stream stream{};
    // inflateInit with its default window bits accepts only the zlib header, which is why gzip
    // data fails here.
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    char buffer[16 * 1024];
    int status;
    // Output is drained in 16 KiB chunks, appending what each call produced, for as long as
    // inflate reports Z_OK. The loop stops at stream end or at any error.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(buffer, sizeof buffer - stream.avail_out);
    } while (status == Z_OK);
    inflateEnd(&stream);
    // Success needs the stream end and all input consumed, so bytes trailing the stream make the
    // call fail.
    return status == Z_STREAM_END && stream.avail_in == 0;
}

// Every request reaches Answer on the HTTP server's thread, hence the mutex around all shared
// state.
BooksetServer::BooksetServer(TestHttpServer::Security security)
    : http([this](const HttpRequest& request) { return Answer(request); }, security) {}

void BooksetServer::AddUser(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex);
    passwords[user] = password;
}

void BooksetServer::Store(const std::string& user, int bookId, const std::string& xml) {
    std::lock_guard<std::mutex> lock(mutex);
    booksets[{user, bookId}] = xml;
}

void BooksetServer::Forget(const std::string& user, int bookId) {
    std::lock_guard<std::mutex> lock(mutex);
    booksets.erase({user, bookId});
}

std::string BooksetServer::Stored(const std::string& user, int bookId) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = booksets.find({user, bookId});
    return found == booksets.end() ? std::string() : found->second;
}

void BooksetServer::SetDownloadEncoding(Encoding newEncoding) {
    std::lock_guard<std::mutex> lock(mutex);
    encoding = newEncoding;
}

std::vector<std::string> BooksetServer::Problems() const {
    std::lock_guard<std::mutex> lock(mutex);
    return problems;
}

int BooksetServer::Uploads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return uploads;
}

int BooksetServer::Downloads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return downloads;
}

// The text is both recorded and sent back as the 400 body.
HttpReply BooksetServer::Problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back(text);
    return MakeReply(400, "Bad Request", text);
}

// Checks run in order: only "POST" with "HTTP/1.0" passes, then the target must hold no '@', then
// credentials must match. A missing, unknown or wrong login gets 401 with a challenge. Like an
// unknown target's 404, it is not recorded as a problem.
HttpReply BooksetServer::Answer(const HttpRequest& request) {
    if (request.method != "POST" || request.version != "HTTP/1.0") {
        return Problem("request line: " + request.method + " " + request.target + " " +
                       request.version);
    }
    if (request.target.find('@') != std::string::npos) {
        return Problem("credentials in the request line: " + request.target);
    }
    std::string user, password;
    bool known = false;
    if (BasicCredentials(request, user, password)) {
        // The lock covers only the lookup. Upload, Download and Problem each take the mutex again
        // themselves.
        std::lock_guard<std::mutex> lock(mutex);
        auto found = passwords.find(user);
        known = found != passwords.end() && found->second == password;
    }
    if (!known) {
        return MakeReply(401, "Unauthorized", "Wrong user name or password",
                         "WWW-Authenticate: Basic realm=\"Booksets\"\r\n");
    }
    if (request.target == "/upload/") {
        return Upload(user, request);
    }
    if (request.target == "/download/") {
        return Download(user, request);
    }
    return MakeReply(404, "Not Found");
}

// The body must hold exactly two parts, "File" then "BookID". The file part needs the octet-stream
// type and a file name starting with '/'. BookID must be a plain field of digits. The file must
// inflate as zlib and name the Bookset "Default". Only then is it stored, replacing any earlier
// one for that user and number, and counted.
HttpReply BooksetServer::Upload(const std::string& user, const HttpRequest& request) {
    std::vector<FormPart> parts;
    if (!ParseMultipart(request, parts)) {
        return Problem("upload body is not multipart/form-data");
    }
    if (parts.size() != 2 || parts[0].name != "File" || parts[1].name != "BookID") {
        std::string names;
        for (const FormPart& part : parts) {
            names += " " + part.name;
        }
        return Problem("upload parts:" + names);
    }
    const FormPart& file = parts[0];
    if (file.contentType != "application/octet-stream" || file.fileName.empty() ||
        file.fileName[0] != '/') {
        return Problem("file part: type " + file.contentType + ", name " + file.fileName);
    }
    if (!parts[1].fileName.empty() || !AllDigits(parts[1].content)) {
        return Problem("BookID part: " + parts[1].content);
    }
    std::string xml;
    if (!ZlibDecompress(file.content, xml)) {
        return Problem("file part is not zlib data");
    }
    if (xml.find("<BookSet NAME=\"Default\"") == std::string::npos) {
        // Only the first 200 characters of the XML are quoted in the problem text.
        return Problem("file part is no Bookset named Default: " + xml.substr(0, 200));
    }
    std::lock_guard<std::mutex> lock(mutex);
    booksets[{user, std::stoi(parts[1].content)}] = xml;
    ++uploads;
    return MakeReply(200, "OK", "SUCCESS");
}

// The content type must match exactly, and the body must be the single field BookID with digits.
HttpReply BooksetServer::Download(const std::string& user, const HttpRequest& request) {
    if (request.Header("Content-Type") != "application/x-www-form-urlencoded") {
        return Problem("download content type: " + request.Header("Content-Type"));
    }
    const auto fields = ParseUrlEncoded(request.body);
    if (fields.size() != 1 || fields[0].first != "BookID" || !AllDigits(fields[0].second)) {
        return Problem("download body: " + request.body);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Downloads are counted even when nothing is stored. That case answers 200 with an empty body.
    ++downloads;
    auto found = booksets.find({user, std::stoi(fields[0].second)});
    if (found == booksets.end()) {
        return MakeReply(200, "OK");
    }
    // The encoding is read under the lock at answer time, so a change through SetDownloadEncoding
    // applies to the next download.
    return MakeReply(
        200, "OK",
        encoding == Encoding::Zlib ? ZlibCompress(found->second) : GzipCompress(found->second));
}

// Each text is searched three ways, and every hit is a separate failure that quotes the text.
void ExpectPasswordNowhere(const std::vector<std::string>& texts, const std::string& password,
                           const std::string& fragment) {
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(password), std::string::npos) << text;
        EXPECT_EQ(text.find(PercentEncode(password)), std::string::npos) << text;
        EXPECT_EQ(text.find(fragment), std::string::npos) << text;
    }
}
