// Small state records of batch updates and selections.
#pragma once

#include "app/models/record.h"


#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvex {

// The columns are type, member, JSON key, default and the codec that reads and writes the field.
#define QV_UPDATING_MESSAGE_FIELDS(F)                  \
  F(std::string, label, "label", "", record::Std)      \
  F(std::string, message, "message", "", record::Std)

// One line of a batch update's result.
struct UpdatingMessage {
  QV_RECORD(UpdatingMessage, QV_UPDATING_MESSAGE_FIELDS)
};

// ---- SelectValue -------------------------------------------------------------

namespace record {
// Names a value's type for debug text and hashing. The containers below are specialisations that
// call back into this template, so an optional list of Int reads "List<int>?".
template <class T>
struct ValueTypeName {
  static std::string get() {
    if constexpr (Record<T>) {
      return std::string(T::typeName);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "String";
    } else if constexpr (std::is_same_v<T, Int>) {
      return "int";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "bool";
    } else if constexpr (std::is_same_v<T, double>) {
      return "double";
    } else if constexpr (TabledEnum<T>) {
      // All enumerations share one name here, as all unlisted types share "Object"; the name alone
      // does not identify a type.
      return "enum";
    } else {
      return "Object";
    }
  }
};
template <class T>
struct ValueTypeName<std::vector<T>> {
  static std::string get() { return "List<" + ValueTypeName<T>::get() + ">"; }
};
template <class T>
struct ValueTypeName<OrderedSet<T>> {
  static std::string get() { return "Set<" + ValueTypeName<T>::get() + ">"; }
};
// Key and value are named in turn, so a map from text to bool reads "Map<String, bool>".
template <class K, class V>
struct ValueTypeName<OrderedMap<K, V>> {
  static std::string get() { return "Map<" + ValueTypeName<K>::get() + ", " + ValueTypeName<V>::get() + ">"; }
};
template <class T>
struct ValueTypeName<std::optional<T>> {
  static std::string get() { return ValueTypeName<T>::get() + "?"; }
};
}  // namespace record

// Wraps a selected value so that two results compare by content (lists
// element by element, in order).
template <class T>
struct SelectValue {
  // The braces give plain types a defined start, such as 0 or false.
  T value{};

  // Compares only values of the same T, through that type's own ==.
  bool operator==(const SelectValue&) const = default;
  std::size_t hash() const {
    // The type name is mixed in so that equal-looking values of different types, such as two empty
    // lists, tend to hash apart. The codec's hash has to agree with ==, or equal selections would
    // land in different buckets.
    return record::mix(std::hash<std::string>{}(record::ValueTypeName<T>::get()), record::Codec<T>::hash(value));
  }
  // "SelectValue<List<Rule>>(value: [...])"
  std::string debugText() const {
    std::string out = "SelectValue<" + record::ValueTypeName<T>::get() + ">(value: ";
    record::Codec<T>::debug(out, value);
    out += ')';
    return out;
  }
};

}  // namespace quorvex
