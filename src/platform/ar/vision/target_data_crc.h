#pragma once
// CRC-32 (IEEE polynomial, reflected, ~0 in and out), computed by zlib: the .dat checksum.
#include <cstdint>
#include <string_view>

namespace lp::vision {

// `crc`: the CRC of what came before `bytes`, to go on from.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace lp::vision
