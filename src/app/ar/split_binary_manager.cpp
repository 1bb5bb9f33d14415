/*
 * Copies tracker data files from the packaged assets into the app's storage and then loads the
 * next scene. Start launches Stage as a coroutine, which handles the files one by one and waits
 * for each read without blocking the frame. The first failure goes to ShowError and ends the
 * routine, so the next scene loads only after every copy has succeeded.
 */
#include "app/ar/split_binary_manager.h"

#include <fstream>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/services/atomic_file.h"
#include "platform/engine/services/file_read_request.h"

namespace lp {

namespace {
// Where a book's tracker data lies, in the packaged assets and in the app's storage alike.
const std::string kDataFolder = "tracker/";

// A data file name is a bare name: "../x" would stage files outside the storage folder.
bool IsBareName(const std::string& name) {
    // Both kinds of slash are refused on every platform. Dots are refused only when they are the
    // whole name, so \"book.v2\" passes.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
}  // namespace

void SplitBinaryManager::Start() { StartCoroutine(Stage()); }

Routine SplitBinaryManager::Stage() {
    Runtime& runtime = Runtime::Current();
    const std::string storage = runtime.application().persistentDataPath().string();
    const std::string assets = runtime.application().streamingAssetsPath().string();
    LogInfo("Application Persistent Data Path: " + storage);
    LogInfo("ANDROID");

    // Each name adds two neighbouring paths, so paths[i] belongs to dataFileName[i / 2]. With
    // names a and b the list is a.dat, a.xml, b.dat, b.xml, and index 3 leads back to b.
    std::vector<std::string> paths;
    for (const std::string& name : dataFileName) {
        paths.push_back(kDataFolder + name + ".dat");
        paths.push_back(kDataFolder + name + ".xml");
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string source = assets + "/" + paths[i];
        const std::string destination = storage + "/" + paths[i];
        // Checked before this file's folder is made or its source read. Files of earlier names
        // have been copied by then and stay in storage.
        if (!IsBareName(dataFileName[i / 2])) {
            ShowError(source, destination, "not a data file name: \"" + dataFileName[i / 2] + "\"");
            co_return;
        }
        std::error_code ec;
        // The overload with an error_code doesn't throw on a file system error, and a folder that
        // already exists is no error.
        std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), ec);
        const auto request = FileReadRequest::Start(source);
        // Capturing request by reference works across the wait because it lives in the coroutine's
        // frame, which is kept while the routine is suspended.
        co_await WaitUntil([&request] { return request->isDone(); });
        if (!request->error().empty()) {
            ShowError(source, destination, request->error());
            co_return;
        }
        const std::vector<uint8_t>& bytes = request->bytes();
        std::string problem;
        // The view gets an explicit length, so zero bytes in the binary data don't cut it short.
        if (!WriteFileAtomically(destination, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &problem)) {
            ShowError(source, destination, problem);
            co_return;
        }
    }
    // With an empty dataFileName the loop has nothing to do and the scene loads straight away.
    runtime.scenes().LoadScene(sceneName);
}

// Each of the three texts is optional and skipped when absent; the log gets all three strings in
// any case.
void SplitBinaryManager::ShowError(const std::string& source, const std::string& destination, const std::string& error) {
    if (TextMesh* text = uriText.get()) text->SetText("uri: " + source);
    if (TextMesh* text = targetFilePathText.get()) text->SetText("targetFilePath: " + destination);
    if (TextMesh* text = errorText.get()) text->SetText("error: " + error);
    LogInfo(source);
    LogInfo(destination);
    LogError(error);
}

namespace {
[[maybe_unused]] const auto registration = Register<SplitBinaryManager>("SplitBinaryManager")
    .About("Copies the book's tracker data into the app's storage, then loads the next scene")
    .Field("sceneName", &SplitBinaryManager::sceneName)
        .About("the scene loaded once the data is copied").Naming(NameOf::Scene)
    .Field("dataFileName", &SplitBinaryManager::dataFileName)
        .About("the tracker data to copy, by name (NAME for tracker/NAME.xml and .dat)")
    .Field("uriText", &SplitBinaryManager::uriText)
        .About("a TextMesh that shows the file being copied")
    .Field("targetFilePathText", &SplitBinaryManager::targetFilePathText)
        .About("a TextMesh that shows where it goes")
    .Field("errorText", &SplitBinaryManager::errorText)
        .About("a TextMesh that shows why a copy failed");
}  // namespace

}  // namespace lp
