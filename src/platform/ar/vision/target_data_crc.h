#pragma once
// CRC-32 (IEEE polynomial, reflected, ~0 in and out), computed by zlib: the .dat checksum.
#include <cstdint>
#include <string_view>

namespace lp::vision {

std::uint32_t Crc32(std::string_view bytes);

}  // namespace lp::vision
