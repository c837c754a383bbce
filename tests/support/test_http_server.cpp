// TestHttpServer: a small HTTP server on 127.0.0.1 for the network tests, plain or over TLS.
#include "support/test_http_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Headers longer than this make the request unreadable; the check runs before each append, so up
// to one more 16 KiB read may be held.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

// Ignores the case of ASCII letters only, as header names and parameter keys need; every other
// byte must match exactly.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Strips spaces and tabs at both ends, and also carriage returns at the end.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Each character adds 6 bits, and a byte comes out whenever 8 have gathered: four characters give
// 24 bits and three bytes, while two give one byte with 4 bits left unused. The first character
// outside the alphabet ends the decoding.
std::string Base64Decode(std::string_view text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = kAlphabet.find(c);
        if (value == std::string::npos) {
            break;  // "=" padding or the end
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// '+' becomes a space, as in form bodies, and "%" followed by two hex digits of either case
// becomes that byte, so "a%2Bb+c" gives "a+b c"; a "%" without two hex digits after it is kept as
// it is.
std::string PercentDecode(std::string_view text) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The value of `key`="..." (or key=value) in a header value such as Content-Disposition.
std::string HeaderParameter(std::string_view value, std::string_view key) {
    // Only text after a ";" is searched, so a first token such as "form-data" is never a key, and
    // the key must begin the parameter. In `form-data; name="f"; filename="a.html"`, "name" gives
    // "f", while "filename" passes over `name=` and gives "a.html". A quoted value ends at the
    // next quote, with no escapes; an unquoted one ends at the next ";".
    size_t position = 0;
    while ((position = value.find(';', position)) != std::string_view::npos) {
        std::string_view rest = Trim(value.substr(position + 1));
        ++position;
        if (rest.size() <= key.size() || !SameLetters(rest.substr(0, key.size()), key) ||
            rest[key.size()] != '=') {
            continue;
        }
        rest.remove_prefix(key.size() + 1);
        if (!rest.empty() && rest.front() == '"') {
            return std::string(rest.substr(1, rest.find('"', 1) - 1));
        }
        return std::string(rest.substr(0, rest.find(';')));
    }
    return {};
}

// The SSL context of the TLS server with a fresh key and self-signed certificate, which is also
// written to `certificateFile`; null when anything failed.
SSL_CTX* MakeTlsContext(const std::string& certificateFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = nullptr;
    if (key != nullptr && certificate != nullptr) {
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensions;
        X509V3_set_ctx_nodb(&extensions);
        // The certificate is named as both issuer and subject here, so "hash" can take the subject
        // key identifier from its own public key.
        X509V3_set_ctx(&extensions, certificate, certificate, nullptr, nullptr, 0);
        const std::pair<int, const char*> kExtensions[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_subject_key_identifier, "hash"},
            {NID_key_usage, "critical,digitalSignature,keyCertSign"},
            {NID_ext_key_usage, "serverAuth"},
            {NID_subject_alt_name, "IP:127.0.0.1"},
        };
        for (const auto& [nid, value] : kExtensions) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &extensions, nid, value);
            if (extension != nullptr) {
                X509_add_ext(certificate, extension, -1);
                X509_EXTENSION_free(extension);
            }
        }
        std::FILE* file = std::fopen(certificateFile.c_str(), "w");
        // Signing comes after every extension is added, since the signature covers them; no
        // context is made when signing, opening or writing the file failed.
        const bool written = X509_sign(certificate, key, EVP_sha256()) > 0 && file != nullptr &&
                             PEM_write_X509(file, certificate) == 1;
        if (file != nullptr) {
            std::fclose(file);
        }
        context = written ? SSL_CTX_new(TLS_server_method()) : nullptr;
        if (context != nullptr && (SSL_CTX_use_certificate(context, certificate) != 1 ||
                                   SSL_CTX_use_PrivateKey(context, key) != 1)) {
            SSL_CTX_free(context);
            context = nullptr;
        }
    }
    // Both frees do nothing on null; the context keeps its own references to the certificate and
    // key.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}

}  // namespace

