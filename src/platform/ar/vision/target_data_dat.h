#pragma once
// The .dat half of a book's tracker data: per target, its features and reference picture, behind
// a header with magic, version, target count, payload length and the payload's CRC-32. All
// numbers little-endian.
#include <string>
#include <string_view>

#include "platform/ar/vision/target_data_xml.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// Throws TargetDataError (naming `fileName`) for features the reader would refuse.
std::string EncodeTargetDat(const TargetDatabase& db, const std::string& fileName);

// The database `xml` lists, with the features `bytes` hold for it. Every size is checked before
// it is used; throws TargetDataError naming `fileName` (and `xmlName` where the two disagree).
TargetDatabase DecodeTargetDat(std::string_view bytes, const XmlDatabase& xml, const std::string& fileName,
                               const std::string& xmlName);

}  // namespace lp::vision
