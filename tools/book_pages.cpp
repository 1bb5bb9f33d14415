/*
 * Joins two folders into a list of pages: the targets named in the tracker databases and the
 * picture files, matched by target name and file name without extension. The pictures are gathered
 * once, then each database is read in path order and its targets looked up among them. Problems
 * are printed as they are met and the search goes on, so one run names them together; the list is
 * given up only at the end.
 */
#include "tools/book_pages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>

#include "platform/ar/vision/target_tools.h"

namespace lp::tools {

namespace {

bool IsPicture(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // The characters go through unsigned char because tolower is undefined for negative values.
    // "Star.JPG" counts as a picture.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// The regular files of `folder` that `keep` takes, by name; none when there is no folder.
template <typename Keep>
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, Keep keep) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && keep(entry.path())) files.push_back(entry.path());
    // Directories are listed in no set order; sorting keeps the page order and the messages the
    // same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::map<std::string, std::vector<std::filesystem::path>> PagePictures(const std::filesystem::path& content) {
    std::map<std::string, std::vector<std::filesystem::path>> picturesByName;
    // star.jpg and star.png both land under "star", in that order; the caller decides what a
    // double means. The case of the name is kept, so "Star" is another entry.
    for (const std::filesystem::path& picture : FilesIn(content / "pages", IsPicture))
        picturesByName[picture.stem().string()].push_back(picture);
    return picturesByName;
}

std::optional<std::vector<BookPage>> FindBookPages(const std::filesystem::path& content, std::ostream& err) {
    const std::filesystem::path trackerFolder = content / "tracker";
    const auto trackerData = FilesIn(trackerFolder, [](const std::filesystem::path& f) { return f.extension() == ".xml"; });
    if (trackerData.empty()) {
        err << trackerFolder.string() << ": no tracker data (NAME.xml and NAME.dat, made by lumipage targets build)\n";
        return std::nullopt;
    }
    const std::filesystem::path pagesFolder = content / "pages";
    const auto picturesByName = PagePictures(content);

    std::vector<BookPage> pages;
    bool ok = true;
    for (const std::filesystem::path& xml : trackerData) {
        std::string problem;
        const std::optional<vision::DatabaseSummary> db = vision::SummariseDatabase(xml, &problem);
        if (!db) {
            err << problem << "\n";
            ok = false;
            continue;
        }
        for (const vision::TargetSummary& target : db->targets) {
            const auto found = picturesByName.find(target.name);
            if (found == picturesByName.end()) {
                err << pagesFolder.string() << ": no picture of " << target.name << " (" << target.name
                    << ".png, .jpg or .jpeg), a page of " << xml.string() << "\n";
                ok = false;
                continue;
            }
            if (found->second.size() > 1) {
                err << pagesFolder.string() << ": two pictures of " << target.name << " (" << found->second[0].filename().string()
                    << ", " << found->second[1].filename().string() << "); keep the one its tracker data was made from\n";
                ok = false;
                continue;
            }
            // Metres become millimetres here: 0.21 becomes 210. The pixel size is the one recorded
            // in the tracker data, not read from the picture, so that PrintBook can compare the
            // two.
            pages.push_back({target.name, xml, found->second[0], target.widthM * 1000.0, target.heightM * 1000.0,
                             target.imageWidth, target.imageHeight});
        }
    }
    // An empty list is not a failure here: it means the databases were read but hold no targets,
    // which the caller has to handle.
    if (!ok) return std::nullopt;
    return pages;
}

}  // namespace lp::tools
