/*
 * Stores one token in a small file and reads it back. Writing goes through a sibling temporary
 * that is filled, flushed and then renamed over the real name, so a failure at any step before the
 * rename leaves the previous session as it was. Reading bounds the size and strips the line end
 * that writing adds.
 */
#include "platform/backend/session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lp::backend {
namespace {

// A token, or a remote session's short record: anything much longer is not ours.
constexpr size_t kMaxFileBytes = 4096;

// Reads errno, so call it straight after the failing call, before a close or unlink can change it.
std::string Reason(const std::filesystem::path& file, const char* what) {
    return file.string() + ": cannot " + what + " the session file (" + std::strerror(errno) + ")";
}

void SyncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the working directory.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteSessionFile(const std::filesystem::path& file, const std::string& token, std::string* error) {
    const std::filesystem::path temporary = file.string() + ".tmp";
    // O_NOFOLLOW makes a symbolic link at the temporary's name fail the open instead of truncating
    // the link's target.
    const int fd = ::open(temporary.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = Reason(temporary, "create");
        return false;
    }
    // A temporary left by someone else may carry wider permissions than the ones asked for.
    bool ok = ::fchmod(fd, 0600) == 0;
    const std::string text = token + "\n";
    size_t written = 0;
    while (ok && written < text.size()) {
        // A write may take fewer bytes than asked, so each round continues from what is already
        // written.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // empty file.
    ok = ok && ::fsync(fd) == 0;
    if (!ok && error) *error = Reason(temporary, "write");
    // A close error counts, but it must not overwrite the message of an earlier failure.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = Reason(temporary, "write");
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        if (error) *error = Reason(file, "replace");
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself durable. Its failure is not reported, as the new token is already in
    // place.
    SyncFolder(file.parent_path());
    return true;
}

std::optional<std::string> ReadSessionFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // The spare byte tells a full file from one too long: 4096 bytes pass, 4097 are refused.
    char buffer[kMaxFileBytes + 1];
    size_t length = 0;
    while (length < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + length, sizeof buffer - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += static_cast<size_t>(n);
    }
    ::close(fd);
    if (length > kMaxFileBytes) return std::nullopt;
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

void RemoveSessionFile(const std::filesystem::path& file) { ::unlink(file.c_str()); }

}  // namespace lp::backend
