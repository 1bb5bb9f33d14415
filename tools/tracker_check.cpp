/*
 * Compares the targets that the scenes' pages name, the targets that the tracker data holds, and
 * the pictures in pages/. CheckTrackerData first runs CheckPages on each scene, then goes through
 * the data files in tracker/ for targets that no page names, names held twice and pictures that do
 * not match. Both passes share one DataFiles, which keeps what it has read. The sets `told` and
 * `named` carry results from the first pass to the second, so the scenes have to be checked first.
 * What is found goes into the CheckReport.
 */
#include "tools/tracker_check.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <set>

#include "platform/ar/image_target_behaviour.h"
#include "platform/ar/vision/target_tools.h"
#include "platform/engine/asset_database.h"
#include "platform/engine/game_object.h"
#include "platform/engine/nearest_name.h"
#include "tools/book_pages.h"
#include "tools/checked_scene.h"

namespace lp::tools {

namespace {

// Copies keep modification times only to the second or two (FAT to two), and a checkout writes
// files in its own order: a picture this little newer was not changed after the data was made.
constexpr auto kTimeSlack = std::chrono::seconds(2);

// What is known of one data file after DataFiles::Read. Without a `summary`, Has() is false and
// Names() is empty, so callers look at `summary` first when they need to tell an unread file from
// one that lacks the target.
struct DataFile {
    std::string shown;  // relative to the content folder when inside it
    std::optional<vision::DatabaseSummary> summary;
    std::string problem;  // why there is no summary
    bool missing = false;

    bool Has(const std::string& target) const {
        return summary && std::any_of(summary->targets.begin(), summary->targets.end(),
                                      [&](const vision::TargetSummary& t) { return t.name == target; });
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (summary)
            for (const vision::TargetSummary& t : summary->targets) names.push_back(t.name);
        return names;
    }
};

// Each data file read once, however many pages name it.
class DataFiles {
public:
    explicit DataFiles(std::filesystem::path content) : content_(std::move(content)) {}

    // The reference stays valid while more files are read, because a std::map does not move its
    // entries. Pages keep pointers to these entries, so another container would have to keep that
    // promise too.
    DataFile& Read(const std::filesystem::path& xml) {
        std::error_code ec;
        // The key is the resolved path, so tracker/a.xml and tracker/../tracker/a.xml share one
        // entry. If resolving fails, the path tidied as text is the key.
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(xml, ec);
        const std::string key = (ec ? xml.lexically_normal() : canonical).string();
        if (auto found = files_.find(key); found != files_.end()) return found->second;
        DataFile& file = files_[key];
        std::error_code root;
        const std::filesystem::path folder = std::filesystem::weakly_canonical(content_, root);
        const std::filesystem::path relative = (ec ? xml.lexically_normal() : canonical).lexically_relative(root ? content_ : folder);
        // A relative path that is empty or starts with ".." lies outside the content folder, and
        // the path is then shown as given. This has to come before the next line, which overwrites
        // `ec`.
        file.shown = !relative.empty() && *relative.begin() != ".." ? relative.generic_string() : xml.string();
        file.missing = !std::filesystem::is_regular_file(xml, ec);
        if (file.missing) file.problem = "no tracker data at " + file.shown;
        else file.summary = vision::SummariseDatabase(xml, &file.problem);
        // The reader names files by the path it was given: shown from the content folder here.
        const std::string prefix = (root ? content_ : folder).string() + "/";
        // With content in /book, "/book/tracker/a.xml: bad" becomes "tracker/a.xml: bad". After an
        // erase the search goes on from the same place, as the text behind it has moved up.
        for (size_t at = file.problem.find(prefix); at != std::string::npos; at = file.problem.find(prefix, at))
            file.problem.erase(at, prefix.size());
        return file;
    }

private:
    std::filesystem::path content_;
    std::map<std::string, DataFile> files_;
};

std::vector<std::filesystem::path> TrackerXmls(const std::filesystem::path& content) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code given, a missing tracker folder yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(content / "tracker", ec))
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    // Directory order is unspecified. Sorting keeps the report in the same order from run to run,
    // and settles which of two files with the same target counts as the first.
    std::sort(files.begin(), files.end());
    return files;
}

struct Page {
    const CheckedScene* scene;
    const ar::ImageTargetBehaviour* behaviour;
    DataFile* data = nullptr;  // none when its dataFile names none, or one not on this machine
};

