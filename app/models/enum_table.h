// One table per enumeration gives its values in declaration order, their
// names and their wire names; every codec reads and writes through it.
//
//   #define QV_MODE_VALUES(V, W) V(rule) V(global) W(fakeIp, "fake-ip")
//   QV_ENUM(Mode, QV_MODE_VALUES)
//
// V(name) is a value whose wire name is its name, W(name, wire) one with its
// own wire name. The macro declares `enum class Mode` and its table.
#pragma once

#include "app/models/json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

template <class E>
struct EnumEntry {
  E value;
  std::string_view name;
  std::string_view wire;
};

template <class E>
struct EnumTraits;  // specialised by QV_ENUM

template <class E>
concept TabledEnum = requires { EnumTraits<E>::entries; };

template <TabledEnum E>
constexpr const auto& enumEntries() {
  return EnumTraits<E>::entries;
}

template <TabledEnum E>
constexpr std::size_t enumIndex(E value) {
  return static_cast<std::size_t>(value);
}

template <TabledEnum E>
constexpr std::string_view enumName(E value) {
  return EnumTraits<E>::entries[enumIndex(value)].name;
}

template <TabledEnum E>
constexpr std::string_view enumWire(E value) {
  return EnumTraits<E>::entries[enumIndex(value)].wire;
}

template <TabledEnum E>
std::vector<E> enumValues() {
  std::vector<E> out;
  for (const auto& e : EnumTraits<E>::entries) out.push_back(e.value);
  return out;
}

template <TabledEnum E>
std::optional<E> enumFromWire(std::string_view wire) {
  for (const auto& e : EnumTraits<E>::entries)
    if (e.wire == wire) return e.value;
  return std::nullopt;
}

template <TabledEnum E>
std::optional<E> enumFromName(std::string_view name) {
  for (const auto& e : EnumTraits<E>::entries)
    if (e.name == name) return e.value;
  return std::nullopt;
}

// "Mode.rule"
template <TabledEnum E>
std::string enumDebug(E value) {
  return std::string(EnumTraits<E>::typeName) + "." + std::string(enumName(value));
}

std::string supportedWireNames(const std::vector<std::string_view>& wires);

// Strict read of a wire name: a non-text or an unknown name fails, and the
// message names the value and lists the supported wire names.
template <TabledEnum E>
E enumFromJson(const Json& value) {
  const std::string text = json::readText(value);
  if (auto e = enumFromWire<E>(text)) return *e;
  std::vector<std::string_view> wires;
  for (const auto& e : EnumTraits<E>::entries) wires.push_back(e.wire);
  throw DecodeError("Invalid " + std::string(EnumTraits<E>::typeName) + " value: " + text +
                    "; supported: " + supportedWireNames(wires));
}

template <class E, std::size_t N>
constexpr bool enumTableInOrder(const EnumEntry<E> (&entries)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(entries[i].value) != i) return false;
  return true;
}

}  // namespace quorvex

#define QV_ENUM_DECL_V(name) name,
#define QV_ENUM_DECL_W(name, wire) name,
#define QV_ENUM_ENTRY_V(name) ::quorvex::EnumEntry<Enum>{Enum::name, #name, #name},
#define QV_ENUM_ENTRY_W(name, wire) ::quorvex::EnumEntry<Enum>{Enum::name, #name, wire},

// Must be used inside namespace quorvex.
#define QV_ENUM(Name, VALUES)                                                         \
  enum class Name { VALUES(QV_ENUM_DECL_V, QV_ENUM_DECL_W) };                         \
  template <>                                                                         \
  struct EnumTraits<Name> {                                                           \
    using Enum = Name;                                                                \
    static constexpr std::string_view typeName = #Name;                               \
    static constexpr EnumEntry<Name> entries[] = {VALUES(QV_ENUM_ENTRY_V, QV_ENUM_ENTRY_W)}; \
    static_assert(enumTableInOrder(entries));                                         \
  };
