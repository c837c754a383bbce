// Tests of the HTTP kit against test servers on 127.0.0.1: wire format, statuses, failures,
// time-out, abort, TLS and a real forward proxy.
#include "sync/http_builder.h"

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/forward_proxy.h"
#include "support/temp_folder.h"
#include "support/test_http_server.h"

namespace {

using Security = TestHttpServer::Security;

TestHttpServer::Handler Answer(const HttpReply& reply) {
    return [reply](const HttpRequest&) { return reply; };
}

std::string Url(const TestHttpServer& server, const std::string& path,
                const std::string& credentials = "") {
    return "http://" + credentials + server.HostAndPort() + path;
}

TEST(HttpBuilderTest, TextFieldsArePostedUrlEncodedWithHttp10AndBasicAuthorization) {
    TestHttpServer server(Answer(MakeReply(200, "OK", "answer")));
    ASSERT_TRUE(server.Started());
    wxHTTPBuilder request;
    request.AddField("BookID", "5");
    request.AddField("odd name", "a b&c=d/é");
    std::string body;
    // Credentials as an address carries them, percent-encoded: "@", ":", "/" and "#" inside.
    ASSERT_TRUE(request.Send(Url(server, "/download/", "jo%40home:p%40ss%3Aw%2Frd%231@"), body));
    EXPECT_EQ(body, "answer");
    EXPECT_EQ(request.GetStatusCode(), 200);
    EXPECT_EQ(request.GetStatusText(), "200 OK");
    EXPECT_EQ(request.GetErrorDescription(), "");

    const std::vector<HttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/download/") << "no credentials in the request line";
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Header("Host"), server.HostAndPort());
    EXPECT_EQ(ParseUrlEncoded(seen[0].body), (std::vector<std::pair<std::string, std::string>>{
                                                 {"BookID", "5"}, {"odd name", "a b&c=d/é"}}));
    std::string user, password;
    ASSERT_TRUE(BasicCredentials(seen[0], user, password));
    EXPECT_EQ(user, "jo@home");
    EXPECT_EQ(password, "p@ss:w/rd#1");
}

TEST(HttpBuilderTest, FileFieldMakesAMultipartPostWithThePartsInTheirOrder) {
    TempFolder folder;
    const std::string binary("\x78\x9c\0\xff\r\n--x", 9);
    const std::string file = folder.Write("payload.bin", binary);
    TestHttpServer server(Answer(MakeReply(200, "OK", "SUCCESS")));
    wxHTTPBuilder request;
    request.AddField("First", "one");
    request.AddField("File", file, wxHTTPBuilder::FieldType::File);
    request.AddField("BookID", "42");
    std::string body;
    ASSERT_TRUE(request.Send(Url(server, "/upload/"), body));
    EXPECT_EQ(body, "SUCCESS");

    const std::vector<HttpRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].Header("Authorization"), "") << "no credentials, no authorization";
    std::vector<FormPart> parts;
    ASSERT_TRUE(ParseMultipart(seen[0], parts)) << seen[0].Header("Content-Type");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "First");
    EXPECT_EQ(parts[0].content, "one");
    EXPECT_EQ(parts[1].name, "File");
    EXPECT_EQ(parts[1].fileName, file) << "the local path is the file name";
    EXPECT_EQ(parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(parts[1].content, binary);
    EXPECT_EQ(parts[2].name, "BookID");
    EXPECT_EQ(parts[2].content, "42");
}

TEST(HttpBuilderTest, RequestWithoutFieldsIsAGet) {
    TestHttpServer server(Answer(MakeReply(200, "OK", "<html>news</html>")));
    wxHTTPBuilder request;
    std::string body;
    ASSERT_TRUE(request.Send(Url(server, "/news.html"), body));
    EXPECT_EQ(body, "<html>news</html>");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
}

TEST(HttpBuilderTest, StatusDecidesSuccessAndTheStatusText) {
    struct Case {
        std::string reply;
        bool succeeded;
        std::string body;
        int code;
        std::string statusText;
        std::string description;
    } kCases[] = {
        {MakeReply(200, "OK", "fine").bytes, true, "fine", 200, "200 OK", ""},
        {MakeReply(302, "Found", "moved").bytes, true, "moved", 302, "302 Found", ""},
        {MakeReply(401, "Unauthorized", "who?").bytes, false, "", 401, "401 Unauthorized", ""},
        {MakeReply(404, "Not Found", "page").bytes, false, "", 404, "404 Not Found", ""},
        {MakeReply(500, "Internal Server Error").bytes, false, "", 500, "500 Internal Server Error",
         ""},
        {MakeReply(503, "Come Back Later, Please").bytes, false, "", 503,
         "503 Come Back Later, Please", ""},
        {MakeReply(401, "").bytes, false, "", 401, "401 Unknown", ""},
        // The body ends before its Content-Length: what arrived is no answer.
        {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort", false, "", 200, "200 OK",
         "Receiving Response"},
        {"garbage\r\n\r\n", false, "", 0, "Unknown", "Sending Request"},
        {"", false, "", 0, "Unknown", "Sending Request"},
    };
    for (const Case& c : kCases) {
        HttpReply reply;
        reply.bytes = c.reply;
        TestHttpServer server(Answer(reply));
        wxHTTPBuilder request;
        request.AddField("BookID", "1");
        std::string body = "left over";
        EXPECT_EQ(request.Send(Url(server, "/download/", "user:secret@"), body), c.succeeded)
            << c.reply;
        EXPECT_EQ(body, c.body) << c.reply;
        EXPECT_EQ(request.GetStatusCode(), c.code) << c.reply;
        EXPECT_EQ(request.GetStatusText(), c.statusText) << c.reply;
        EXPECT_EQ(request.GetErrorDescription(), c.description) << c.reply;
    }
}

