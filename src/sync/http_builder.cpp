// wxHTTPBuilder and wxHTTPBuilderThread: the program's HTTP requests, a thin layer over libcurl.
#include "sync/http_builder.h"

#include <chrono>
#include <mutex>
#include <string_view>
#include <system_error>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

// The stage names a failed request reports through its error description; each says how far the
// request got.
constexpr char kParsingUrl[] = "Parsing URL";
constexpr char kResolvingHost[] = "Resolving host name";
constexpr char kConnecting[] = "Connecting to server";
constexpr char kSending[] = "Sending Request";
constexpr char kReceiving[] = "Receiving Response";
constexpr char kTooLarge[] = "Response too large";
constexpr char kAborted[] = "Aborted";

// curl_global_init must run once per process, before any handle exists; std::call_once makes that
// hold even when builders are created on several threads at the same moment.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The deleters let std::unique_ptr hand each curl object back to the matching curl free function,
// so every early return in Perform and SetFields releases what was allocated.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// A decoded part of `url`; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
    // curl allocates `value`, which must be released with curl_free; `owned` takes it over, and
    // the returned std::string is built from it before `owned` frees it at scope exit.
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK) {
        return {};
    }
    CurlText owned(value);
    return value;
}

// Only spaces and tabs are stripped; other whitespace such as "\r" stays, which is why OnHeader
// removes line ends first.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The stage a failure before any status belongs to. Only curl's own URL check and the steps up
// to a finished connection (TLS handshake included) say where it stopped; anything later
// happened while the request was sent or its answer awaited.
const char* FailedStage(CURL* handle, CURLcode result, bool secure) {
    // Codes that name their own stage settle it here; generic ones such as a time-out or a receive
    // error fall through to the timings below.
    switch (result) {
        case CURLE_URL_MALFORMAT:
            return kParsingUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kResolvingHost;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return kConnecting;
        default:
            break;
    }
    // curl reports each of these times in microseconds, and 0 means that step never finished, so a
    // non-zero value shows the step completed.
    curl_off_t connected = 0;
    curl_off_t handshaken = 0;
    curl_off_t resolved = 0;
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &handshaken);
    curl_easy_getinfo(handle, CURLINFO_NAMELOOKUP_TIME_T, &resolved);
    // For https the connection counts only after the TLS handshake; for example a failure with
    // connected 1200 and handshaken 0 on https still reads as "Connecting to server".
    if (connected > 0 && (!secure || handshaken > 0)) {
        return kSending;
    }
    // A time-out that came before the name lookup finished belongs to resolving, not connecting.
    if (result == CURLE_OPERATION_TIMEDOUT && resolved == 0) {
        return kResolvingHost;
    }
    return kConnecting;
}

}  // namespace

// Where one transfer puts what arrives.
struct wxHTTPBuilder::Transfer {
    CURL* handle = nullptr;
    // Where the body goes: one of these three.
    std::string* body = nullptr;
    // -1 means no file; Send, SendToFile and SendToConsumer each set exactly one of body, file and
    // consumer, and OnBody tries them in that order.
    int file = -1;
    const wxHTTPBuilder::BodyConsumer* consumer = nullptr;
    bool writeFailed = false;
    // Overwritten by SetConnection with the builder's limit before the transfer starts.
    size_t maxBodyBytes = wxHTTPBuilder::kDefaultMaxBodyBytes;
    size_t bodyBytes = 0;
    bool tooLarge = false;
    std::string reasonPhrase;
    const std::atomic<bool>* aborted = nullptr;
    // The idle time-out: curl's own low-speed check averages over several seconds.
    std::chrono::seconds timeout{wxHTTPBuilder::kDefaultTimeoutSeconds};
    // Reset by Perform just before curl_easy_perform, so time spent building the request does not
    // count toward the idle time-out.
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    curl_off_t lastReceived = 0;
    curl_off_t lastSent = 0;
    bool timedOut = false;

