// Tests of ServerTransfer against test servers on 127.0.0.1.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookset_file.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/bookset_server.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/test_http_server.h"
#include "sync/server_address.h"
#include "sync/server_transfer.h"

namespace {

using testing_trees::Add;
using testing_trees::AddOutline;
using testing_trees::BooksetXml;
using testing_trees::CollectUrls;
using testing_trees::OutlineOf;
using Strings = std::vector<std::string>;

// Both values hold characters that have a meaning inside a URL ('@', ':', '/', '#', '%').
// ServerAddress has to carry them, and WireFormatOfTheUpload checks that they reach the server
// unchanged.
constexpr char kUser[] = "jo@home";
constexpr char kPassword[] = "p@ss:w/rd#1%";
// Every answer that fails to decompress yields this same error, whatever the damage.
constexpr char kUnreadable[] = "Error: The server's answer could not be read.";
// Only a 401 answer gets this hint appended, on download and upload alike.
constexpr char kLoginHint[] = "\nYou may have entered an invalid Username or Password.";

class ServerTransferTest : public ::testing::Test {
protected:
    ServerTransferTest() {
        // Temporary files go to a folder of the test's own, where leftovers show.
        environment.Set("TMPDIR", temporary.Path());
        // Download requests must then carry "BookID=5", and BooksetServer::Stored is asked for set
        // 5.
        server.bookSetId = 5;
    }

    // Must be called after each test server starts, since each one listens on a port of its own.
    // Both addresses embed the user and password.
    void PointAt(const std::string& hostAndPort) {
        server.uploadUrl = ServerAddress(hostAndPort, kUser, kPassword, "/upload/");
        server.downloadUrl = ServerAddress(hostAndPort, kUser, kPassword, "/download/");
    }

    // A transfer to the server as `server` now describes it, logging to `host`.
    ServerTransfer Transfer() {
        // A fresh transfer is built from `server` on every call, so changes made after PointAt
        // (timeout, set id) take effect on the next transfer.
        return ServerTransfer(server, [this](const std::string& line) { host.Log(line); });
    }

    // Comparing URL lists lets the tests tell "nothing merged" (an empty list) from a partial
    // merge.
    static Strings TreeUrls(const BookmarkNode& tree) {
        Strings urls;
        CollectUrls(tree, urls);
        return urls;
    }

    // The files in the temporary folder.
    Strings LeftInTemporaryFolder() const {
        // Every test expects this to be empty after a transfer: no temporary file survives success
        // or failure.
        Strings names;
        for (const FolderEntry& entry : ListFolderEntries(temporary.Path())) {
            if (entry.type == EntryType::File) {  // the test servers keep folders there
                names.push_back(entry.name);
            }
        }
        return names;
    }

    // Fails when the password, as typed or as put into the address, shows anywhere.
    void ExpectNoPassword(const std::string& error) const {
        // The error text is searched along with every logged line.
        Strings texts = host.Lines();
        texts.push_back(error);
        ExpectPasswordNowhere(texts, kPassword, "w/rd");
    }

