// Tests of ApplyConnectionSettings with a real forward proxy (tinyproxy) on 127.0.0.1.
#include "sync/connection_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "support/forward_proxy.h"
#include "support/test_http_server.h"
#include "sync/http_builder.h"

namespace {

TEST(ConnectionSettingsTest, ProxySettingsDecideTheRouteAndTheCredentials) {
    ForwardProxy proxy("gate", "keeper-pass");
    ASSERT_TRUE(proxy.Started()) << proxy.Problem();
    TestHttpServer server([](const HttpRequest&) { return MakeReply(200, "OK", "SUCCESS"); });
    int closedPort;
    {
        TestHttpServer gone([](const HttpRequest&) { return MakeReply(200, "OK"); });
        closedPort = gone.Port();
    }
    struct Case {
        const char* what;
        ConnectionSettings settings;
        bool succeeded;
        std::string statusText;
        bool throughProxy;
    } kCases[] = {
        {"proxy off: its fields are ignored",
         {false, "127.0.0.1", closedPort, true, "gate", "wrong", "", 0},
         true,
         "200 OK",
         false},
        {"proxy on without authentication: no credentials sent",
         {true, "127.0.0.1", proxy.Port(), false, "gate", "keeper-pass", "", 0},
         false,
         "407 Proxy Authentication Required",
         false},
        {"proxy on with authentication",
         {true, "127.0.0.1", proxy.Port(), true, "gate", "keeper-pass", "", 0},
         true,
         "200 OK",
         true},
        {"port given with the host",
         {true, "127.0.0.1:" + std::to_string(proxy.Port()), 0, true, "gate", "keeper-pass", "", 0},
         true,
         "200 OK",
         true},
        {"the server's host is an exception: direct, though the proxy is gone",
         {true, "127.0.0.1", closedPort, false, "", "", "elsewhere.invalid, 127.0.0.1", 0},
         true,
         "200 OK",
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.Requests().size();
        wxHTTPBuilder request;
        ApplyConnectionSettings(request, c.settings);
        request.AddField("BookID", "7");
        std::string body;
        EXPECT_EQ(request.Send("http://" + server.HostAndPort() + "/download/", body), c.succeeded);
        EXPECT_EQ(request.GetStatusText(), c.statusText);
        const auto seen = server.Requests();
        ASSERT_EQ(seen.size(), before + (c.succeeded ? 1 : 0));
        if (c.succeeded) {
            EXPECT_EQ(seen.back().Header("Via").find("tinyproxy") != std::string::npos,
                      c.throughProxy);
        }
    }
}

}  // namespace
