// ForwardProxy: Debian's tinyproxy on 127.0.0.1, started for one test with a configuration of
// its own.
#include "support/forward_proxy.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a proxy program as a child process on a loopback port for one test, and stops it when the
// object goes. The constructor first checks that the program can be executed. It then calls Launch
// up to five times, each time with a port that FreePort found unbound. Launch writes a
// configuration into the object's temporary folder, forks, and execs the program with -d and that
// file. It then polls until the child exits, a connect to the port succeeds, or about ten seconds
// pass. Only success sets port, which Started() reads; every failure leaves port at 0 and a reason
// in problem.
constexpr char kProgram[] = "/usr/bin/tinyproxy";

// Port 0 is passed through unchanged, which makes bind pick any free port.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port of 127.0.0.1 that nobody listens on at this moment.
int FreePort() {
    // SOCK_CLOEXEC keeps this socket out of the forked proxy.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        // Returns 0 when socket, bind or getsockname fails. Closing the probe frees the port
        // again, so it is only a guess, not a reservation.
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) {
        close(probe);
    }
    return port;
}

bool Accepts(int port) {
    // Connects and hangs up at once: only the success of the connect is used, as a readiness
    // probe.
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        client >= 0 &&
        connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (client >= 0) {
        close(client);
    }
    return connected;
}

}  // namespace

ForwardProxy::ForwardProxy(const std::string& user, const std::string& password) {
    // Checking before forking gives a readable reason, rather than a child that exits with 127 and
    // looks as if it ended at once.
    if (access(kProgram, X_OK) != 0) {
        problem = std::string(kProgram) + " is missing (scripts/install-deps installs it)";
        return;
    }
    // The free port may be taken by someone else before tinyproxy binds it; then it ends at
    // once and another port is tried.
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        Launch(FreePort(), user, password);
    }
}

void ForwardProxy::Launch(int chosen, const std::string& user, const std::string& password) {
    // With chosen 40000 the text starts "Port 40000". LogLevel Connect and LogFile produce the log
    // that Log() reads from the same folder.
    std::string configuration = "Port " + std::to_string(chosen) +
                                "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                "LogFile \"" +
                                folder / "tinyproxy.log" + "\"\nLogLevel Connect\n";
    if (!user.empty()) {
        // Written only for a non-empty user; the password goes in as given, even when empty.
        configuration += "BasicAuth " + user + " " + password + "\n";
    }
    const std::string configurationFile = folder.Write("tinyproxy.conf", configuration);

    pid = fork();
    if (pid == 0) {
        // In the child: the kernel sends it SIGKILL if the test process dies, so no proxy outlives
        // the run.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl(kProgram, kProgram, "-d", "-c", configurationFile.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the parent's exit handlers in this copy.
        _exit(127);
    }
    if (pid < 0) {
        problem = "fork failed";
        return;
    }
    // Readiness only: tinyproxy needs a moment before it listens.
    for (int wait = 0; wait < 500; ++wait) {
        // A child that already exited (for example, when the port was taken) is reaped here. pid
        // becomes -1 so the destructor never signals a reaped process.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            problem = "tinyproxy ended at once: " + Log();
            return;
        }
        if (Accepts(chosen)) {
            port = chosen;
            // An earlier failed attempt may have left a reason behind.
            problem.clear();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // 500 polls of 20 ms is about ten seconds. The child is killed and reaped so the next attempt
    // starts with no leftover process.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    problem = "tinyproxy did not listen on port " + std::to_string(chosen);
}

ForwardProxy::~ForwardProxy() {
    // pid is positive only for a proxy that came up; every failure path resets it or leaves it
    // negative.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}
