#pragma once
// TempFolder: a fresh folder under the system's temporary folder, removed with everything in
// it when the object goes. Headless runs keep their stored data there, so what an earlier run
// stored cannot change the next one.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace lp {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(entropy()) + std::to_string(entropy()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace lp
