// ForwardProxy: Debian's tinyproxy on 127.0.0.1, started for one test with a configuration of
// its own.
#pragma once

#include <string>

#include <sys/types.h>

#include "support/temp_folder.h"

// A forward HTTP proxy (plain requests and CONNECT tunnels) on a free port of 127.0.0.1, with
// basic proxy credentials required when `user` is not empty. It adds a "Via" header to what it
// forwards. The proxy ends with the object, or with the test program.
class ForwardProxy {
public:
    explicit ForwardProxy(const std::string& user = "", const std::string& password = "");
    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;
    ~ForwardProxy();

    // False when tinyproxy is missing or did not come up; Problem() says why.
    bool Started() const { return port != 0; }
    const std::string& Problem() const { return problem; }
    int Port() const { return port; }

    // The proxy's own log: a line per request it handled, with the request line.
    std::string Log() const { return folder.Read("tinyproxy.log"); }

private:
    // Starts tinyproxy on `chosen` and waits until it listens; sets `port` when it does.
    void Launch(int chosen, const std::string& user, const std::string& password);

    TempFolder folder;
    pid_t pid = -1;
    int port = 0;
    std::string problem;
};
