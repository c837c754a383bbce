// ConnectionSettings: how the program's HTTP requests reach the network (proxy, time-out).
#include "sync/connection_settings.h"

#include "sync/http_builder.h"

void ApplyConnectionSettings(wxHTTPBuilder& request, const ConnectionSettings& settings) {
    if (settings.useProxy) {
        request.SetProxy(settings.host, settings.port);
        request.SetProxyExceptions(settings.exceptions);
        if (settings.requiresAuth) {
            request.SetProxyCredentials(settings.user, settings.password);
        }
    }
    if (settings.timeoutSeconds > 0) {
        request.SetTimeout(settings.timeoutSeconds);
    }
}