// The data file a page names, or none (its problem reported).
DataFile* PageData(const CheckedScene& scene, const ar::ImageTargetBehaviour& page, AssetDatabase& assets, DataFiles& files,
                   const std::vector<std::string>& bookFiles, std::set<std::string>& told, CheckReport& report) {
    // Not reported here: CheckPages still looks for this page's target in the data of the scene's
    // other pages.
    if (page.dataFile.empty()) return nullptr;
    std::filesystem::path xml;
    if (page.storageType == ar::StorageType::AbsolutePath) {
        xml = page.dataFile;
        std::error_code ec;
        // An absolute path may be right on another machine, so a missing file is a warning here,
        // while a path that fails to resolve in the content is an error.
        if (!std::filesystem::exists(xml, ec)) {
            report.Add(scene.At(page, "dataFile", Severity::Warning,
                                "tracker data \"" + page.dataFile + "\" is not on this machine, so its targets are not checked"));
            return nullptr;
        }
    } else {
        try {
            xml = assets.Resolve(page.dataFile);
        } catch (const AssetError& e) {
            report.Add(scene.At(page, "dataFile", Severity::Error, e.what()));
            return nullptr;
        }
    }
    DataFile& data = files.Read(xml);
    if (!data.summary) {
        // `told` holds the files already reported, by their shown name. CheckTrackerData looks in
        // it too, so that a broken file is not reported again in its own pass.
        if (!told.insert(data.shown).second) return nullptr;  // said at the first page that names it
        report.Add(scene.At(page, "dataFile", Severity::Error, data.problem,
                            data.missing ? NearestName(page.dataFile, bookFiles) : std::string()));
        return nullptr;
    }
    return &data;
}

void CheckPages(const CheckedScene& scene, AssetDatabase& assets, DataFiles& files, const std::vector<std::string>& bookFiles,
                std::set<std::string>& told, std::set<std::string>& named, CheckReport& report) {
    // All pages are gathered before the first is checked, because a target may be in the data of a
    // later page. `firstByName` points into this vector, so it must not grow after the loop that
    // fills it.
    std::vector<Page> pages;
    for (const Component* component : ComponentsOf(scene.roots))
        if (const auto* page = dynamic_cast<const ar::ImageTargetBehaviour*>(component))
            pages.push_back({&scene, page, PageData(scene, *page, assets, files, bookFiles, told, report)});

    std::map<std::string, const Page*> firstByName;
    for (const Page& page : pages) {
        const std::string& name = page.behaviour->targetName;
        // An empty name counts as blank too, since all_of is true for an empty range. The unsigned
        // char parameter matters: isspace is undefined for negative values, which bytes of UTF-8
        // text can be.
        const auto blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); });
        if (blank) {
            report.Add(scene.At(*page.behaviour, "targetName", Severity::Warning, "no targetName: this page is never found"));
            continue;
        }
        // Recorded before the checks below can skip the page, so a target with a problem reported
        // here is not also reported as used by no page.
        named.insert(name);
        // emplace keeps the existing entry, so the first page holds the name and each later one is
        // reported against it. The map is made anew for each scene: two scenes may use the same
        // target.
        if (const auto [first, isFirst] = firstByName.emplace(name, &page); !isFirst) {
            report.Add(scene.At(*page.behaviour, "targetName", Severity::Error,
                                "\"" + name + "\" is the target of " + first->second->behaviour->gameObject()->Path() +
                                    " too: the tracker shows only that page for it"));
            continue;
        }
        if (page.data && page.data->Has(name)) continue;
        // The tracker finds a target in any data file the scene loads.
        const Page* holder = nullptr;
        // The page itself cannot match, as its own data was ruled out just above. When several
        // others hold the target, the last of them is the one named.
        for (const Page& other : pages)
            if (other.data && other.data->Has(name)) holder = &other;
        if (holder) {
            report.Add(scene.At(*page.behaviour, "targetName", Severity::Warning,
                                "\"" + name + "\" is found only because " + holder->behaviour->gameObject()->Path() + " loads " +
                                    holder->data->shown + ": name that file in this page's dataFile"));
            continue;
        }
        if (!page.data && !page.behaviour->dataFile.empty()) continue;  // its data was the problem
        std::vector<std::string> candidates;
        for (const Page& other : pages)
            if (other.data)
                for (const std::string& n : other.data->Names()) candidates.push_back(n);
        // Without data at this point the page's dataFile is empty, which is what the second
        // message says. Suggestions come from the data of all the scene's pages.
        report.Add(scene.At(*page.behaviour, "targetName", Severity::Error,
                            page.data ? "no target \"" + name + "\" in " + page.data->shown
                                      : "no data file has target \"" + name + "\": this page names no dataFile",
                            NearestName(name, candidates)));
    }
}

