/*
 * Runs zlib's CRC-32 over a byte view, going on from the value passed in.
 */
#include "platform/ar/vision/target_data_crc.h"

#include <zlib.h>

namespace lp::vision {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace lp::vision
