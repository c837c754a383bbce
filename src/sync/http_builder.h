// wxHTTPBuilder and wxHTTPBuilderThread: the program's HTTP requests, a thin layer over libcurl.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One HTTP request: form fields, proxy, time-out, then Send() or SendToFile(). The request is a
// POST with HTTP/1.0: multipart/form-data (one part per field, in the order added) when a file
// field is present, url-encoded fields otherwise; a request without fields is a GET. The user
// name and password of the URL are sent as basic authorization, never in the request line, and
// never appear in a description or status text. Redirects are not followed. https URLs use TLS
// with the server's certificate and host name verified.
//
// A request is used by one thread at a time; Abort() may be called from any thread.
class wxHTTPBuilder {
public:
    enum class FieldType { Text, File };

    // Seconds without any progress (connecting, sending or receiving) after which a request
    // fails, unless SetTimeout() says otherwise.
    static constexpr long kDefaultTimeoutSeconds = 60;

    // The longest response body a request takes, unless SetMaxBodySize() says otherwise.
    static constexpr size_t kDefaultMaxBodyBytes = size_t{256} << 20;

    // Takes one piece of a response body as it arrives; false refuses the rest.
    using BodyConsumer = std::function<bool(std::string_view piece)>;

    wxHTTPBuilder();
    wxHTTPBuilder(const wxHTTPBuilder&) = delete;
    wxHTTPBuilder& operator=(const wxHTTPBuilder&) = delete;
    ~wxHTTPBuilder();

    // Sends every later request through the HTTP proxy `host` ("host" or "host:port") on `port`
    // (the port in `host` or curl's default when 0). An empty host switches the proxy off.
    void SetProxy(const std::string& host, int port);
    // Basic credentials for the proxy; none are sent while both are empty.
    void SetProxyCredentials(const std::string& user, const std::string& password);
    // Hosts reached directly although the proxy is on: `exceptions` split at ",", each entry
    // trimmed of spaces. A host matches an entry that names it or a domain above it.
    void SetProxyExceptions(const std::string& exceptions);

    // Adds a form field. The value of a File field is the path of a local file whose content is
    // sent as application/octet-stream, with that path as the part's file name.
    void AddField(const std::string& name, const std::string& value,
                  FieldType type = FieldType::Text);

    // Seconds without progress before a request fails; 0 or less restores the default.
    void SetTimeout(long seconds);

    // A response body longer than `bytes` fails the request as soon as it shows: when its length
    // is announced, or once that much arrived. 0 restores the default.
    void SetMaxBodySize(size_t bytes);

    // PEM file of the certificate authorities that https servers are checked against, instead
    // of the system's; empty for the system's.
    void SetCertificateAuthorities(const std::string& path);

    // Sends the request to `url` and puts the response body into `body`. False when the
    // request failed: before any status (the description names the stage), with a status of
    // 400 or more (no body, empty description), or when the response was cut off or aborted.
    bool Send(const std::string& url, std::string& body);

    // As Send(), writing the body into the existing or new file `path` (truncated first; a
    // symbolic link is not followed). After a status of 400 or more the file is left empty.
    bool SendToFile(const std::string& url, const std::string& path);

    // As Send(), handing the body to `consume` piece by piece as it arrives, nothing of it kept.
    // Pieces of an error page (a status of 400 or more) are not handed on. When `consume`
    // refuses a piece the request fails at once ("Receiving Response").
    bool SendToConsumer(const std::string& url, const BodyConsumer& consume);

    // The status code of the last response, 0 when none arrived.
    int GetStatusCode() const { return statusCode; }

    // The code, a space and the reason phrase as the server sent it, or "Unknown" in place of a
    // missing phrase; "Unknown" alone when no status arrived.
    std::string GetStatusText() const;

    // Why the last request failed before or while its response arrived: "Parsing URL",
    // "Resolving host name", "Connecting to server", "Sending Request", "Receiving Response",
    // "Response too large" or "Aborted". Empty after a success and after a failure by status.
    const std::string& GetErrorDescription() const { return errorDescription; }

    // Makes the running request, and every later one, fail as soon as possible. Any thread.
    void Abort();

private:
    struct Field {
        std::string name;
        std::string value;
        FieldType type;
    };
    struct Transfer;
    struct Request;

    // Sends one request, step by step below; each step that can fail sets errorDescription
    // when it does and ends the request there.
    bool Perform(const std::string& url, Transfer& transfer);
    // Takes `url` apart: only http and https, the credentials kept apart from the address.
    bool SetAddress(const std::string& url, Request& request);
    // Protocol, credentials, proxy, limits, certificate checks and the transfer's callbacks.
    void SetConnection(Request& request, Transfer& transfer);
    // The fields as a multipart form when one is a file, URL-encoded otherwise; none: a GET.
    bool SetFields(Request& request);
    // The status and, for a failure before any status, the stage it failed in.
    bool TakeOutcome(Request& request, const Transfer& transfer);

    std::vector<Field> fields;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    std::string proxyExceptions;
    long timeoutSeconds = kDefaultTimeoutSeconds;
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    std::string certificateAuthorities;
    std::atomic<bool> aborted{false};

    int statusCode = 0;
    std::string reasonPhrase;
    std::string errorDescription;
};

// What a request run by wxHTTPBuilderThread ended with.
struct wxHTTPBuilderResult {
    bool succeeded = false;
    int statusCode = 0;
    std::string statusText;
    std::string errorDescription;
    std::string body;
};

// Runs one request on a thread of its own and reports its end through a callback, called once
// on that thread (a window hands it over to its GUI thread). The object owns the request and
// the thread; it must not be destroyed from inside the callback.
class wxHTTPBuilderThread {
public:
    using FinishedCallback = std::function<void(const wxHTTPBuilderResult&)>;

    wxHTTPBuilderThread(std::unique_ptr<wxHTTPBuilder> request, const std::string& url,
                        FinishedCallback onFinished);
    wxHTTPBuilderThread(const wxHTTPBuilderThread&) = delete;
    wxHTTPBuilderThread& operator=(const wxHTTPBuilderThread&) = delete;
    // Aborts a running request and waits for its thread; never from the callback.
    ~wxHTTPBuilderThread();

    // Starts the request; false when it was started before or no thread could be made.
    bool Start();

    // Makes the running request end soon; the callback still comes, with a failure.
    void Abort();

    // Blocks until the thread has ended (the callback has returned). Not from the callback.
    void Wait();

private:
    std::unique_ptr<wxHTTPBuilder> request;
    std::string url;
    FinishedCallback onFinished;
    bool started = false;
    std::thread thread;
};
