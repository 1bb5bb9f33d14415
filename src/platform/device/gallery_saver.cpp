/*
 * Saves encoded image bytes as a numbered file in an album folder under the user's pictures. The
 * next number comes from the names already there, the bytes go to a scratch file in the same
 * folder, and a rename that refuses to overwrite gives that file its final name. Counting and
 * naming both go through the same marked template, so a name that was written is recognised on the
 * next save. The folder scan is only a starting guess; the rename decides who owns a number.
 */
#include "platform/device/gallery_saver.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/engine/global.h"
#include "platform/engine/services/atomic_file.h"
#include "platform/engine/services/process_spawn.h"

namespace lp::device {

namespace {

constexpr std::string_view kNumberMark = "{0}";

// Accepts a single path component, so joining it to a folder cannot lead out of that folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The template with its "{0}": one given, or " {0}" before the extension.
std::string Marked(const std::string& fileNameTemplate) {
    if (fileNameTemplate.find(kNumberMark) != std::string::npos) return fileNameTemplate;
    const size_t dot = fileNameTemplate.rfind('.');
    // A leading dot does not start an extension: "Photo.jpg" becomes "Photo {0}.jpg", but ".jpg"
    // becomes ".jpg {0}".
    if (dot == std::string::npos || dot == 0) return fileNameTemplate + " {0}";
    return fileNameTemplate.substr(0, dot) + " {0}" + fileNameTemplate.substr(dot);
}

std::string SystemError(int err) { return std::strerror(err); }

// A path xdg-user-dir printed: one absolute line; its home folder alone means none is set.
std::optional<std::filesystem::path> CheckedPicturesPath(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trailing line ends are already gone, so a newline still present means more than one line was
    // printed.
    if (text.empty() || text.front() != '/' || text.find('\n') != std::string::npos ||
        text.find('\0') != std::string::npos)
        return std::nullopt;
    std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    if (const char* home = std::getenv("HOME"); home && path == std::filesystem::path(home).lexically_normal())
        return std::nullopt;
    return path;
}

// A scratch name of its own in `folder`: the process and a count keep two saves apart.
std::filesystem::path ScratchIn(const std::filesystem::path& folder) {
    // The atomic count gives saves on different threads different names, and the process id
    // separates running processes.
    static std::atomic<unsigned> count{0};
    return folder / (".photo-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
}

// Moves `from` to `to` unless `to` exists: EEXIST then. Filesystems without the no-replace
// rename get a hard link (which also refuses an existing name) and an unlink.
int MoveIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean the flag or the call is not supported. Others, EEXIST among them, are
    // final and go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

GallerySaver& GallerySaver::Get() { return Global<GallerySaver>(); }

std::filesystem::path GallerySaver::DesktopPicturesFolder() {
    // Taken as it stands and ahead of the desktop's answer, so no program is started when it is
    // set.
    if (const char* set = std::getenv("LUMIPAGE_PICTURES_DIR"); set && *set) return set;
    if (auto printed = ReadProgramOutput("xdg-user-dir", {"PICTURES"}))
        if (auto path = CheckedPicturesPath(*printed)) return *path;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "Pictures";
}

std::filesystem::path GallerySaver::PicturesFolder() const {
    // A folder set on this object wins over the environment and xdg-user-dir.
    return picturesFolder_ ? *picturesFolder_ : DesktopPicturesFolder();
}

std::string GallerySaver::FileName(const std::string& fileNameTemplate, long n) {
    std::string name = Marked(fileNameTemplate);
    // Replaces the first mark only; NumberOf splits at the same one, so the two stay inverse.
    name.replace(name.find(kNumberMark), kNumberMark.size(), std::to_string(n));
    return name;
}

std::optional<long> GallerySaver::NumberOf(const std::string& fileNameTemplate, const std::string& fileName) {
    const std::string marked = Marked(fileNameTemplate);
    const size_t at = marked.find(kNumberMark);
    const std::string_view before(marked.data(), at), after(marked.data() + at + kNumberMark.size());
    // Requiring a longer name leaves room for at least one digit and keeps the two parts from
    // overlapping. With "Photo.jpg" the parts are "Photo " and ".jpg", 10 characters together, so
    // "Photo 12.jpg" at 12 leaves "12".
    if (fileName.size() <= before.size() + after.size() || !fileName.starts_with(before) || !fileName.ends_with(after))
        return std::nullopt;
    const std::string digits = fileName.substr(before.size(), fileName.size() - before.size() - after.size());
    // Nine digits at most keep std::stol from overflowing even where long has 32 bits. Longer
    // numbers are treated as foreign names.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stol(digits);
}

GallerySave GallerySaver::SaveImage(std::string_view bytes, const std::string& album, const std::string& fileNameTemplate) {
    GallerySave result;
    const std::filesystem::path folder = PicturesFolder() / album;
    // Checked before any folder is created, since an absolute album would replace the pictures
    // folder in the join above. Any number serves for the test, as digits cannot make a name less
    // plain.
    if (!IsPlainName(album) || !IsPlainName(FileName(fileNameTemplate, 1))) {
        result.error = "Cannot save the photo: the album \"" + album + "\" and file name \"" + fileNameTemplate +
                       "\" must be plain names";
        return result;
    }
    const auto fail = [&](const std::string& why) {
        result.error = "Cannot save the photo into " + folder.string() + ": " + why;
        return result;
    };
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());

    // One past the highest number found, so gaps stay unfilled: with 3 and 7 present the photo
    // gets 8.
    long next = 1;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (auto n = NumberOf(fileNameTemplate, entry.path().filename().string()); n && *n >= next) next = *n + 1;
    if (ec) return fail(ec.message());

    // Written and flushed under a scratch name first: a failure leaves no half photo.
    const std::filesystem::path scratch = ScratchIn(folder);
    std::string why;
    // The scratch file sits in the target folder because neither a rename nor a hard link can
    // cross filesystems.
    if (!WriteFileAtomically(scratch, bytes, &why)) {
        ::unlink(scratch.c_str());  // it may have got as far as its name
        return fail(why);
    }
    // Another writer may take a number meanwhile: then the next one is tried.
    for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
        const std::filesystem::path file = folder / FileName(fileNameTemplate, next);
        const int err = MoveIfFree(scratch, file);
        // The scratch file is still in place after a refusal, so the same bytes are offered under
        // the next number.
        if (err == EEXIST) continue;
        if (err != 0) {
            ::unlink(scratch.c_str());
            return fail(SystemError(err));
        }
        // Flushes the folder so the new name survives a crash. This is best effort: the photo
        // counts as saved even if the folder cannot be opened.
        if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        result.saved = true;
        result.file = file;
        return result;
    }
    ::unlink(scratch.c_str());
    // Reached when 1000 numbers in a row were taken between the scan and the rename.
    return fail("no free file name");
}

}  // namespace lp::device
