/*
 * Turns each finished request into one line of JSON with a UTC time stamp and appends it to
 * standard output or a file. Open chooses the stream and records whether the log owns it, and the
 * destructor closes an owned stream only. Write builds its whole text first and takes the lock
 * just for the output.
 */
#include "server/access_log.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include <nlohmann/json.hpp>

namespace lp::server {

std::unique_ptr<AccessLog> AccessLog::Open(const std::string& where, std::string* error) {
    if (where == "-") return std::unique_ptr<AccessLog>(new AccessLog(stdout, false));
    std::FILE* file = std::fopen(where.c_str(), "a");
    if (!file) {
        if (error) *error = where + ": cannot be opened for the access log";
        return nullptr;
    }
    return std::unique_ptr<AccessLog>(new AccessLog(file, true));
}

AccessLog::~AccessLog() {
    if (owned_) std::fclose(file_);
}

void AccessLog::Write(const AccessEntry& entry) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part below one second: 1500 ms since the epoch gives 500.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char time[40];
    const size_t length = std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &utc);
    // Starts on strftime's terminating zero, so 7 ms turns "12:00:05" into "12:00:05.007Z".
    std::snprintf(time + length, sizeof time - length, ".%03dZ", static_cast<int>(millis));
    nlohmann::json line{{"time", time},          {"remote", entry.remote}, {"method", entry.method},
                        {"path", entry.path},    {"status", entry.status}, {"ms", std::round(entry.milliseconds * 1000) / 1000},
                        {"bytesIn", entry.bytesIn}, {"bytesOut", entry.bytesOut}};
    if (!entry.uid.empty()) line["uid"] = entry.uid;
    // A path is whatever a client sent: invalid UTF-8 is replaced, not thrown over.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // One lock over write and flush keeps lines from different threads whole.
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

}  // namespace lp::server