    static size_t OnHeader(char* data, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        std::string_view line(data, length);
        // Only status lines are used; other header lines are passed over unchanged.
        if (line.substr(0, 5) == "HTTP/") {
            // "HTTP/1.0 200 OK": every status line (a proxy's CONNECT answer comes first)
            // replaces the phrase of the one before.
            transfer->reasonPhrase.clear();
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.remove_suffix(1);
            }
            // "HTTP/1.1 404 Not Found\r\n" gives "Not Found"; a status line with no phrase, such
            // as "HTTP/1.1 200", leaves the phrase empty, and GetStatusText then says "Unknown".
            const size_t codeStart = line.find(' ');
            if (codeStart != std::string_view::npos) {
                const size_t phraseStart = line.find(' ', codeStart + 1);
                if (phraseStart != std::string_view::npos) {
                    transfer->reasonPhrase = std::string(Trimmed(line.substr(phraseStart + 1)));
                }
            }
        }
        // Returning the full length tells curl the header was accepted; any other value would
        // abort the transfer.
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        long code = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 400) {
            return length;  // an error page is no body for the caller
        }
        // Refused as it streams: nothing past the limit is ever kept.
        if (length > transfer->maxBodyBytes - transfer->bodyBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->bodyBytes += length;
        if (transfer->body != nullptr) {
            transfer->body->append(data, length);
            return length;
        }
        if (transfer->consumer != nullptr) {
            // A consumer returning false stops the transfer at once; TakeOutcome then reports it
            // as a receive failure.
            if (!(*transfer->consumer)(std::string_view(data, length))) {
                transfer->writeFailed = true;
                return 0;
            }
            return length;
        }
        if (!WriteAll(transfer->file, std::string_view(data, length))) {
            transfer->writeFailed = true;
            return 0;
        }
        return length;
    }

    static int OnProgress(void* context, curl_off_t, curl_off_t received, curl_off_t,
                          curl_off_t sent) {
        auto* transfer = static_cast<Transfer*>(context);
        // Returning non-zero from this callback makes curl stop with CURLE_ABORTED_BY_CALLBACK;
        // Abort() from another thread is seen at the next progress call.
        if (transfer->aborted->load()) {
            return 1;
        }
        const auto now = std::chrono::steady_clock::now();
        // The clock restarts whenever a byte moves in either direction; with a 30 s time-out, a
        // transfer stuck with unchanged counters for 30 s is stopped and marked timedOut.
        if (received != transfer->lastReceived || sent != transfer->lastSent) {
            transfer->lastReceived = received;
            transfer->lastSent = sent;
            transfer->lastProgress = now;
        } else if (now - transfer->lastProgress >= transfer->timeout) {
            transfer->timedOut = true;
            return 1;
        }
        return 0;
    }
};

wxHTTPBuilder::wxHTTPBuilder() {
    InitialiseCurlOnce();
}

wxHTTPBuilder::~wxHTTPBuilder() = default;

void wxHTTPBuilder::SetProxy(const std::string& host, int port) {
    proxyHost = host;
    proxyPort = port;
}

void wxHTTPBuilder::SetProxyCredentials(const std::string& user, const std::string& password) {
    proxyUser = user;
    proxyPassword = password;
}

