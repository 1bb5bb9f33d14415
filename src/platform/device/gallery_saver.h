#pragma once
// GallerySaver: puts pictures into an album of the user's gallery. On the desktop an album is a
// folder of that name under the pictures folder: LUMIPAGE_PICTURES_DIR when set (tests, a kiosk),
// else what `xdg-user-dir PICTURES` names, else ~/Pictures. One saver per runtime.
//
// A file's name comes from a template whose "{0}" the saver fills with the next number of the
// album (one more than the highest already there), so photos keep their order and two never
// share a name; a template without "{0}" gets " {0}" before its extension. A picture is written
// to a scratch file in the album, flushed, and moved to its name only if that name is free: an
// existing photo is never overwritten and a failed save leaves nothing behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lp::device {

struct GallerySave {
    bool saved = false;
    std::filesystem::path file;  // when saved
    std::string error;           // when not: one line naming the folder
};

class GallerySaver {
public:
    static GallerySaver& Get();

    // Overrides the pictures folder for this runtime (the scenario runner points it at its own).
    void SetPicturesFolder(std::filesystem::path folder) { picturesFolder_ = std::move(folder); }
    std::filesystem::path PicturesFolder() const;

    // Album and template are names, not paths: a "/" or a name of "." or ".." is refused.
    GallerySave SaveImage(std::string_view bytes, const std::string& album, const std::string& fileNameTemplate);

    // The pictures folder the desktop names (environment, xdg-user-dir, ~/Pictures), as found.
    static std::filesystem::path DesktopPicturesFolder();
    // The file name for number `n` (the template's "{0}" filled).
    static std::string FileName(const std::string& fileNameTemplate, long n);
    // The number a file name of the template carries, or nullopt when it is not one of its names.
    static std::optional<long> NumberOf(const std::string& fileNameTemplate, const std::string& fileName);

private:
    std::optional<std::filesystem::path> picturesFolder_;
};

}  // namespace lp::device