    TempFolder temporary;
    ScopedEnvironment environment;
    RecordingHost host;
    ServerOptions server;
    BookmarkNode tree;
};

TEST_F(ServerTransferTest, UploadedBooksetComesBackInEitherCompression) {
    // Each round starts a fresh BooksetServer, so its upload and download counters start at zero.
    // `host` is shared by both rounds, so the empty-log check covers the two of them together.
    for (auto encoding : {BooksetServer::Encoding::Zlib, BooksetServer::Encoding::Gzip}) {
        BooksetServer bookset;
        bookset.AddUser(kUser, kPassword);
        bookset.SetDownloadEncoding(encoding);
        PointAt(bookset.HostAndPort());
        const char* const kOutline =
            "Tech:[ Compilers=http://gcc.example/ ] News=http://news.example/";
        BookmarkNode sent;
        AddOutline(sent, kOutline);

        std::string error;
        ASSERT_TRUE(Transfer().Upload(sent, error)) << error;
        EXPECT_EQ(error, "");
        // The stored text only has to contain the URL; its exact format is checked by
        // WireFormatOfTheUpload.
        EXPECT_NE(bookset.Stored(kUser, 5).find("http://gcc.example/"), std::string::npos);

        BookmarkNode received;
        ServerTransfer download = Transfer();
        ASSERT_TRUE(download.Download(received, error)) << error;
        EXPECT_TRUE(download.HeldBookset());
        // Equal outlines mean that folders, names, URLs and order all survived the round trip.
        EXPECT_EQ(OutlineOf(received), kOutline);

        EXPECT_EQ(bookset.Problems(), Strings{});
        EXPECT_EQ(bookset.Uploads(), 1);
        EXPECT_EQ(bookset.Downloads(), 1);
        EXPECT_EQ(host.Lines(), Strings{}) << "a transfer that works logs nothing itself";
        EXPECT_EQ(LeftInTemporaryFolder(), Strings{});
    }
}

TEST_F(ServerTransferTest, DownloadTakesOnlyAWholeCompressedAnswer) {
    const std::string xml = BooksetXml({"http://a.example/", "http://b.example/"});
    const std::string zlib = ZlibCompress(xml);
    const std::string gzip = GzipCompress(xml);
    std::string flipped = zlib;
    // XOR with 0x55 changes four bits of the middle byte, so the stream is damaged inside its
    // data, not at its ends.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    const Strings both = {"http://a.example/", "http://b.example/"};
    HttpReply cutShort;
    // The answer promises 5000 bytes but sends only the compressed bookset, far fewer, and then
    // ends. This must give a receive error, not a decode of what arrived.
    cutShort.bytes = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + zlib;
    HttpReply notHttp;
    notHttp.bytes = "this is no HTTP answer\r\n\r\n";
    // The first five cases succeed. Two of them, the empty body and the answer without a bookset,
    // succeed with no URLs, so HeldBookset is false. The other eleven fail with the error given.
    struct Case {
        const char* what;
        HttpReply reply;
        std::string error;  // empty: the download succeeds
        Strings urls;
    } kCases[] = {
        {"zlib", MakeReply(200, "OK", zlib), "", both},
        {"gzip", MakeReply(200, "OK", gzip), "", both},
        {"text before the Bookset", MakeReply(200, "OK", ZlibCompress("<?xml?>junk" + xml)), "",
         both},
        {"empty body", MakeReply(200, "OK", ""), "", {}},
        {"no Bookset", MakeReply(200, "OK", ZlibCompress("<html>Unknown</html>")), "", {}},
        {"not compressed", MakeReply(200, "OK", "garbage, not compressed"), kUnreadable, {}},
        {"plain XML", MakeReply(200, "OK", xml), kUnreadable, {}},
        {"zlib cut in half",
         MakeReply(200, "OK", zlib.substr(0, zlib.size() / 2)),
         kUnreadable,
         {}},
        {"gzip without its trailer",
         MakeReply(200, "OK", gzip.substr(0, gzip.size() - 8)),
         kUnreadable,
         {}},
        {"damaged zlib", MakeReply(200, "OK", flipped), kUnreadable, {}},
        {"transfer cut short", cutShort, "Error: Receiving Response", {}},
        {"401",
         MakeReply(401, "Unauthorized"),
         std::string("Error: 401 Unauthorized") + kLoginHint,
         {}},
        {"404", MakeReply(404, "Not Found"), "Error: 404 Not Found", {}},
        {"500", MakeReply(500, "Internal Server Error"), "Error: 500 Internal Server Error", {}},
        {"not HTTP", notHttp, "Error: Sending Request", {}},
        {"no answer", NoReply(), "Error: Sending Request", {}},
    };
    // Each case gets its own server, so Requests() counts only that case's request.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestHttpServer http([&c](const HttpRequest&) { return c.reply; });
        PointAt(http.HostAndPort());
        // A one-second timeout is used only for replies marked to hang; every other case uses 0.
        server.connectionSettings.timeoutSeconds = c.reply.hang ? 1 : 0;
        BookmarkNode target;
        // On success the preset text must stay as it was; only a failure overwrites it.
        std::string error = "from before";
        ServerTransfer download = Transfer();
        EXPECT_EQ(download.Download(target, error), c.error.empty());
        EXPECT_EQ(error, c.error.empty() ? "from before" : c.error);
        // HeldBookset is true exactly when URLs came back. For example, "no Bookset" succeeds and
        // still reports false.
        EXPECT_EQ(download.HeldBookset(), !c.urls.empty());
        EXPECT_EQ(TreeUrls(target), c.urls) << "nothing of a broken answer is merged";
        EXPECT_EQ(LeftInTemporaryFolder(), Strings{});
        ExpectNoPassword(error);
        // Exactly one request per case: a failed download is not retried.
        ASSERT_EQ(http.Requests().size(), 1u);
        EXPECT_EQ(http.Requests()[0].body, "BookID=5");
    }
    // Each failing case logs the same single line whatever its error, and successes log nothing.
    // That gives 11 lines for these 16 cases.
    Strings expectedLines;
    for (const Case& c : kCases) {
        if (!c.error.empty()) {
            expectedLines.push_back("Error downloading from server.");
        }
    }
    EXPECT_EQ(host.Lines(), expectedLines);
}

