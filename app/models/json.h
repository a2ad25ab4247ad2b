// JSON helpers shared by every record codec: the ordered JSON type, the
// decoding error and the strict scalar readers.
#pragma once

#include "app/common/app_exception.h"  // header only: the project's exception base

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex {

// Key order shows in what the app writes, so every codec uses ordered JSON.
using Json = nlohmann::ordered_json;
using Int = std::int64_t;

// A value of the wrong type or an unknown wire name met while decoding.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// FormatException (app/common/app_exception.h): bad user input that the
// caller shows as it is (YAML overrides, limits).

namespace json {

// Name of a JSON type for error texts; values are never quoted, since they
// may hold secrets.
std::string typeName(const Json& value);

[[noreturn]] void typeError(const char* expected, const Json& got);

// Integers come from any JSON number with the fraction dropped; a boolean
// or a number that does not fit 64 bits is an error, never a cast.
Int readInt(const Json& value);
double readDouble(const Json& value);
bool readBool(const Json& value);
std::string readText(const Json& value);
const Json& readObject(const Json& value);
const Json& readList(const Json& value);

// The entry under key, or nullptr when it is missing or null.
const Json* find(const Json& object, std::string_view key);

// Text form of any value as the override code needs it: texts as they are,
// everything else as compact JSON.
std::string textForm(const Json& value);

// True when value is an empty text, list or map.
bool isEmptyValue(const Json& value);

// Appends an entry whose key the caller knows to be new: ordered JSON looks
// every key up on insertion, which makes building large maps quadratic.
inline void appendNew(Json& object, std::string key, Json value) {
  auto& map = object.get_ref<Json::object_t&>();
  using Base = std::vector<std::pair<const std::string, Json>>;
  static_cast<Base&>(map).emplace_back(std::move(key), std::move(value));
}

// Sets key on an ordered object: an existing key keeps its place.
void set(Json& object, std::string_view key, Json value);

}  // namespace json
}  // namespace quorvex