TEST(HttpBuilderTest, FailureBeforeAnyStatusNamesItsStage) {
    TestHttpServer silent([](const HttpRequest&) { return NoReply(); });
    struct Case {
        std::string url;
        std::string description;
        long timeout = 0;
    } kCases[] = {
        {"no address at all", "Parsing URL"},
        {"http://user:secret@[::1", "Parsing URL"},
        {"ftp://user:secret@127.0.0.1/upload/", "Parsing URL"},
        {"http://user:secret@127.0.0.1:" + std::to_string(ClosedPort()) + "/upload/",
         "Connecting to server"},
        // The server takes the request and never answers: the kit's time-out ends it.
        {Url(silent, "/upload/", "user:secret@"), "Sending Request", 1},
    };
    for (const Case& c : kCases) {
        wxHTTPBuilder request;
        request.SetTimeout(c.timeout);
        request.AddField("BookID", "1");
        std::string body;
        EXPECT_FALSE(request.Send(c.url, body)) << c.url;
        EXPECT_EQ(request.GetErrorDescription(), c.description) << c.url;
        EXPECT_EQ(request.GetStatusCode(), 0) << c.url;
        EXPECT_EQ(request.GetStatusText(), "Unknown") << c.url;
        EXPECT_EQ(request.GetErrorDescription().find("secret"), std::string::npos);
    }
    EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST(HttpBuilderTest, SendToFileWritesTheBodyAndLeavesNothingOfAnErrorPage) {
    TempFolder folder;
    struct Case {
        HttpReply reply;
        bool succeeded;
        std::string content;
    } kCases[] = {
        {MakeReply(200, "OK", std::string("\x1f\x8b\0body", 7)), true,
         std::string("\x1f\x8b\0body", 7)},
        {MakeReply(404, "Not Found", "error page"), false, ""},
        {RawReply("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\ncut"), false, ""},
    };
    for (const Case& c : kCases) {
        TestHttpServer server(Answer(c.reply));
        const std::string file = folder.Write("answer", "old content");
        wxHTTPBuilder request;
        request.AddField("BookID", "1");
        EXPECT_EQ(request.SendToFile(Url(server, "/download/"), file), c.succeeded)
            << c.reply.bytes;
        EXPECT_EQ(folder.Read("answer"), c.content) << c.reply.bytes;
    }
}

// An answer of `total` bytes of "x" in pieces of 64 KiB, its length announced or not.
HttpReply LongAnswer(size_t total, bool announced) {
    HttpReply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\n";
    if (announced) {
        reply.bytes += "Content-Length: " + std::to_string(total) + "\r\n";
    }
    reply.bytes += "\r\n";
    reply.repeated = std::string(64 * 1024, 'x');
    reply.repetitions = total / reply.repeated.size();
    return reply;
}

TEST(HttpBuilderTest, BodyOverTheLimitIsRefusedWhileItArrives) {
    constexpr size_t kLimit = 1 << 20;
    constexpr size_t kOffered = size_t{1} << 30;
    TempFolder folder;
    struct Case {
        const char* what;
        HttpReply reply;
        bool succeeded;
    } const kCases[] = {
        {"announced", LongAnswer(kOffered, true), false},
        {"not announced", LongAnswer(kOffered, false), false},
        {"exactly the limit", LongAnswer(kLimit, false), true},
    };
    // Each way of taking the body, as a text, into a file, piece by piece.
    using Taker = std::function<bool(wxHTTPBuilder&, const std::string&, size_t&)>;
    const std::pair<const char*, Taker> kTakers[] = {
        {"Send",
         [](wxHTTPBuilder& request, const std::string& url, size_t& size) {
             std::string body;
             const bool sent = request.Send(url, body);
             size = body.size();
             return sent;
         }},
        {"SendToFile",
         [&folder](wxHTTPBuilder& request, const std::string& url, size_t& size) {
             const bool sent = request.SendToFile(url, folder / "answer");
             size = folder.Read("answer").size();
             return sent;
         }},
        {"SendToConsumer",
         [](wxHTTPBuilder& request, const std::string& url, size_t& size) {
             size = 0;
             return request.SendToConsumer(url, [&size](std::string_view piece) {
                 size += piece.size();
                 return true;
             });
         }},
    };
    for (const auto& [name, take] : kTakers) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            TestHttpServer server(Answer(c.reply));
            wxHTTPBuilder request;
            request.SetMaxBodySize(kLimit);
            size_t size = 0;
            EXPECT_EQ(take(request, Url(server, "/download/"), size), c.succeeded);
            EXPECT_EQ(request.GetErrorDescription(), c.succeeded ? "" : "Response too large");
            if (c.succeeded) {
                EXPECT_EQ(size, kLimit);
            } else {
                EXPECT_LE(size, kLimit) << "nothing past the limit is handed on";
            }
            EXPECT_LT(server.BytesSent(), 64 * kLimit) << "the rest was never taken";
        }
    }
}

