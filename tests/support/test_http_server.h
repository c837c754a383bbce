// TestHttpServer: a small HTTP server on 127.0.0.1 for the network tests, plain or over TLS.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

// One request as it arrived.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The value of the first header called `name` (letter case ignored); empty when none.
    std::string Header(std::string_view name) const;
};

// What the server does with one request.
struct HttpReply {
    std::string bytes;  // sent as they are, then the connection is closed
    bool hang = false;  // sends nothing and holds the connection until the client leaves
    // Sent after `bytes`, `repetitions` times or until the client leaves: a large answer that
    // the server never holds whole.
    std::string repeated;
    size_t repetitions = 0;
};

// "HTTP/1.0 <code> <reason>" with a Content-Length, `headers` (each ending in "\r\n") and
// `body`.
HttpReply MakeReply(int code, const std::string& reason, const std::string& body = "",
                    const std::string& headers = "");

// A reply of exactly `bytes`, malformed or not.
HttpReply RawReply(const std::string& bytes);

// A reply that never comes.
HttpReply NoReply();

// Serves one connection at a time on its own thread, reading one request per connection
// (headers and a Content-Length body) and answering with what the handler returns, which
// runs on the server's thread. The TLS server shows a self-signed certificate for 127.0.0.1.
class TestHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    enum class Security { Plain, Tls };

    explicit TestHttpServer(Handler handler, Security security = Security::Plain);
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;
    // Stops the server, also while a client waits for a reply that never comes.
    ~TestHttpServer();

    bool Started() const { return port != 0; }
    int Port() const { return port; }
    // "127.0.0.1:<port>".
    std::string HostAndPort() const;
    // The PEM file of the TLS server's certificate, to be trusted by a client.
    std::string CertificateFile() const { return folder / "certificate.pem"; }

    // Every request read so far, in order.
    std::vector<HttpRequest> Requests() const;
    // Connections that brought no readable request (a TLS hello to a plain server, say).
    int UnreadableConnections() const { return unreadable; }
    // The bytes of every reply that the client took, so far.
    size_t BytesSent() const { return sent; }

private:
    class Connection;

    void Serve();
    void Handle(Connection& connection);
    bool WaitForClientToLeave(int socket);

    Handler handler;
    TempFolder folder;
    struct TlsContext;
    std::unique_ptr<TlsContext, void (*)(TlsContext*)> tls;
    int listener = -1;
    int port = 0;
    int wakeUp[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::atomic<int> unreadable{0};
    std::atomic<size_t> sent{0};
    mutable std::mutex mutex;
    int activeSocket = -1;
    std::vector<HttpRequest> requests;
    std::thread thread;
};

// A port of 127.0.0.1 that was open a moment ago and is closed now: connections are refused.
int ClosedPort();

// The user name and password of a request's basic authorization; false when it has none.
bool BasicCredentials(const HttpRequest& request, std::string& user, std::string& password);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string fileName;  // empty for a text field
    std::string contentType;
    std::string content;
};

// The parts of a multipart/form-data request in their order; false when the body is not one.
bool ParseMultipart(const HttpRequest& request, std::vector<FormPart>& parts);

// The fields of an application/x-www-form-urlencoded body, decoded, in their order.
std::vector<std::pair<std::string, std::string>> ParseUrlEncoded(std::string_view body);
