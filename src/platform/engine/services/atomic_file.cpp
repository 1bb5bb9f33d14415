/*
 * Puts new contents in a scratch file, flushes it, renames it over the target and then flushes the
 * folder. The order matters: each step relies on the one before having reached the disk or the
 * folder. Failures up to and including the rename remove the scratch file, and every failure goes
 * through one helper that fills the optional message and returns false.
 */
#include "platform/engine/services/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lp {
namespace {

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string Describe(std::string_view what, const std::filesystem::path& path, int err) {
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += std::strerror(err);
    return text;
}

// A single write may take only part of the data: if 4 of 10 bytes go out, the view shrinks to the
// remaining 6 and the loop goes on.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int Close(int fd) {
    // Linux releases the descriptor even when close reports EINTR; never retry.
    return ::close(fd);
}

}  // namespace

std::filesystem::path AtomicScratchPath(const std::filesystem::path& file) {
    std::filesystem::path scratch = file;
    // Appends to the full name, so a.json gives a.json.tmp. Staying in the same folder keeps both
    // names on one filesystem, which rename requires.
    scratch += ".tmp";
    return scratch;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error) {
    std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent part, and an empty path can be neither created nor opened.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(error, "cannot create folder " + folder.string() + ": " + ec.message());

    const std::filesystem::path scratch = AtomicScratchPath(file);
    // Raw descriptors: no user-space buffer to flush, so fsync covers everything written.
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, Describe("cannot open", scratch, errno));

    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        // Saved first because close and unlink may overwrite errno.
        const int err = errno;
        Close(fd);
        ::unlink(scratch.c_str());
        return Fail(error, Describe("cannot write", scratch, err));
    }
    if (Close(fd) != 0) {
        const int err = errno;
        ::unlink(scratch.c_str());
        return Fail(error, Describe("cannot close", scratch, err));
    }
    if (::rename(scratch.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(scratch.c_str());
        return Fail(error, Describe("cannot replace", file, err));
    }

    // Makes the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Fail(error, Describe("cannot open folder", folder, errno));
    const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL;  // some filesystems refuse
    const int syncErr = errno;
    Close(dirFd);
    if (!synced) return Fail(error, Describe("cannot flush folder", folder, syncErr));
    return true;
}

}  // namespace lp