// Freed by the deleter set in the constructor, which also frees the SSL_CTX; SSL_CTX_free does
// nothing on null.
struct TestHttpServer::TlsContext {
    SSL_CTX* context = nullptr;
};

// One accepted connection, plain or TLS.
class TestHttpServer::Connection {
public:
    // A null context leaves ssl null, and every call then uses the socket directly. Serve closes
    // the socket; this class does not.
    Connection(int socket, SSL_CTX* context) : socket(socket) {
        if (context != nullptr) {
            ssl = SSL_new(context);
            SSL_set_fd(ssl, socket);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { SSL_free(ssl); }

    // The TLS handshake; true at once for a plain connection.
    bool Accept() { return ssl == nullptr || SSL_accept(ssl) == 1; }

    // Up to `size` bytes; 0 at the end or on an error.
    size_t Read(char* data, size_t size) {
        if (ssl != nullptr) {
            const int result = SSL_read(ssl, data, static_cast<int>(size));
            return result > 0 ? static_cast<size_t>(result) : 0;
        }
        for (;;) {
            const ssize_t result = recv(socket, data, size, 0);
            // An interrupted recv is retried; end of stream and every other error both give 0.
            if (result < 0 && errno == EINTR) {
                continue;
            }
            return result > 0 ? static_cast<size_t>(result) : 0;
        }
    }

    // False when the client left before it took everything.
    bool Write(std::string_view data) {
        while (!data.empty()) {
            ssize_t result;
            if (ssl != nullptr) {
                result = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
            } else {
                // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
                result = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
                if (result < 0 && errno == EINTR) {
                    continue;
                }
            }
            // Partial writes loop for the rest; 0 or an error means the client is gone.
            if (result <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<size_t>(result));
        }
        return true;
    }

    void Finish() {
        if (ssl != nullptr) {
            SSL_shutdown(ssl);
        }
    }

    int Socket() const { return socket; }

private:
    int socket;
    SSL* ssl = nullptr;
};

// The first header whose name matches ignoring case; a missing header and an empty one give the
// same empty string.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameLetters(key, name)) {
            return value;
        }
    }
    return {};
}

// MakeReply(404, "Not Found", "no") gives "HTTP/1.0 404 Not Found\r\nContent-Length: 2\r\n\r\nno";
// each extra header in `headers` must end with its own "\r\n", because they go right before the
// blank line.
HttpReply MakeReply(int code, const std::string& reason, const std::string& body,
                    const std::string& headers) {
    HttpReply reply;
    reply.bytes = "HTTP/1.0 " + std::to_string(code) + (reason.empty() ? "" : " " + reason) +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" +
                  body;
    return reply;
}

HttpReply RawReply(const std::string& bytes) {
    HttpReply reply;
    reply.bytes = bytes;
    return reply;
}

// Nothing is sent: Handle then holds the connection until the client closes it or the server
// stops.
HttpReply NoReply() {
    HttpReply reply;
    reply.hang = true;
    return reply;
}

// On any failure the constructor returns early, with no serving thread started and port never set.
TestHttpServer::TestHttpServer(Handler handler, Security security)
    : handler(std::move(handler)), tls(nullptr, [](TlsContext* context) {
          SSL_CTX_free(context->context);
          delete context;
      }) {
    // A client that leaves early must not take the test program with it.
    std::signal(SIGPIPE, SIG_IGN);
    if (security == Security::Tls) {
        tls.reset(new TlsContext);
        tls->context = MakeTlsContext(CertificateFile());
        if (tls->context == nullptr) {
            return;
        }
    }
    // A byte that the destructor writes here wakes the polls in Serve and WaitForClientToLeave.
    if (pipe2(wakeUp, O_CLOEXEC) != 0) {
        return;
    }
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(listener, 16) ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length)) {
        return;
    }
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Serve(); });
}

