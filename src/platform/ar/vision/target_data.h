#pragma once
// A book's tracker data on disk: DIR/NAME.xml lists the pages for a person to read (names,
// printed sizes, image sizes); DIR/NAME.dat beside it holds each page's features and its
// reference picture, versioned and checksummed.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// One clear message naming the file and the reason: "books/Book.dat: checksum mismatch (file is corrupt)".
class TargetDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes dir/<db.name>.xml and dir/<db.name>.dat, each atomically; creates dir. Nothing is written
// unless the whole database would read back.
void WriteDatabase(const TargetDatabase& db, const std::filesystem::path& dir);

// Reads the .xml and the .dat beside it (same stem).
TargetDatabase ReadDatabase(const std::filesystem::path& xmlPath);

// The same from memory; the names are only used in messages.
TargetDatabase ParseDatabase(std::string_view xmlText, std::string_view datBytes, const std::string& xmlName,
                             const std::string& datName);

}  // namespace lp::vision
