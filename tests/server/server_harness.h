#pragma once
// A real lumipage-server process on a free loopback port for one test, and a small JSON client
// for it. The server's access log goes to a file the test can read.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Client;
}

namespace lp::test {

using Json = nlohmann::json;

struct Reply {
    int status = 0;  // 0: no answer
    Json body;       // null when the body was empty or not JSON
    std::string text, retryAfter;
};

class ServerProcess {
public:
    // Starts the server with `args` (besides --listen and --access-log) and waits until it
    // listens: on `port` of 127.0.0.1, or on a free one.
    ServerProcess(const std::filesystem::path& folder, std::vector<std::string> args, int port = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // What the server said when it would not start.
    const std::string& output() const { return output_; }
    std::string AccessLog() const;
    // Ends it at once with SIGKILL, as a crash or a power cut would.
    void Kill();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string output_;
    std::filesystem::path log_;
};

// Runs lumipage-server once with `args` and `input` on standard input; its exit code, output in `out`.
int RunServerCommand(const std::vector<std::string>& args, const std::string& input, std::string* out);

class ApiClient {
public:
    explicit ApiClient(int port);
    ~ApiClient();
    Reply Post(const std::string& path, const Json& body, const std::string& token = "");
    Reply PostRaw(const std::string& path, const std::string& body, const std::string& contentType, const std::string& token = "");
    Reply Get(const std::string& path, const std::string& token = "");
    Reply Patch(const std::string& path, const Json& body, const std::string& token = "");
    Reply Delete(const std::string& path, const std::string& token = "");

private:
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace lp::test
