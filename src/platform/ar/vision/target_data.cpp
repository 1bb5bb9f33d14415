#include "platform/ar/vision/target_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ar/vision/mapped_file.h"
#include "platform/ar/vision/target_data_dat.h"
#include "platform/ar/vision/target_data_rules.h"
#include "platform/ar/vision/target_data_xml.h"
#include "platform/engine/services/atomic_file.h"

namespace lp::vision {
namespace {

std::string ReadWholeFile(const std::filesystem::path& path) {
    const auto fail = [&](int err) -> TargetDataError {
        return TargetDataError(path.string() + ": cannot read (" + std::strerror(err) + ")");
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw fail(errno);
    std::string contents;
    char buffer[1 << 16];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        contents.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get())) throw fail(errno);
    return contents;
}

std::filesystem::path DatPathFor(const std::filesystem::path& xmlPath) {
    std::filesystem::path dat = xmlPath;
    dat.replace_extension(".dat");
    return dat;
}

}  // namespace

void WriteDatabase(const TargetDatabase& db, const std::filesystem::path& dir) {
    // The name becomes the file stem, so it may not reach outside `dir`.
    if (const std::string problem = target_data::DatabaseNameProblem(db.name); !problem.empty())
        throw TargetDataError(dir.string() + ": cannot write tracker database " + target_data::Quoted(db.name) + ": " +
                              problem);

    const std::filesystem::path xmlPath = dir / (db.name + ".xml");
    const std::filesystem::path datPath = dir / (db.name + ".dat");
    // Both made before either is written: a database the reader would refuse leaves the folder as it was.
    const std::string xml = FormatTargetXml(db, xmlPath.string());
    const std::string dat = EncodeTargetDat(db, datPath.string());
    std::string error;
    if (!WriteFileAtomically(datPath, dat, &error)) throw TargetDataError(datPath.string() + ": " + error);
    if (!WriteFileAtomically(xmlPath, xml, &error)) throw TargetDataError(xmlPath.string() + ": " + error);
}

TargetDatabase ReadDatabase(const std::filesystem::path& xmlPath) {
    const std::filesystem::path datPath = DatPathFor(xmlPath);
    // The .xml first: its faults are the ones a person can fix by hand.
    const XmlDatabase xml = ParseTargetXml(ReadWholeFile(xmlPath), xmlPath.string());
    std::string error;
    const std::shared_ptr<const MappedFile> dat = MappedFile::Open(datPath, &error);
    if (!dat) throw TargetDataError(datPath.string() + ": cannot read (" + error + ")");
    DatLayout layout;
    const auto release = [&](std::string_view part) { dat->Release(part); };
    TargetDatabase db = DecodeTargetDat(dat->bytes(), dat, xml, datPath.string(), xmlPath.string(), &layout, release);
    // The keypoints copied out and the pictures' headers read: only the descriptors are in use
    // until a page's picture is decoded.
    dat->Release(layout.keypoints);
    dat->Release(layout.references);
    return db;
}

TargetDatabase ParseDatabase(std::string_view xmlText, std::string_view datBytes, const std::string& xmlName,
                             const std::string& datName) {
    const XmlDatabase xml = ParseTargetXml(xmlText, xmlName);
    const auto dat = std::make_shared<const std::string>(datBytes);
    return DecodeTargetDat(*dat, dat, xml, datName, xmlName);
}

}  // namespace lp::vision
