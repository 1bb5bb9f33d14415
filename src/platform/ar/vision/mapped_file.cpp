/*
 * Opens a regular file, maps it whole and closes the descriptor, leaving an object whose
 * destructor unmaps the bytes once the last shared owner lets go.
 */
#include "platform/ar/vision/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lp::vision {

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& path, std::string* error) {
    const auto fail = [&](int err) -> std::shared_ptr<const MappedFile> {
        if (error) *error = std::strerror(err);
        return nullptr;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(EISDIR);
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* data = nullptr;
    // mmap refuses a zero length, so an empty file keeps a null pointer and size 0, which the
    // destructor knows not to unmap.
    if (size > 0) {
        data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
    }
    ::close(fd);  // the mapping keeps the file, even if it is replaced or removed meanwhile
    // make_shared cannot reach the private constructor.
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const char*>(data), size));
}

MappedFile::~MappedFile() {
    if (size_ > 0) ::munmap(const_cast<char*>(data_), size_);
}

void MappedFile::Release(std::string_view part) const {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Start rounds up and end rounds down, sparing edge pages that neighbouring data shares: with
    // 4096-byte pages, 10000 bytes from address 4100 give 8192 to 12288, one page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(part.data()) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(part.data()) + part.size()) / page * page;
    if (part.empty() || end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace lp::vision
