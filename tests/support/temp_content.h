/*
 * Gives a test a real directory to fill with files and scenes. The constructor makes the folder
 * and its scenes subfolder, Write and Scene add files below it, and the destructor deletes the
 * whole tree, so paths taken from root() must not be used after the object is gone.
 */
#pragma once
// A content folder of its own for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace lp::test {

class TempContent {
public:
    TempContent() {
        std::random_device entropy;
        root_ = std::filesystem::temp_directory_path() / ("lumipage-test-" + std::to_string(entropy()) + std::to_string(entropy()));
        std::filesystem::create_directories(root_ / "scenes");
    }
    ~TempContent() {
        std::error_code ec;
        // The error_code overload reports failure without throwing filesystem errors out of the
        // destructor.
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would share the folder, and the first destructor would delete it under the other.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }

    void Write(const std::string& relative, const std::string& text) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void Scene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }

private:
    std::filesystem::path root_;
};

}  // namespace lp::test
