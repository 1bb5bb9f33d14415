#pragma once
// One JSON line per request: when, from where, what, how it ended, how long it took, and who
// was signed in. Never a body, a query string, a password or a token.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace lp::server {

struct AccessEntry {
    std::string remote, method, path, uid;
    int status = 0;
    double milliseconds = 0;
    int64_t bytesIn = 0, bytesOut = 0;
};

class AccessLog {
public:
    // "-" writes to standard output; otherwise the file is appended to. Null file: closed.
    static std::unique_ptr<AccessLog> Open(const std::string& where, std::string* error);
    ~AccessLog();
    void Write(const AccessEntry& entry);

private:
    AccessLog(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    std::mutex mutex_;
    std::FILE* file_;
    bool owned_;
};

}  // namespace lp::server
