/*
 * Gives the record codecs strict reads of JSON values. Each reader checks the type first and
 * reports a mismatch through typeError, which throws a DecodeError naming types but no values.
 * find instead answers nullptr for an absent entry, which leaves it to the caller whether that is
 * an error.
 */
#include "app/models/json.h"

#include <cmath>

namespace quorvex::json {

std::string typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void typeError(const char* expected, const Json& got) {
  throw DecodeError(std::string("expected ") + expected + ", got " + typeName(got));
}

Int readInt(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer: return value.get<Int>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // The parser stores non-negative integers as unsigned, so ordinary counts pass here too;
      // above INT64_MAX the cast would turn them negative.
      if (u > static_cast<std::uint64_t>(INT64_MAX)) throw DecodeError("number out of range");
      return static_cast<Int>(u);
    }
    case Json::value_t::number_float: {
      // Truncation goes toward zero, 3.9 to 3 and -3.9 to -3, and comes before the range test. The
      // lower bound itself fits, hence < there and >= above.
      const double d = std::trunc(value.get<double>());
      // 2^63 is exactly representable; anything at or past it does not fit.
      if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        throw DecodeError("number out of range");
      return static_cast<Int>(d);
    }
    default: typeError("a number", value);
  }
}

double readDouble(const Json& value) {
  if (!value.is_number()) typeError("a number", value);
  return value.get<double>();
}

bool readBool(const Json& value) {
  if (!value.is_boolean()) typeError("a boolean", value);
  return value.get<bool>();
}

std::string readText(const Json& value) {
  if (!value.is_string()) typeError("a text", value);
  return value.get<std::string>();
}

// Returns the argument itself, not a copy, so the result must not outlive the value passed in.
const Json& readObject(const Json& value) {
  if (!value.is_object()) typeError("a map", value);
  return value;
}

const Json& readList(const Json& value) {
  if (!value.is_array()) typeError("a list", value);
  return value;
}

const Json* find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // Points into the object: ordered JSON keeps its entries in a vector, so adding a key may leave
  // this pointer dangling.
  return &*it;
}

std::string textForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isEmptyValue(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  // Numbers, booleans and null never count as empty, so 0 and false give false.
  if (value.is_array() || value.is_object()) return value.empty();
  return false;
}

void set(Json& object, std::string_view key, Json value) {
  // A null object becomes a map here and a new key goes to the end; any other non-map value makes
  // operator[] throw.
  object[std::string(key)] = std::move(value);
}

}  // namespace quorvex::json