// Stopping goes in order: the flag, then a byte on the wake-up pipe for blocked polls, then
// shutdown on the socket being served so that a blocked read or write returns. Only after that is
// the thread joined and the descriptors closed.
TestHttpServer::~TestHttpServer() {
    stopping = true;
    if (wakeUp[1] >= 0) {
        (void)!write(wakeUp[1], "x", 1);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // While the lock is held Serve cannot close the socket, so shutdown never reaches a closed
        // or reused descriptor.
        if (activeSocket >= 0) {
            shutdown(activeSocket, SHUT_RDWR);
        }
    }
    if (thread.joinable()) {
        thread.join();
    }
    for (int descriptor : {listener, wakeUp[0], wakeUp[1]}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

std::string TestHttpServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(port);
}

std::vector<HttpRequest> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

// Connections are served one at a time: accept, handle to the end, close. The loop ends on a
// wake-up byte or on any poll error other than EINTR.
void TestHttpServer::Serve() {
    while (!stopping) {
        pollfd waiting[2] = {{listener, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before accept, so a connection still waiting when the server stops is never
        // served.
        if (waiting[1].revents != 0) {
            return;
        }
        const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            activeSocket = socket;
        }
        // Checked again after activeSocket is published: a destructor that ran before then could
        // not shut this socket down, so the connection is skipped.
        if (!stopping) {
            Connection connection(socket, tls ? tls->context : nullptr);
            Handle(connection);
        }
        std::lock_guard<std::mutex> lock(mutex);
        close(socket);
        activeSocket = -1;
    }
}

void TestHttpServer::Handle(Connection& connection) {
    // A failed handshake, a stream ending before the blank line, headers over the limit or a bad
    // request line count in unreadable; such a request is neither recorded nor answered.
    if (!connection.Accept()) {
        ++unreadable;
        return;
    }
    std::string data;
    char buffer[16 * 1024];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const size_t count = connection.Read(buffer, sizeof buffer);
        if (count == 0 || data.size() > kMaxHeaderBytes) {
            ++unreadable;
            return;
        }
        data.append(buffer, count);
    }

    HttpRequest request;
    const std::string_view head(data.data(), headerEnd);
    // The line is split at its first and last space, so "GET /a b HTTP/1.1" gives the target "/a
    // b"; the version must start with "HTTP/".
    const std::string_view requestLine = head.substr(0, head.find("\r\n"));
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace ||
        requestLine.substr(lastSpace + 1, 5) != "HTTP/") {
        ++unreadable;
        return;
    }
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = requestLine.substr(lastSpace + 1);
    // Adding 2 skips the request line's CRLF; header lines without a colon are dropped, and
    // repeated headers are all kept in order.
    size_t lineStart = requestLine.size() + 2;
    while (lineStart < head.size()) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = head.size();
        }
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(Trim(line.substr(colon + 1))));
        }
        lineStart = lineEnd + 2;
    }
    // These are the bytes read past the blank line. Reading then goes on until Content-Length is
    // reached or the stream ends, so a short body is kept as it is; without a Content-Length
    // nothing more is read.
    request.body = data.substr(headerEnd + 4);
    const std::string length = request.Header("Content-Length");
    const size_t expected = length.empty() ? 0 : std::stoul(length);
    while (request.body.size() < expected) {
        const size_t count = connection.Read(buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        request.body.append(buffer, count);
    }
    {
        // Recorded before the handler runs, so Requests() shows it even while the handler or a
        // hanging reply is still going.
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
    }

    const HttpReply reply = handler(request);
    if (reply.hang) {
        WaitForClientToLeave(connection.Socket());
        return;
    }
    bool taken = connection.Write(reply.bytes);
    sent += taken ? reply.bytes.size() : 0;
    // After bytes, repeated is written repetitions times, ending early when the client leaves or
    // the server stops; sent counts only pieces written in full.
    for (size_t i = 0; taken && i < reply.repetitions && !stopping; ++i) {
        taken = connection.Write(reply.repeated);
        sent += taken ? reply.repeated.size() : 0;
    }
    connection.Finish();
}

