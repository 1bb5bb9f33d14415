#pragma once
// The .xml half of a book's tracker data: what a person reads, and what the .dat must agree with.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

struct XmlTarget {
    std::string name;
    float widthM = 0, heightM = 0;
    int imageWidth = 0, imageHeight = 0;
};

struct XmlDatabase {
    std::string name;
    std::vector<XmlTarget> targets;
};

// Tolerant of layout (attribute order, whitespace, comments, an optional XML declaration), strict
// about content. Throws TargetDataError starting with `fileName`.
XmlDatabase ParseTargetXml(std::string_view text, const std::string& fileName);

// The text WriteDatabase stores; throws TargetDataError (naming `fileName`) for names or sizes
// the reader would refuse.
std::string FormatTargetXml(const TargetDatabase& db, const std::string& fileName);

}  // namespace lp::vision