// `size` zero bytes in the zlib format, compressed a piece at a time.
std::string CompressedZeros(size_t size) {
    // One MiB of zeros is reused as the input of every piece. For example, size 2.5 MiB is fed as
    // 1, 1 and 0.5 MiB, with Z_FINISH on the last. With size 0, the first piece is empty and
    // finishes at once, giving an empty stream.
    const std::string zeros(1 << 20, '\0');
    std::string compressed;
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    char buffer[64 * 1024];
    int status = Z_OK;
    // deflate returns Z_STREAM_END only after Z_FINISH, which is passed only once `size` has
    // reached zero.
    while (status != Z_STREAM_END) {
        const size_t piece = std::min(size, zeros.size());
        size -= piece;
        // zlib's next_in is not const, but deflate only reads the input.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        // deflate is called again while it fills the whole 64 KiB buffer. Output space left over
        // means it has taken all of this piece's input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, size == 0 ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

// ru_maxrss is the process's peak resident size, which never falls. The difference across a call
// shows how far that call raised the peak.
long PeakKilobytes() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ServerTransferTest, AnswerOverTheLimitIsRefusedWhileItArrives) {
    // A zlib stream that never ends: a header, then empty stored blocks, 1 GiB of them.
    constexpr size_t kOffered = size_t{1} << 30;
    std::string emptyBlocks;
    // 13107 blocks of 5 bytes make 65535 bytes. Then 2^30 / 65535 = 16384 repetitions, about 1 GiB
    // in all.
    for (int i = 0; i < 13107; ++i) {
        emptyBlocks.append("\x00\x00\x00\xff\xff", 5);
    }
    // With `announced`, Content-Length states the whole 2^30 bytes up front. Without it, the size
    // only shows as bytes arrive. Both must give the same error.
    auto endless = [&](bool announced) {
        HttpReply reply =
            RawReply("HTTP/1.0 200 OK\r\n" +
                     (announced ? "Content-Length: " + std::to_string(kOffered) + "\r\n" : "") +
                     "\r\n\x78\x01");
        reply.repeated = emptyBlocks;
        reply.repetitions = kOffered / emptyBlocks.size();
        return reply;
    };
    // The third case is small on the wire, but its decompressed text is one byte over
    // kMaxFileBytes. Its error therefore names the answer's text rather than the response.
    struct Case {
        const char* what;
        HttpReply reply;
        std::string error;
    } const kCases[] = {
        {"announced", endless(true), "Error: Response too large"},
        {"not announced", endless(false), "Error: Response too large"},
        {"its text over the limit", MakeReply(200, "OK", CompressedZeros(kMaxFileBytes + 1)),
         "Error: The server's answer is too large."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestHttpServer http([&c](const HttpRequest&) { return c.reply; });
        PointAt(http.HostAndPort());
        BookmarkNode target;
        const long peakBefore = PeakKilobytes();
        std::string error;
        EXPECT_FALSE(Transfer().Download(target, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TreeUrls(target), Strings{});
        // The server may have sent at most kMaxFileBytes plus 64 MiB, far below the 1 GiB offered,
        // so the client stopped reading early.
        EXPECT_LT(http.BytesSent(), kMaxFileBytes + (size_t{64} << 20));
        // Memory is checked only for the endless replies; 64 * 1024 kilobytes is 64 MiB.
        if (c.reply.repetitions > 0) {
            EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024) << "kilobytes held meanwhile";
        }
    }
    // One log line per case, three in all.
    EXPECT_EQ(host.Lines(), Strings(std::size(kCases), "Error downloading from server."));
    EXPECT_EQ(LeftInTemporaryFolder(), Strings{});
}

TEST_F(ServerTransferTest, UploadSucceedsOnlyWithExactlySuccess) {
    Add(tree, NodeKind::Link, "News", "http://news.example/");
    // For a 200 answer, only a body of exactly "SUCCESS" succeeds. Any other body becomes "Error
    // from server: " plus the body, with nothing logged. A non-200 status fails even with a body
    // of "SUCCESS", and logs its status, or "Unknown" when no answer came.
    struct Case {
        HttpReply reply;
        bool succeeded;
        std::string error;
        Strings lines;
    } kCases[] = {
        {MakeReply(200, "OK", "SUCCESS"), true, "from before", {}},
        {MakeReply(200, "OK", "SUCCESS\n"), false, "Error from server: SUCCESS\n", {}},
        {MakeReply(200, "OK", "success"), false, "Error from server: success", {}},
        {MakeReply(200, "OK", "Bookset 5 is locked"),
         false,
         "Error from server: Bookset 5 is locked",
         {}},
        {MakeReply(401, "Unauthorized", "SUCCESS"),
         false,
         std::string("Error: 401 Unauthorized") + kLoginHint,
         {"Error uploading to server: 401 Unauthorized"}},
        {MakeReply(500, "Internal Server Error"),
         false,
         "Error: 500 Internal Server Error",
         {"Error uploading to server: 500 Internal Server Error"}},
        {MakeReply(201, "Created", "SUCCESS"),
         false,
         "Error: 201 Created",
         {"Error uploading to server: 201 Created"}},
        {NoReply(), false, "Error: Sending Request", {"Error uploading to server: Unknown"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reply.bytes);
        TestHttpServer http([&c](const HttpRequest&) { return c.reply; });
        PointAt(http.HostAndPort());
        server.connectionSettings.timeoutSeconds = c.reply.hang ? 1 : 0;
        // `host` keeps lines across cases, so only the lines this upload added are compared.
        const size_t linesBefore = host.Lines().size();
        std::string error = "from before";
        EXPECT_EQ(Transfer().Upload(tree, error), c.succeeded);
        EXPECT_EQ(error, c.error);
        const Strings lines = host.Lines();
        // The cast gives the iterator offset a signed type.
        EXPECT_EQ(Strings(lines.begin() + static_cast<long>(linesBefore), lines.end()), c.lines);
        EXPECT_EQ(LeftInTemporaryFolder(), Strings{});
        ExpectNoPassword(error);
        EXPECT_EQ(http.Requests().size(), 1u);
    }
}

TEST_F(ServerTransferTest, WireFormatOfTheUpload) {
    TestHttpServer http([](const HttpRequest&) { return MakeReply(200, "OK", "SUCCESS"); });
    PointAt(http.HostAndPort());
    server.bookSetId = 1234;
    Add(tree, NodeKind::Link, "News", "http://news.example/");
    std::string error;
    ASSERT_TRUE(Transfer().Upload(tree, error)) << error;

    ASSERT_EQ(http.Requests().size(), 1u);
    const HttpRequest request = http.Requests()[0];
    // The upload is a POST over HTTP/1.0 to the upload address's path.
    EXPECT_EQ(request.method + " " + request.target + " " + request.version,
              "POST /upload/ HTTP/1.0");
    std::string user, password;
    // The decoded Basic credentials equal the raw user and password, so their special characters
    // arrive unchanged.
    ASSERT_TRUE(BasicCredentials(request, user, password));
    EXPECT_EQ(user, kUser);
    EXPECT_EQ(password, kPassword);
    std::vector<FormPart> parts;
    ASSERT_TRUE(ParseMultipart(request, parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "File");
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    // rfind(prefix, 0) == 0 tests "starts with". The form's file name is the temporary file's path
    // under TMPDIR, beginning "gz".
    EXPECT_EQ(parts[0].fileName.rfind(temporary.Path() + "/gz", 0), 0u)
        << "the temporary file's path: " << parts[0].fileName;
    std::string xml;
    // The body must decompress as zlib.
    ASSERT_TRUE(ZlibDecompress(parts[0].content, xml)) << "zlib, not gzip or raw deflate";
    // The compressed text is exactly the tree formatted as a bookset named "Default".
    EXPECT_EQ(xml, FormatBookset(tree, "Default"));
    EXPECT_EQ(parts[1].name, "BookID");
    // The second form part carries bookSetId, here 1234.
    EXPECT_EQ(parts[1].content, "1234");
}

TEST_F(ServerTransferTest, UnreachableServerNamesTheConnection) {
    // Both directions give the same error, but they log different lines: the download logs its
    // fixed line, the upload logs "Unknown".
    PointAt("127.0.0.1:" + std::to_string(ClosedPort()));
    std::string error;
    EXPECT_FALSE(Transfer().Download(tree, error));
    EXPECT_EQ(error, "Error: Connecting to server");
    EXPECT_FALSE(Transfer().Upload(tree, error));
    EXPECT_EQ(error, "Error: Connecting to server");
    EXPECT_EQ(host.Lines(),
              (Strings{"Error downloading from server.", "Error uploading to server: Unknown"}));
    EXPECT_EQ(LeftInTemporaryFolder(), Strings{});
}

TEST_F(ServerTransferTest, WrongPasswordIsRefusedWithoutShowingIt) {
    BooksetServer bookset;
    // The server knows the user but with another password, so both directions get 401.
    bookset.AddUser(kUser, "another password");
    PointAt(bookset.HostAndPort());
    std::string error;
    EXPECT_FALSE(Transfer().Download(tree, error));
    EXPECT_EQ(error, std::string("Error: 401 Unauthorized") + kLoginHint);
    ExpectNoPassword(error);
    EXPECT_FALSE(Transfer().Upload(tree, error));
    EXPECT_EQ(error, std::string("Error: 401 Unauthorized") + kLoginHint);
    ExpectNoPassword(error);
    EXPECT_EQ(bookset.Problems(), Strings{});
}

}  // namespace
