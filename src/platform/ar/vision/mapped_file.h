#pragma once
// MappedFile: a file's bytes mapped read-only. Its pages are read from the file when first
// touched, and parts done with for now can be handed back to the system (they are read again
// if touched again), so a long book's tracker data costs memory only for what is in use.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lp::vision {

class MappedFile {
public:
    // nullptr, with the reason in `error`, when the file cannot be opened or mapped.
    static std::shared_ptr<const MappedFile> Open(const std::filesystem::path& path, std::string* error);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {data_, size_}; }
    // The whole pages inside `part` (a part of bytes()) stop counting as resident.
    void Release(std::string_view part) const;

private:
    MappedFile(const char* data, size_t size) : data_(data), size_(size) {}

    const char* data_;
    size_t size_;
};

}  // namespace lp::vision