void wxHTTPBuilder::SetProxyExceptions(const std::string& exceptions) {
    // " a.com , ,b.org" becomes "a.com,b.org": entries are trimmed and empty ones dropped before
    // curl sees the list.
    proxyExceptions.clear();
    std::string_view rest = exceptions;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view entry = Trimmed(rest.substr(0, comma));
        if (!entry.empty()) {
            if (!proxyExceptions.empty()) {
                proxyExceptions += ',';
            }
            proxyExceptions += entry;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
}

void wxHTTPBuilder::AddField(const std::string& name, const std::string& value, FieldType type) {
    fields.push_back(Field{name, value, type});
}

void wxHTTPBuilder::SetTimeout(long seconds) {
    // Zero or a negative value restores the default rather than disabling the time-out.
    timeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

void wxHTTPBuilder::SetMaxBodySize(size_t bytes) {
    // Zero restores the default limit; there is no unlimited setting.
    maxBodyBytes = bytes > 0 ? bytes : kDefaultMaxBodyBytes;
}

void wxHTTPBuilder::SetCertificateAuthorities(const std::string& path) {
    certificateAuthorities = path;
}

void wxHTTPBuilder::Abort() {
    aborted = true;
}

std::string wxHTTPBuilder::GetStatusText() const {
    if (statusCode == 0) {
        return "Unknown";
    }
    // For example 404 with the phrase "Not Found" gives "404 Not Found", and 200 with no phrase
    // gives "200 Unknown".
    return std::to_string(statusCode) + " " + (reasonPhrase.empty() ? "Unknown" : reasonPhrase);
}

bool wxHTTPBuilder::Send(const std::string& url, std::string& body) {
    body.clear();
    Transfer transfer;
    transfer.body = &body;
    const bool sent = Perform(url, transfer);
    // A failed request never leaves part of a body behind for the caller.
    if (!sent) {
        body.clear();
    }
    return sent;
}

bool wxHTTPBuilder::SendToFile(const std::string& url, const std::string& path) {
    Transfer transfer;
    // O_NOFOLLOW refuses a symbolic link in the final path component, O_TRUNC drops older
    // contents, and a new file is readable only by the owner (0600).
    transfer.file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (transfer.file < 0) {
        statusCode = 0;
        reasonPhrase.clear();
        // A file that cannot be opened is reported as a receive failure with no status, just as
        // one that cannot be written would be.
        errorDescription = kReceiving;
        return false;
    }
    bool sent = Perform(url, transfer);
    if (!sent) {
        // Whatever part of a body arrived is no answer; the caller finds the file empty.
        (void)!ftruncate(transfer.file, 0);
    }
    // A failed close only turns success into failure; an earlier error description is kept.
    if (close(transfer.file) != 0 && sent) {
        sent = false;
        errorDescription = kReceiving;
    }
    return sent;
}

bool wxHTTPBuilder::SendToConsumer(const std::string& url, const BodyConsumer& consume) {
    Transfer transfer;
    transfer.consumer = &consume;
    return Perform(url, transfer);
}

// One request's curl objects, kept together until it ended.
struct wxHTTPBuilder::Request {
    std::unique_ptr<CURL, EasyDeleter> handle{curl_easy_init()};
    std::unique_ptr<CURLU, UrlDeleter> address{curl_url()};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::unique_ptr<curl_mime, MimeDeleter> form;
    std::string scheme;
    std::string user;
    std::string password;
    CURLcode result = CURLE_OK;
};

bool wxHTTPBuilder::Perform(const std::string& url, Transfer& transfer) {
    // Status, phrase and error text are reset first, so each getter describes only the latest
    // request.
    statusCode = 0;
    reasonPhrase.clear();
    errorDescription.clear();
    // After Abort() every later request fails at once with "Aborted" and never reaches the
    // network.
    if (aborted) {
        errorDescription = kAborted;
        return false;
    }
    Request request;
    // curl_easy_init and curl_url return null when they cannot allocate.
    if (!request.handle || !request.address) {
        errorDescription = kSending;
        return false;
    }
    if (!SetAddress(url, request)) {
        return false;
    }
    SetConnection(request, transfer);
    if (!SetFields(request)) {
        return false;
    }
    transfer.lastProgress = std::chrono::steady_clock::now();
    request.result = curl_easy_perform(request.handle.get());
    return TakeOutcome(request, transfer);
}

bool wxHTTPBuilder::SetAddress(const std::string& url, Request& request) {
    CURLU* address = request.address.get();
    // The credentials leave the address before curl sees it, so no text of curl's can echo
    // them; they go out as basic authorization only.
    if (curl_url_set(address, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        errorDescription = kParsingUrl;
        return false;
    }
    request.scheme = UrlPart(address, CURLUPART_SCHEME, 0);
    if (request.scheme != "http" && request.scheme != "https") {
        errorDescription = kParsingUrl;
        return false;
    }
    request.user = UrlPart(address, CURLUPART_USER, CURLU_URLDECODE);
    request.password = UrlPart(address, CURLUPART_PASSWORD, CURLU_URLDECODE);
    curl_url_set(address, CURLUPART_USER, nullptr, 0);
    curl_url_set(address, CURLUPART_PASSWORD, nullptr, 0);
    return true;
}

void wxHTTPBuilder::SetConnection(Request& request, Transfer& transfer) {
    CURL* curl = request.handle.get();
    transfer.handle = curl;
    // Every callback reaches the builder's abort flag through this pointer, which stays valid as
    // long as the builder lives.
    transfer.aborted = &aborted;
    curl_easy_setopt(curl, CURLOPT_CURLU, request.address.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // HTTP/1.0 is forced and redirects are not followed, so a 3xx answer comes back as the
    // request's status and counts as success.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // Without NOSIGNAL curl may use signals for its time-outs, which a process running requests on
    // worker threads cannot allow.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Corvonest");
    if (!request.user.empty() || !request.password.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    }

    // An empty proxy and exception list also keep curl from taking them from the environment:
    // with the proxy off, requests go direct.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.c_str());
    // When proxyHost is empty these empty strings disable the proxy explicitly rather than leaving
    // curl's defaults.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, proxyExceptions.c_str());
    if (!proxyHost.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (proxyPort > 0) {
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxyPort));
        }
        if (!proxyUser.empty() || !proxyPassword.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
        }
    }

    transfer.maxBodyBytes = maxBodyBytes;
    // curl refuses a declared Content-Length above the limit before any body arrives
    // (CURLE_FILESIZE_EXCEEDED); OnBody catches bodies that declare no length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
    // The same seconds bound the connection phase and, through OnProgress, each idle stretch
    // afterwards.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    transfer.timeout = std::chrono::seconds(timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!certificateAuthorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificateAuthorities.c_str());
    }

    // An empty "Expect:" header keeps curl from sending "Expect: 100-continue" and waiting for a
    // reply an HTTP/1.0 server may never send.
    request.headers.reset(curl_slist_append(nullptr, "Expect:"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, request.headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is called only with NOPROGRESS off; without it neither Abort() nor the
    // idle time-out would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

bool wxHTTPBuilder::SetFields(Request& request) {
    CURL* curl = request.handle.get();
    bool hasFile = false;
    for (const Field& field : fields) {
        hasFile = hasFile || field.type == FieldType::File;
    }
    // A single File field turns the whole request into multipart/form-data, carrying the plain
    // fields as parts as well.
    if (hasFile) {
        request.form.reset(curl_mime_init(curl));
        for (const Field& field : fields) {
            curl_mimepart* part = curl_mime_addpart(request.form.get());
            curl_mime_name(part, field.name.c_str());
            if (field.type == FieldType::File) {
                if (curl_mime_filedata(part, field.value.c_str()) != CURLE_OK) {
                    errorDescription = kSending;
                    return false;
                }
                // The part's file name is the whole path given as the field value.
                curl_mime_filename(part, field.value.c_str());
                curl_mime_type(part, "application/octet-stream");
            } else {
                curl_mime_data(part, field.value.data(), field.value.size());
            }
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, request.form.get());
    } else if (!fields.empty()) {
        // For example name "a b" and value "x&y" encode as "a%20b=x%26y", pairs joined with "&".
        std::string encoded;
        for (const Field& field : fields) {
            CurlText name(
                curl_easy_escape(curl, field.name.data(), static_cast<int>(field.name.size())));
            CurlText value(
                curl_easy_escape(curl, field.value.data(), static_cast<int>(field.value.size())));
            if (!name || !value) {
                errorDescription = kSending;
                return false;
            }
            encoded += encoded.empty() ? "" : "&";
            encoded += name.get();
            encoded += '=';
            encoded += value.get();
        }
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(encoded.size()));
        // COPYPOSTFIELDS makes curl keep its own copy, so `encoded` may go out of scope before the
        // transfer runs.
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, encoded.c_str());
    } else {
        // No fields means a plain GET.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    return true;
}

bool wxHTTPBuilder::TakeOutcome(Request& request, const Transfer& transfer) {
    CURL* curl = request.handle.get();
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code == 0) {
        // A proxy that refused the tunnel answered in place of the server.
        long connectCode = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        // Only a refusing CONNECT answer (400 or more) is used; a successful tunnel code is not
        // the server's status.
        code = connectCode >= 400 ? connectCode : 0;
    }
    statusCode = static_cast<int>(code);
    reasonPhrase = code != 0 ? transfer.reasonPhrase : std::string();

    if (code >= 400) {
        // An HTTP error is reported through the status alone; the error description stays empty,
        // as Perform cleared it.
        return false;
    }
    const CURLcode result = request.result;
    if (result == CURLE_OK) {
        return true;
    }
    const bool secure = request.scheme == "https";
    // The time-out is checked first because it also stops curl through the progress callback and
    // would otherwise read as "Aborted"; once a status arrived, a stall counts as receiving.
    if (transfer.timedOut) {
        errorDescription =
            code != 0 ? kReceiving : FailedStage(curl, CURLE_OPERATION_TIMEDOUT, secure);
    } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        errorDescription = kTooLarge;
    } else if (result == CURLE_ABORTED_BY_CALLBACK || aborted) {
        errorDescription = kAborted;
    } else if (code != 0 || transfer.writeFailed) {
        errorDescription = kReceiving;
    } else {
        errorDescription = FailedStage(curl, result, secure);
    }
    return false;
}

wxHTTPBuilderThread::wxHTTPBuilderThread(std::unique_ptr<wxHTTPBuilder> request,
                                         const std::string& url, FinishedCallback onFinished)
    : request(std::move(request)), url(url), onFinished(std::move(onFinished)) {}

// Abort before joining, so destruction does not wait for a slow transfer to finish on its own.
wxHTTPBuilderThread::~wxHTTPBuilderThread() {
    Abort();
    Wait();
}

bool wxHTTPBuilderThread::Start() {
    // A thread object runs its request at most once; a second Start, or one without a request,
    // returns false.
    if (started || !request) {
        return false;
    }
    started = true;
    try {
        // The request runs on the new thread and onFinished is called on that thread, not the
        // caller's.
        thread = std::thread([this] {
            wxHTTPBuilderResult result;
            result.succeeded = request->Send(url, result.body);
            result.statusCode = request->GetStatusCode();
            result.statusText = request->GetStatusText();
            result.errorDescription = request->GetErrorDescription();
            if (onFinished) {
                onFinished(result);
            }
        });
    } catch (const std::system_error&) {
        started = false;
        return false;
    }
    return true;
}

void wxHTTPBuilderThread::Abort() {
    if (request) {
        request->Abort();
    }
}

void wxHTTPBuilderThread::Wait() {
    // Joining from the worker thread itself, as when onFinished destroys this object, would throw,
    // so that case is skipped.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    }
}
