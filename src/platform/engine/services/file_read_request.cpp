/*
 * Reads the file in a background task that returns bytes and error together through a future. The
 * task never touches the request, and only Finish copies its outcome into bytes_ and error_, on
 * the caller's thread, so no lock is needed. Asking for the bytes or error early blocks until the
 * read ends.
 */
#include "platform/engine/services/file_read_request.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/engine/current.h"
#include "platform/engine/runtime_options.h"

namespace lp {

std::shared_ptr<FileReadRequest> FileReadRequest::Start(std::filesystem::path path) {
    auto request = std::make_shared<FileReadRequest>();
    request->waitForRead_ = HasRuntime() && CurrentOptions().deterministicLoads;
    // The async policy matters: a deferred task would never report ready to the zero-second poll
    // in isDone.
    request->pending_ = std::async(std::launch::async, [path = std::move(path)] {
        Outcome outcome;
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            outcome.error = "is a folder, not a file";
            return outcome;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            outcome.error = std::string("cannot open: ") + std::strerror(errno);
            return outcome;
        }
        outcome.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) outcome.error = "read failed";
        return outcome;
    });
    return request;
}

bool FileReadRequest::isDone() {
    if (finished_) return true;
    if (!waitForRead_ && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    Finish();
    return true;
}

void FileReadRequest::Finish() {
    if (finished_) return;
    // A future gives its result once, hence the finished_ guard above.
    Outcome outcome = pending_.get();
    bytes_ = std::move(outcome.bytes);
    error_ = std::move(outcome.error);
    finished_ = true;
}

}  // namespace lp
