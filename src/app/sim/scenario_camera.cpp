/*
 * Builds a tracker that looks at pictures instead of following a script, from the "camera" block
 * of a scenario. MakeScenarioTracker chooses between a virtual camera, described in place or in a
 * file of its own, and a named source; MakeVirtualTracker reads the virtual description for both
 * of its forms. Paths from the block are resolved through the content folder, and failures to
 * build the tracker become a LoadError carrying the JSON path of the part at fault.
 */
#include "app/sim/scenario_camera.h"

#include "platform/ar/camera/virtual_camera_path.h"
#include "platform/ar/vision/vision_tracker_factory.h"
#include <fstream>
#include <sstream>

#include "platform/engine/asset_database.h"
#include "platform/engine/json_text.h"
#include "platform/engine/load_error.h"

namespace lp::sim {

namespace {

// Turns whatever the asset database throws into a LoadError at `where`, so a bad path is reported
// at the entry that named it.
std::filesystem::path InContent(const std::filesystem::path& content, const nlohmann::json& relative, const std::string& file,
                                const std::string& where) {
    if (!relative.is_string()) throw LoadError(file, where, "expected a path inside the content folder");
    try {
        return AssetDatabase(content).Resolve(relative.get<std::string>());
    } catch (const std::exception& e) {
        throw LoadError(file, where, e.what());
    }
}

}  // namespace

std::unique_ptr<ar::TrackerBackend> MakeVirtualTracker(const nlohmann::json& v, const std::filesystem::path& content, double dt,
                                                       const std::string& file, const std::string& at) {
    if (!v.is_object()) throw LoadError(file, at, "expected { \"pages\": [...], \"widthMm\": …, \"path\": [...] }");
    // Unknown keys are refused, so a misspelt optional key cannot silently fall back to its
    // default.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "pages" && it.key() != "widthMm" && it.key() != "path" && it.key() != "seed")
            throw LoadError(file, at + "/" + it.key(), "unknown key \"" + it.key() + "\" (pages, widthMm, path, seed)");
    if (!v.contains("pages") || !v["pages"].is_array() || v["pages"].empty())
        throw LoadError(file, at + "/pages", "expected a list of page images");
    const double widthMm = v.value("widthMm", 210.0);
    if (!(widthMm > 0)) throw LoadError(file, at + "/widthMm", "expected the pages' width in millimetres, more than 0");
    vision::VirtualPageFiles pages;
    for (size_t i = 0; i < v["pages"].size(); ++i) {
        const std::string where = at + "/pages/" + std::to_string(i);
        const std::filesystem::path path = InContent(content, v["pages"][i], file, where);
        // The width is given in millimetres and passed on divided by 1000: the default 210 becomes
        // 0.21. The same width applies to each page.
        if (!pages.Add(path, widthMm / 1000.0)) throw LoadError(file, where, "cannot read the image " + path.string());
    }
    if (!v.contains("path")) throw LoadError(file, at + "/path", "missing \"path\"");
    std::vector<vision::PathKey> path;
    try {
        path = vision::ReadPathJson(v["path"], file);
    } catch (const LoadError& e) {
        // The path reader reports positions within the path alone, so they are put under this
        // block's own: a problem at "/2" becomes "/camera/virtual/path/2".
        throw LoadError(file, at + "/path" + e.jsonPath(), e.problem());
    }
    vision::VirtualCameraOptions options;
    // One camera frame per scenario frame: a dt of 0.02 gives 50 frames a second.
    options.fps = 1.0 / dt;
    options.seed = v.value("seed", 1u);
    std::string problem;
    auto tracker = vision::MakeVirtualCameraTracker(std::move(pages), std::move(path), options, &problem);
    if (!tracker) throw LoadError(file, at, problem);
    return tracker;
}

std::unique_ptr<ar::TrackerBackend> MakeScenarioTracker(const nlohmann::json& camera, const std::filesystem::path& content,
                                                        double dt, const std::string& file) {
    // The size check refuses "virtual" and "source" together as well as any extra key.
    if (!camera.is_object() || camera.size() != 1 || !(camera.contains("virtual") || camera.contains("source")))
        throw LoadError(file, "/camera", "expected { \"virtual\": {…} } or { \"source\": \"video:…\" }");
    if (camera.contains("virtual")) {
        const nlohmann::json& block = camera["virtual"];
        if (!block.is_string()) return MakeVirtualTracker(block, content, dt, file, "/camera/virtual");
        // A camera file of the content folder, as the player's --camera virtual:FILE reads it.
        const std::filesystem::path path = InContent(content, block, file, "/camera/virtual");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw LoadError(file, "/camera/virtual", "cannot open the camera file " + path.string());
        std::ostringstream text;
        text << in.rdbuf();
        // From here on messages name the camera file rather than the scenario, and `at` is empty
        // because the block is that file's root: a bad first page is reported at "/pages/0".
        return MakeVirtualTracker(ParseJsonText(text.str(), path.string()), content, dt, path.string(), "");
    }
    const nlohmann::json& named = camera["source"];
    if (!named.is_string()) throw LoadError(file, "/camera/source", "expected \"video:FILE\", \"images:FOLDER\" or \"webcam:N\"");
    // For "video:videos/book.avi" the prefix is cut off, the rest resolved in the content folder,
    // and the prefix put back. Text with another prefix, such as "webcam:0", goes on unchanged.
    std::string text = named.get<std::string>();
    // Files and folders are named inside the content folder, like every other asset.
    for (const char* scheme : {"video:", "images:"})
        if (text.rfind(scheme, 0) == 0)
            text = scheme + InContent(content, text.substr(std::string(scheme).size()), file, "/camera/source").string();
    std::string problem;
    auto tracker = vision::MakeCameraSourceTracker(text, &problem);
    if (!tracker) throw LoadError(file, "/camera/source", problem);
    return tracker;
}

}  // namespace lp::sim
