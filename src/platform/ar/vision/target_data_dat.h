#pragma once
// The .dat half of a book's tracker data: behind a header with magic, version, target count,
// payload length and the payload's CRC-32, everything the tracker needs that building can work
// out, so loading is a read. All numbers little-endian; sections start on 32-byte boundaries of
// the file.
//   header       "LPTRKDAT", u32 version (5), u32 targets, u64 payload bytes, u32 CRC-32, u32 0
//   index keys   u32 tables, u32 key bits, then tables × key bits u8 bit positions
//   targets      per target: u32 name bytes, the name, u32 image width, u32 image height,
//                f32 width m, f32 height m, u32 keypoints, f32 reference scale,
//                u32 reference width, u32 reference height, u32 reference bytes,
//                u32 1 when the page was made from a picture file (else 0), u32 the CRC-32 of
//                that file's bytes (else 0), u32 rivals, then per rival: u32 page (its place in the book), u32 features
//                shared, 9 × f64 the rival's page pixels to this page's (row by row)
//   keypoints    per keypoint of every target in turn: u16 x, u16 y (in 65536ths of the image's
//                width and height), f32 response, u8 octave, u8 flags (1: shared with another
//                page; 2: shared with the page's rivals only, and voting; never both),
//                u8 angle (in 256ths of a turn), u8 size (2^(n/16) pixels; 0: none)
//   descriptors  32 bytes per keypoint, in the same order
//   references   per target in turn, its reference picture as JPEG
// Every padding byte is 0.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ar/vision/target_data_xml.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// Throws TargetDataError (naming `fileName`) for features the reader would refuse. Index keys
// are chosen for the features when `db` holds none.
std::string EncodeTargetDat(const TargetDatabase& db, const std::string& fileName);

// Where the sections lie in the bytes DecodeTargetDat read.
struct DatLayout {
    std::string_view keypoints, descriptors, references;
};

// The database `xml` lists, with the features `bytes` hold for it. Every size is checked before
// it is used; throws TargetDataError naming `fileName` (and `xmlName` where the two disagree).
// The records' descriptors and reference pictures are read where they lie in `bytes`, which
// `owner` keeps alive. `checked`, when given, is handed each stretch of the payload once its
// checksum has gone over it, to let go of until it is read again.
TargetDatabase DecodeTargetDat(std::string_view bytes, std::shared_ptr<const void> owner, const XmlDatabase& xml,
                               const std::string& fileName, const std::string& xmlName, DatLayout* layout = nullptr,
                               const std::function<void(std::string_view)>& checked = {});

}  // namespace lp::vision