// True when the client closed or failed (recv of 0 or less), false when the server is stopping or
// poll failed; anything the client sends meanwhile is discarded.
bool TestHttpServer::WaitForClientToLeave(int socket) {
    char buffer[4096];
    while (!stopping) {
        pollfd waiting[2] = {{socket, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (waiting[1].revents != 0) {
            return false;
        }
        if (recv(socket, buffer, sizeof buffer, 0) <= 0) {
            return true;
        }
    }
    return false;
}

bool BasicCredentials(const HttpRequest& request, std::string& user, std::string& password) {
    const std::string value = request.Header("Authorization");
    // The scheme must match in case and be followed by a single space; the user ends at the first
    // colon, so the password may contain colons.
    if (value.compare(0, 6, "Basic ") != 0) {
        return false;
    }
    const std::string decoded = Base64Decode(Trim(std::string_view(value).substr(6)));
    const size_t colon = decoded.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    user = decoded.substr(0, colon);
    password = decoded.substr(colon + 1);
    return true;
}

// The body must start with "--boundary\r\n", with no preamble. Each part's head runs to a blank
// line and its content to the next "\r\n--boundary"; after a delimiter, "--" ends the body and
// "\r\n" starts another part. On failure, parts holds the parts read so far.
bool ParseMultipart(const HttpRequest& request, std::vector<FormPart>& parts) {
    parts.clear();
    const std::string type = request.Header("Content-Type");
    if (type.compare(0, 19, "multipart/form-data") != 0) {
        return false;
    }
    const std::string boundary = HeaderParameter(type, "boundary");
    if (boundary.empty()) {
        return false;
    }
    const std::string delimiter = "--" + boundary;
    const std::string_view body = request.body;
    if (body.substr(0, delimiter.size() + 2) != delimiter + "\r\n") {
        return false;
    }
    size_t position = delimiter.size() + 2;
    for (;;) {
        const size_t headEnd = body.find("\r\n\r\n", position);
        if (headEnd == std::string_view::npos) {
            return false;
        }
        // With boundary "b", the body "--b\r\nContent-Disposition: form-data;
        // name=\"x\"\r\n\r\nhi\r\n--b--" gives one part named x with content "hi": next is the
        // CRLF before the second "--b", and position then lands on the final "--".
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string_view::npos) {
            return false;
        }
        FormPart part;
        std::string_view head = body.substr(position, headEnd - position);
        while (!head.empty()) {
            const size_t lineEnd = std::min(head.find("\r\n"), head.size());
            const std::string_view line = head.substr(0, lineEnd);
            const size_t colon = line.find(':');
            const std::string_view value =
                colon == std::string_view::npos ? "" : Trim(line.substr(colon + 1));
            // A line without a colon is compared whole as a name, with an empty value.
            if (SameLetters(line.substr(0, colon), "Content-Disposition")) {
                part.name = HeaderParameter(value, "name");
                part.fileName = HeaderParameter(value, "filename");
            } else if (SameLetters(line.substr(0, colon), "Content-Type")) {
                part.contentType = value;
            }
            head.remove_prefix(std::min(lineEnd + 2, head.size()));
        }
        part.content = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(part);
        position = next + 2 + delimiter.size();
        if (body.substr(position, 2) == "--") {
            return true;
        }
        if (body.substr(position, 2) != "\r\n") {
            return false;
        }
        position += 2;
    }
}

// Fields are split on "&" and then on the first "=", and both sides are percent-decoded:
// "a=1&b&&c=x=y" gives (a,1), (b,""), ("",""), (c,"x=y"); a trailing "&" adds no field.
std::vector<std::pair<std::string, std::string>> ParseUrlEncoded(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!body.empty()) {
        const size_t end = std::min(body.find('&'), body.size());
        const std::string_view field = body.substr(0, end);
        const size_t equals = std::min(field.find('='), field.size());
        fields.emplace_back(PercentDecode(field.substr(0, equals)),
                            PercentDecode(field.substr(std::min(equals + 1, field.size()))));
        body.remove_prefix(std::min(end + 1, body.size()));
    }
    return fields;
}

// The server is destroyed on return, so nothing listens on the port, and a connection to it is
// refused unless some other socket has taken the port since.
int ClosedPort() {
    TestHttpServer gone([](const HttpRequest&) { return MakeReply(200, "OK"); });
    return gone.Port();
}