// A file whose time cannot be read counts as the oldest possible: an unreadable picture is never
// newer than its data, while a .dat without a time makes any dated picture newer.
std::filesystem::file_time_type ModifiedAt(const std::filesystem::path& file) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type::min() : time;
}

// Each target's picture, the one `book print` prints and the data was made from.
void CheckPictures(const std::filesystem::path& content, const std::filesystem::path& xml, const DataFile& data,
                   CheckReport& report) {
    const auto pictures = PagePictures(content);
    std::filesystem::path dat = xml;
    dat.replace_extension(".dat");
    for (const vision::TargetSummary& target : data.summary->targets) {
        auto add = [&](const std::string& message) { report.Add({Severity::Warning, "", data.shown, "", "", target.name + ": " + message, {}}); };
        const auto found = pictures.find(target.name);
        if (found == pictures.end()) {
            add("no picture of it in pages/ (" + target.name + ".png or .jpg): book print needs the one the data was made from");
            continue;
        }
        if (found->second.size() > 1) {
            add("two pictures of it in pages/; keep the one its tracker data was made from");
            continue;
        }
        const std::filesystem::path& picture = found->second.front();
        const std::string shown = "pages/" + picture.filename().string();
        // Three outcomes: false is a mismatch, true ends the check even if the picture is newer,
        // and nullopt falls back to the times. An empty optional does not equal false, so it
        // reaches the second branch. There a picture 1 second newer than the .dat passes and one 5
        // seconds newer is reported.
        const std::optional<bool> madeFrom = MadeFromPicture(target, picture);
        if (madeFrom == false) add(shown + " is not the picture its tracker data was made from: build the data again");
        else if (!madeFrom && ModifiedAt(picture) > ModifiedAt(dat) + kTimeSlack)
            add(shown + " is newer than " + dat.filename().string() +
                ", which was made from it: build the tracker data again (lumipage targets build)");
    }
}

}  // namespace

std::optional<bool> MadeFromPicture(const vision::TargetSummary& target, const std::filesystem::path& picture) {
    if (!target.pictureCrc) return std::nullopt;
    const std::optional<std::uint32_t> crc = vision::FileCrc32(picture);
    if (!crc) return std::nullopt;
    return *crc == *target.pictureCrc;
}

void CheckTrackerData(const CheckedBook& book, CheckReport& report) {
    AssetDatabase assets(book.content());
    DataFiles files(book.content());
    const std::vector<std::filesystem::path> xmls = TrackerXmls(book.content());
    std::vector<std::string> bookFiles;
    // Spelt from the content folder, as NearestName compares these with the dataFile a page gives.
    for (const std::filesystem::path& xml : xmls) bookFiles.push_back("tracker/" + xml.filename().string());

    std::set<std::string> told, named;
    for (const auto& scene : book.scenes()) CheckPages(*scene, assets, files, bookFiles, told, named, report);

    std::map<std::string, std::string> fileOfTarget;
    // Only files in tracker/ get this pass. Data that a page names elsewhere is checked just for
    // that page's target.
    for (const std::filesystem::path& xml : xmls) {
        const DataFile& data = files.Read(xml);
        if (!data.summary) {
            if (!told.count(data.shown)) report.Add({Severity::Error, "", data.shown, "", "", data.problem, {}});
            continue;
        }
        for (const vision::TargetSummary& target : data.summary->targets) {
            if (!named.count(target.name))
                report.Add({Severity::Warning, "", data.shown, "", "",
                            target.name + ": no page of the scenes has this target (an ExtendedTrackableEventHandler with "
                                          "targetName \"" + target.name + "\"): finding it shows nothing",
                            {}});
            // The first file in sorted order keeps the name. If a.xml and b.xml both have "p1",
            // the warning is on b.xml and names a.xml.
            if (const auto [other, isFirst] = fileOfTarget.emplace(target.name, data.shown); !isFirst)
                report.Add({Severity::Warning, "", data.shown, "", "",
                            target.name + ": " + other->second + " has a target of this name too: the tracker cannot tell them apart",
                            {}});
        }
        CheckPictures(book.content(), xml, data, report);
    }
}

}  // namespace lp::tools
