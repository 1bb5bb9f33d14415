#pragma once
// A small content folder for the fuzzers, made once per process in the temp folder: a scene to
// name, and one file of each asset kind a scene can point at. A normal exit removes it; a crash
// leaves it behind, which is why scripts/run-fuzzers points TMPDIR into its own work folder.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace lp::fuzz {

class FuzzContent {
public:
    static const FuzzContent& Get() {
        static const FuzzContent content;
        return content;
    }

    std::filesystem::path content() const { return root_ / "content"; }
    std::filesystem::path data() const { return root_ / "data"; }
    const std::filesystem::path& root() const { return root_; }

private:
    FuzzContent() {
        std::random_device entropy;
        root_ = std::filesystem::temp_directory_path() / ("lumipage-fuzz-" + std::to_string(entropy()));
        Write("scenes/Next.json", R"({ "name": "Next", "objects": [ { "name": "Arrived" } ] })");
        // A PNG header is all the sprite loader reads: 2 x 1 pixels.
        Write("sprites/page.png", std::string_view("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x01\x08\x06\0\0\0", 29));
        Write("materials/plain.json", R"({ "shader": "Unlit", "color": [1, 1, 1, 1] })");
        Write("textures/target.json", R"({ "width": 64, "height": 32 })");
        Write("models/cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        Write("text/notes.txt", "hello\n");
    }
    ~FuzzContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void Write(const std::string& relative, std::string_view bytes) const {
        const auto path = root_ / "content" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path root_;
};

}  // namespace lp::fuzz
