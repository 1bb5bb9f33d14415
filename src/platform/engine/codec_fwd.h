#pragma once
// What a header needs to give its types a content form without reading the JSON library: the
// Codec and EnumNames templates and Json, declared. The bodies live in codec.h, which only the
// files that read or write content include.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <utility>

namespace lp {

using Json = nlohmann::json;
class ReadContext;

// Codec<T>: reads an authored T from JSON and writes it back (codec.h).
template <class T, class = void>
struct Codec;

// Enums: specialise EnumNames<E>::entries as an array of {name, value} pairs.
template <class E>
struct EnumNames;

}  // namespace lp
