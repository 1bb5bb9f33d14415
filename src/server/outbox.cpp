/*
 * Leaves each mail as an .eml file for another program to collect. Send writes the message under a
 * hidden temporary name, flushes it to disk and only then renames it, so a reader looking for .eml
 * files does not meet half a message.
 */
#include "server/outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/backend/embedded/crypto.h"

namespace lp::server {

std::string Outbox::Send(const std::string& to, const std::string& subject, const std::string& text) const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[64], stamp[32];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The random part keeps mails of the same second apart.
    const std::string name = std::string(stamp) + "-" + backend::embedded::RandomAlphanumeric(12);
    const std::string message = "To: " + to + "\r\nSubject: " + subject + "\r\nDate: " + date +
                                "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text;
    const std::filesystem::path aside = folder_ / ("." + name + ".tmp");
    const std::filesystem::path final = folder_ / (name + ".eml");
    // O_EXCL refuses a name that exists, and the mode applies from the file's creation.
    const int fd = ::open(aside.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write mail into " + folder_.string();
    bool written = ::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(aside.c_str(), final.c_str()) != 0) {
        ::unlink(aside.c_str());
        return "cannot write mail into " + folder_.string();
    }
    return {};
}

}  // namespace lp::server
