#pragma once
// FileReadRequest: reads a whole file on a worker thread; the caller polls isDone() from a
// routine, so the bytes arrive in a later frame. In a repeatable (headless) run isDone() waits
// for the read instead, so every run sees it finish in the same frame.
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace lp {

class FileReadRequest {
public:
    static std::shared_ptr<FileReadRequest> Start(std::filesystem::path path);

    bool isDone();
    // Empty when the read succeeded.
    const std::string& error() { Finish(); return error_; }
    const std::vector<uint8_t>& bytes() { Finish(); return bytes_; }

private:
    struct Outcome {
        std::vector<uint8_t> bytes;
        std::string error;
    };
    void Finish();

    std::future<Outcome> pending_;
    bool finished_ = false;
    bool waitForRead_ = false;
    std::vector<uint8_t> bytes_;
    std::string error_;
};

}  // namespace lp
