#pragma once
// What both tracker data files allow, in one place, so the writer refuses exactly what the
// reader would and every size is bounded before anything is allocated from it.
#include <cstdint>
#include <string>
#include <string_view>

namespace lp::vision::target_data {

inline constexpr std::uint32_t kXmlVersion = 2;
inline constexpr std::uint32_t kDatVersion = 5;
inline constexpr std::uint32_t kMaxKeypoints = 200000;  // per target
inline constexpr std::uint32_t kMaxNameBytes = 1024;
inline constexpr std::uint32_t kMaxRivals = 64;  // per target
inline constexpr std::uint32_t kMaxSide = 16384;  // page image and reference picture, in pixels
inline constexpr std::uint64_t kMaxReferenceBytes = std::uint64_t{64} << 20;

// Empty when `name` will do as a target or database name (UTF-8, no control characters,
// 1..kMaxNameBytes bytes), else the reason it will not.
std::string NameProblem(std::string_view name);

// NameProblem, and also the name must do as a file stem: no path separators, not "." or "..".
std::string DatabaseNameProblem(std::string_view name);

// `text` quoted for a message: control characters and broken UTF-8 escaped, long text cut short.
std::string Quoted(std::string_view text);

bool IsPositiveFinite(float value);

}  // namespace lp::vision::target_data
