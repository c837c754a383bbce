// BooksetServer: a synchronisation server for the tests, checking every request it gets.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/test_http_server.h"

// `text` compressed in the zlib (RFC 1950) or the gzip format.
std::string ZlibCompress(const std::string& text);
std::string GzipCompress(const std::string& text);

// The text of zlib data only (gzip is refused); false when it is not whole, valid zlib data.
bool ZlibDecompress(const std::string& data, std::string& text);

// Fails for every text in which `password` shows: as typed, as put into an address
// (percent-encoded), or by its `fragment` alone (a piece cut out of it).
void ExpectPasswordNowhere(const std::vector<std::string>& texts, const std::string& password,
                           const std::string& fragment);

// Keeps one Bookset per user and Bookset number. POST /upload/ stores the "File" part and
// answers "SUCCESS"; POST /download/ answers with the stored Bookset compressed (an empty body
// when none is stored). Known users only, by basic authorization (401 otherwise). Whatever in a
// request is not what the program must send is noted as a problem and answered with 400.
class BooksetServer {
public:
    enum class Encoding { Zlib, Gzip };

    explicit BooksetServer(TestHttpServer::Security security = TestHttpServer::Security::Plain);

    void AddUser(const std::string& user, const std::string& password);
    // The Bookset XML of `user` under `bookId`; empty when none.
    void Store(const std::string& user, int bookId, const std::string& xml);
    std::string Stored(const std::string& user, int bookId) const;
    // Drops the Bookset of `user` under `bookId`, as if it had never been uploaded.
    void Forget(const std::string& user, int bookId);
    void SetDownloadEncoding(Encoding encoding);

    // Every deviation from the wire format seen so far; empty when all requests were right.
    std::vector<std::string> Problems() const;
    int Uploads() const;
    int Downloads() const;

    TestHttpServer& Http() { return http; }
    std::string HostAndPort() const { return http.HostAndPort(); }

private:
    HttpReply Answer(const HttpRequest& request);
    HttpReply Upload(const std::string& user, const HttpRequest& request);
    HttpReply Download(const std::string& user, const HttpRequest& request);
    HttpReply Problem(const std::string& text);

    mutable std::mutex mutex;
    std::map<std::string, std::string> passwords;
    std::map<std::pair<std::string, int>, std::string> booksets;
    Encoding encoding = Encoding::Zlib;
    std::vector<std::string> problems;
    int uploads = 0;
    int downloads = 0;
    TestHttpServer http;  // last: its thread uses everything above
};