TEST(HttpBuilderTest, ConsumerTakesTheBodyInPiecesAndMayRefuseTheRest) {
    TestHttpServer server(Answer(LongAnswer(size_t{1} << 30, false)));
    wxHTTPBuilder request;
    request.SetMaxBodySize(size_t{1} << 31);
    size_t taken = 0;
    EXPECT_FALSE(
        request.SendToConsumer(Url(server, "/download/"), [&taken](std::string_view piece) {
            EXPECT_EQ(piece.find_first_not_of('x'), std::string_view::npos);
            taken += piece.size();
            return taken < (1 << 20);
        }));
    EXPECT_EQ(request.GetErrorDescription(), "Receiving Response");
    EXPECT_EQ(request.GetStatusCode(), 200);
    EXPECT_GE(taken, 1u << 20);
    EXPECT_LT(server.BytesSent(), size_t{64} << 20);

    TestHttpServer refusing(Answer(MakeReply(404, "Not Found", "error page")));
    bool called = false;
    EXPECT_FALSE(request.SendToConsumer(Url(refusing, "/download/"), [&](std::string_view) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called) << "an error page is not handed on";
    EXPECT_EQ(request.GetStatusText(), "404 Not Found");
}

TEST(HttpBuilderTest, AbortFromAnotherThreadEndsAWaitingRequest) {
    std::promise<void> arrived;
    TestHttpServer server([&](const HttpRequest&) {
        arrived.set_value();
        return NoReply();
    });
    wxHTTPBuilder request;  // the default time-out is far away
    std::thread aborter([&] {
        arrived.get_future().wait();
        request.Abort();
    });
    std::string body;
    EXPECT_FALSE(request.Send(Url(server, "/download/"), body));
    aborter.join();
    EXPECT_EQ(request.GetErrorDescription(), "Aborted");
    EXPECT_FALSE(request.Send(Url(server, "/download/"), body)) << "an aborted request stays so";
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpBuilderTest, ThreadReportsTheResultThroughItsCallback) {
    TestHttpServer server(Answer(MakeReply(200, "OK", "news of the day")));
    std::promise<wxHTTPBuilderResult> finished;
    wxHTTPBuilderThread thread(
        std::make_unique<wxHTTPBuilder>(), Url(server, "/news.html"),
        [&](const wxHTTPBuilderResult& result) { finished.set_value(result); });
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start()) << "one request per thread object";
    const wxHTTPBuilderResult result = finished.get_future().get();
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.body, "news of the day");
    EXPECT_EQ(result.statusText, "200 OK");
}

TEST(HttpBuilderTest, ThreadAbortedWhileWaitingReportsTheFailure) {
    std::promise<void> arrived;
    TestHttpServer server([&](const HttpRequest&) {
        arrived.set_value();
        return NoReply();
    });
    std::promise<wxHTTPBuilderResult> finished;
    wxHTTPBuilderThread thread(
        std::make_unique<wxHTTPBuilder>(), Url(server, "/news.html"),
        [&](const wxHTTPBuilderResult& result) { finished.set_value(result); });
    ASSERT_TRUE(thread.Start());
    arrived.get_future().wait();
    thread.Abort();
    const wxHTTPBuilderResult result = finished.get_future().get();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.errorDescription, "Aborted");
}

