// The gallery saver on real folders: numbered names that never repeat nor overwrite, names that
// are not paths refused, a folder it cannot write to named in one error with nothing left
// behind, and the pictures folder xdg-user-dir names taken only when it is a path.
#include "platform/device/gallery_saver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <set>

#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::device {
namespace {

namespace fs = std::filesystem;

// Gives bare names, sorted by the set, so a comparison does not depend on the order the folder is
// read in. The error code stops a folder that cannot be opened from throwing; it then counts as
// empty.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// Reads in binary so the bytes come back as written. A file that cannot be opened gives an empty
// string, not an error.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The saver is reached through Get() and not built here, so the constructor points it at this
// test's own folder. The members are built before the constructor's body runs, so temp is ready
// when pictures() is called.
class GallerySaverTest : public ::testing::Test {
protected:
    GallerySaverTest() { saver().SetPicturesFolder(pictures()); }
    GallerySaver& saver() { return GallerySaver::Get(); }
    // Only names the path and creates nothing: tests make the folder themselves, or put a plain
    // file in its place.
    fs::path pictures() const { return temp.root() / "Pictures"; }

    test::TempContent temp;
    Runtime runtime;
};

// With 7 taken, the next number is 8, not the free 1, so numbering goes on from the highest one
// found. "image x.png" fits the template but for its number and must neither stop nor shift the
// count.
TEST_F(GallerySaverTest, EachPhotoGetsTheNextNumberAndNoneIsOverwritten) {
    const fs::path album = pictures() / "My Album";
    fs::create_directories(album);
    std::ofstream(album / "image 7.png") << "kept";
    std::ofstream(album / "image x.png") << "not one of its numbers";
    for (const char* photo : {"first", "second"}) {
        const GallerySave save = saver().SaveImage(photo, "My Album", "image {0}.png");
        ASSERT_TRUE(save.saved) << save.error;
        EXPECT_EQ(Contents(save.file), photo);
    }
    // Compares the whole folder, so a stray scratch file would fail the test as well.
    EXPECT_EQ(FilesIn(album), (std::set<std::string>{"image 7.png", "image 8.png", "image 9.png", "image x.png"}));
    EXPECT_EQ(Contents(album / "image 7.png"), "kept");
    EXPECT_EQ(Contents(album / "image 9.png"), "second");
}

// A template without {0} gets a space and the number before its extension, or at its end when it
// has none: "photo.png" gives "photo 1.png".
TEST_F(GallerySaverTest, TemplatesFillTheirNumberWhereItIsOrBeforeTheExtension) {
    struct Case {
        const char* fileNameTemplate;
        const char* first;
        const char* second;
    } cases[] = {{"image {0}.png", "image 1.png", "image 2.png"},
                 {"{0}-booth.png", "1-booth.png", "2-booth.png"},
                 {"photo.png", "photo 1.png", "photo 2.png"},
                 {"photo", "photo 1", "photo 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileNameTemplate);
        // The template doubles as the album name, which gives each case an empty folder of its
        // own; in a shared one, "photo.png" and the others could disturb each other's count.
        const GallerySave a = saver().SaveImage("a", c.fileNameTemplate, c.fileNameTemplate);
        const GallerySave b = saver().SaveImage("b", c.fileNameTemplate, c.fileNameTemplate);
        ASSERT_TRUE(a.saved && b.saved) << a.error << b.error;
        EXPECT_EQ(a.file.filename(), c.first);
        EXPECT_EQ(b.file.filename(), c.second);
    }
}

TEST_F(GallerySaverTest, AlbumsAndTemplatesThatArePathsAreRefused) {
    for (const auto& [album, name] : std::vector<std::pair<std::string, std::string>>{
             {"../Escaped", "image {0}.png"}, {"..", "image {0}.png"}, {"", "image {0}.png"},
             {"My Album", "../image {0}.png"}, {"My Album", "sub/image {0}.png"}}) {
        SCOPED_TRACE(album + " / " + name);
        const GallerySave save = saver().SaveImage("x", album, name);
        EXPECT_FALSE(save.saved);
        EXPECT_NE(save.error.find("plain names"), std::string::npos) << save.error;
    }
    // These are the places the refused names would have reached: "../Escaped" lies beside the
    // pictures folder, and an empty album would put the photo straight into it.
    EXPECT_FALSE(fs::exists(temp.root() / "Escaped"));
    EXPECT_FALSE(fs::exists(pictures() / "image 1.png"));
}

TEST_F(GallerySaverTest, AFolderItCannotWriteIsNamedInOneErrorAndNothingIsLeft) {
    // A file where the pictures folder should be: no album can be made there, root or not.
    std::ofstream(pictures()) << "a file";
    const GallerySave save = saver().SaveImage("photo", "My Album", "image {0}.png");
    EXPECT_FALSE(save.saved);
    EXPECT_NE(save.error.find((pictures() / "My Album").string()), std::string::npos) << save.error;
    // One error means one line of text, even though both making the folder and writing the photo
    // are impossible here.
    EXPECT_EQ(save.error.find('\n'), std::string::npos);
    EXPECT_EQ(Contents(pictures()), "a file");
}

TEST_F(GallerySaverTest, AWriteCutShortLeavesNeitherAPhotoNorAScratchFile) {
    const fs::path album = pictures() / "My Album";
    fs::create_directories(album);
    // Files may not grow past 1 KB for a moment: the write fails part way.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error the saver can report.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KB against a limit of 1 KB, so the write cannot finish.
    const GallerySave save = saver().SaveImage(std::string(64 * 1024, 'p'), "My Album", "image {0}.png");
    // Limit and handler go back before the checks, so that the limit covers the save alone and not
    // what the test run writes itself.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(save.saved);
    EXPECT_NE(save.error.find(album.string()), std::string::npos) << save.error;
    EXPECT_TRUE(FilesIn(album).empty());
}

// xdg-user-dir is run from PATH; these tests put their own there.
class DesktopPicturesFolder : public ::testing::Test {
protected:
    // Keeps the variables the tests change. The override is removed because it would win over
    // xdg-user-dir, PATH gets the temp folder in front so that the script there is found first,
    // and HOME moves so that the fallback is a known path.
    DesktopPicturesFolder() {
        if (const char* set = std::getenv("LUMIPAGE_PICTURES_DIR")) saved_ = set;
        unsetenv("LUMIPAGE_PICTURES_DIR");
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("PATH", (temp.root().string() + ":" + path_).c_str(), 1);
        setenv("HOME", (temp.root() / "home").c_str(), 1);
    }
    ~DesktopPicturesFolder() override {
        setenv("PATH", path_.c_str(), 1);
        setenv("HOME", home_.c_str(), 1);
        if (saved_) setenv("LUMIPAGE_PICTURES_DIR", saved_->c_str(), 1);
    }
    void Prints(const std::string& output) {
        const fs::path script = temp.root() / "xdg-user-dir";
        std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = PICTURES ] || exit 1\nprintf '%s' '" << output << "'\n";
        // A new file is not executable, and without that bit it could not be run from PATH.
        fs::permissions(script, fs::perms::owner_all);
    }
    test::TempContent temp;
    std::optional<std::string> saved_;
    std::string path_, home_;
};

// One trailing newline is dropped and the slash before it kept. A relative path, two lines, the
// home folder itself or no output at all lead to Pictures under HOME.
TEST_F(DesktopPicturesFolder, XdgUserDirIsTakenOnlyWhenItPrintsOneAbsolutePath) {
    const fs::path fallback = temp.root() / "home" / "Pictures";
    struct Case {
        std::string printed;
        fs::path expected;
    } cases[] = {{"/srv/photos/\n", "/srv/photos/"},
                 {"relative/photos\n", fallback},
                 {"/srv/a\n/srv/b\n", fallback},
                 {(temp.root() / "home").string() + "\n", fallback},  // its answer when nothing is set
                 {"", fallback}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        Prints(c.printed);
        EXPECT_EQ(GallerySaver::DesktopPicturesFolder(), c.expected);
    }
    // The script still prints nothing from the last case, which alone would give the fallback, so
    // this shows that the variable comes first.
    setenv("LUMIPAGE_PICTURES_DIR", "/tmp/set-by-test", 1);
    EXPECT_EQ(GallerySaver::DesktopPicturesFolder(), "/tmp/set-by-test");
}

// The printed text must be taken as data. If it went through a shell again, $(touch pwned) would
// create that file in the current folder and the path would be cut at the semicolon.
TEST_F(DesktopPicturesFolder, APathWithShellWordsStaysOnePath) {
    Prints("/srv/$(touch pwned); photos\n");
    EXPECT_EQ(GallerySaver::DesktopPicturesFolder(), "/srv/$(touch pwned); photos");
    EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
}  // namespace lp::device