TEST(HttpBuilderTest, HttpsVerifiesTheServerCertificate) {
    TestHttpServer server(Answer(MakeReply(200, "OK", "secret bookmarks")), Security::Tls);
    ASSERT_TRUE(server.Started());
    const std::string url = "https://user:pass@" + server.HostAndPort() + "/download/";

    wxHTTPBuilder untrusted;  // the system's authorities do not know the test certificate
    untrusted.AddField("BookID", "1");
    std::string body;
    EXPECT_FALSE(untrusted.Send(url, body));
    EXPECT_EQ(untrusted.GetErrorDescription(), "Connecting to server");
    EXPECT_TRUE(server.Requests().empty()) << "nothing sent to an unverified server";

    wxHTTPBuilder trusting;
    trusting.SetCertificateAuthorities(server.CertificateFile());
    trusting.AddField("BookID", "1");
    ASSERT_TRUE(trusting.Send(url, body)) << trusting.GetErrorDescription();
    EXPECT_EQ(body, "secret bookmarks");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].version, "HTTP/1.0");
    std::string user, password;
    ASSERT_TRUE(BasicCredentials(server.Requests()[0], user, password));
    EXPECT_EQ(password, "pass");
}

class HttpBuilderProxyTest : public ::testing::Test {
protected:
    // Whether the last request reached the server through the proxy.
    bool CameThroughProxy() const {
        const std::vector<HttpRequest> seen = server.Requests();
        return !seen.empty() && seen.back().Header("Via").find("tinyproxy") != std::string::npos;
    }

    TestHttpServer server{Answer(MakeReply(200, "OK", "SUCCESS"))};
};

TEST_F(HttpBuilderProxyTest, ExceptionListDecidesWhichHostsGoDirect) {
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.Started()) << proxy.Problem();
    struct Case {
        std::string exceptions;
        bool throughProxy;
    } kCases[] = {
        {"", true},
        {"elsewhere.invalid", true},
        {"elsewhere.invalid,127.0.0.1", false},
        {" 127.0.0.1 , elsewhere.invalid", false},
        {",,", true},
    };
    for (const Case& c : kCases) {
        wxHTTPBuilder request;
        request.SetProxy("127.0.0.1", proxy.Port());
        request.SetProxyExceptions(c.exceptions);
        request.AddField("BookID", "3");
        std::string body;
        ASSERT_TRUE(request.Send(Url(server, "/download/", "user:topsecret@"), body))
            << request.GetErrorDescription() << " " << request.GetStatusText();
        EXPECT_EQ(CameThroughProxy(), c.throughProxy) << "\"" << c.exceptions << "\"";
        const HttpRequest last = server.Requests().back();
        EXPECT_EQ(last.target, "/download/");
        EXPECT_EQ(last.body, "BookID=3");
        std::string user, password;
        ASSERT_TRUE(BasicCredentials(last, user, password));
        EXPECT_EQ(password, "topsecret");
    }
    EXPECT_EQ(proxy.Log().find("topsecret"), std::string::npos)
        << "the credentials travel in a header, not in the address the proxy sees";
}

TEST_F(HttpBuilderProxyTest, ProxyCredentialsAreSentWhenGivenAndHttpsGoesAsAVerifiedTunnel) {
    ForwardProxy proxy("gate", "keeper-pass");
    ASSERT_TRUE(proxy.Started()) << proxy.Problem();
    TestHttpServer secure(Answer(MakeReply(200, "OK", "tunnelled")), Security::Tls);
    // The https cases come first: until a plain request went, the proxy's log shows whether it
    // saw more than a tunnel.
    struct Case {
        bool https;
        std::string user;
        std::string password;
        bool succeeded;
        std::string statusText;
    } kCases[] = {
        {true, "", "", false, "407 Proxy Authentication Required"},
        {true, "gate", "keeper-pass", true, "200 OK"},
        {false, "", "", false, "407 Proxy Authentication Required"},
        // tinyproxy's own answer to wrong credentials, passed on as it came
        {false, "gate", "wrong", false, "401 Unauthorized"},
        {false, "gate", "keeper-pass", true, "200 OK"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE((c.https ? "https " : "http ") + c.user + ":" + c.password);
        wxHTTPBuilder request;
        request.SetProxy("127.0.0.1", proxy.Port());
        request.SetProxyCredentials(c.user, c.password);
        request.AddField("BookID", "3");
        std::string url = Url(server, "/download/");
        if (c.https) {
            request.SetCertificateAuthorities(secure.CertificateFile());
            url = "https://" + secure.HostAndPort() + "/download/";
        }
        std::string body;
        EXPECT_EQ(request.Send(url, body), c.succeeded);
        EXPECT_EQ(request.GetStatusText(), c.statusText);
        EXPECT_EQ(request.GetErrorDescription(), "");
        if (c.https) {
            EXPECT_EQ(proxy.Log().find("POST"), std::string::npos) << "the proxy saw only a tunnel";
        }
    }
    EXPECT_EQ(secure.Requests().size(), 1u) << "refused requests never reach the server";
    EXPECT_EQ(server.Requests().size(), 1u) << "refused requests never reach the server";
    EXPECT_TRUE(CameThroughProxy());
}

}  // namespace
