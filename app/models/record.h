// Record machinery. A record's fields are listed once, in an X-macro; that
// list declares the members with their defaults and drives everything else:
// equality (defaulted over the members), hash, copy-with, the debug text
// "Name(field: value, ...)", toJson and the strict fromJson. Salvaging
// (salvage.h) wraps the strict decoder, so it follows the same list.
//
//   #define QV_NTP_FIELDS(F)
//     F(bool, enable, "enable", false, record::Std)
//     F(Int, port, "port", 123, record::Std)
// (each line of the list but the last ends in a backslash)
//   struct Ntp {
//     QV_RECORD(Ntp, QV_NTP_FIELDS)
//   };
//   // in the .cpp file, where the templates are instantiated once:
//   QV_RECORD_IMPL(Ntp)
//
// F(type, member, JSON key, default, policy). A type with a comma needs an
// alias; a default with a comma needs parentheses. The policy decides how
// one field is read, written and shown:
//   record::Std       missing or null keeps the default; written always
//   record::OmitNull  like Std, but a null optional is not written
//   record::Secret    shown as "***" in the debug text
//   record::SetFlag   shown only as <set> or <unset>
//   record::EnumOrDefault  an unknown wire name keeps the default
// A record's own policy is a struct with the three static templates of Std
// (decode sees the whole object, so legacy readers fit in one). Shared ones
// live beside their records: record::KeySet (override_keys.h, lenient key
// sets), record::SafeSection (profile_overrides.h, a section salvaged on its
// own), record::TunCoreForm (core_params.h).
// QV_RECORD_IMPL_NO_DECODE leaves fromJson to the record (legacy fix-ups).
// A record whose identity a copy must not change declares
//   static void keepFixed(Name& copy, const Name& original);
// and copyWith puts those fields back after the edit.
//
// Adding a record: its field list and struct in a header of this folder,
// QV_RECORD_IMPL in its .cpp file, a safe entry point through
// decodeSalvaging (salvage.h) when stored data is read with one, a line in
// the registry of tools/qv_devtool/area_model.cpp, and a table test.
#pragma once

#include "app/models/enum_table.h"
#include "app/models/json.h"
#include "app/models/ordered.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quorvex {

using TextList = std::vector<std::string>;
using IntList = std::vector<Int>;
using TextMap = OrderedMap<std::string, std::string>;

namespace record {

template <class R>
concept Record = requires { R::fields(); };
template <class R>
concept HasFixed = requires(R& copy, const R& original) { R::keepFixed(copy, original); };
template <class R>
void keepFixedFields(R& copy, const R& original) {
  if constexpr (HasFixed<R>) R::keepFixed(copy, original);
}

inline std::size_t mix(std::size_t h, std::size_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

void appendDouble(std::string& out, double v);
// Texts in debug output: URL user info and query values are masked.
void appendDebugText(std::string& out, const std::string& v);

template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
  static bool decode(const Json& j) { return json::readBool(j); }
  static Json encode(bool v) { return v; }
  static void debug(std::string& o, bool v) { o += v ? "true" : "false"; }
  static std::size_t hash(bool v) { return v ? 1 : 2; }
};
template <>
struct Codec<Int> {
  static Int decode(const Json& j) { return json::readInt(j); }
  static Json encode(Int v) { return v; }
  static void debug(std::string& o, Int v) { o += std::to_string(v); }
  static std::size_t hash(Int v) { return std::hash<Int>{}(v); }
};
template <>
struct Codec<double> {
  static double decode(const Json& j) { return json::readDouble(j); }
  static Json encode(double v) { return v; }
  static void debug(std::string& o, double v) { appendDouble(o, v); }
  static std::size_t hash(double v) { return std::hash<double>{}(v); }
};
template <>
struct Codec<std::string> {
  static std::string decode(const Json& j) { return json::readText(j); }
  static Json encode(const std::string& v) { return v; }
  static void debug(std::string& o, const std::string& v) { appendDebugText(o, v); }
  static std::size_t hash(const std::string& v) { return std::hash<std::string>{}(v); }
};
template <>
struct Codec<Json> {
  static Json decode(const Json& j) { return j; }
  static Json encode(const Json& v) { return v; }
  static void debug(std::string& o, const Json& v) { o += v.dump(); }
  static std::size_t hash(const Json& v) { return std::hash<Json>{}(v); }
};
template <class E>
struct Codec<E, std::enable_if_t<TabledEnum<E>>> {
  static E decode(const Json& j) { return enumFromJson<E>(j); }
  static Json encode(E v) { return std::string(enumWire(v)); }
  static void debug(std::string& o, E v) { o += enumDebug(v); }
  static std::size_t hash(E v) { return static_cast<std::size_t>(v) + 11; }
};
template <class R>
struct Codec<R, std::enable_if_t<Record<R>>> {
  // A nested record (a list item, a map value) must be a map.
  static R decode(const Json& j) { return R::fromJson(json::readObject(j)); }
  static Json encode(const R& v) { return v.toJson(); }
  static void debug(std::string& o, const R& v) { o += v.debugText(); }
  static std::size_t hash(const R& v) { return v.hash(); }
};
template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> decode(const Json& j) {
    if (j.is_null()) return std::nullopt;
    return Codec<T>::decode(j);
  }
  static Json encode(const std::optional<T>& v) { return v ? Codec<T>::encode(*v) : Json(); }
  static void debug(std::string& o, const std::optional<T>& v) {
    if (v) Codec<T>::debug(o, *v); else o += "null";
  }
  static std::size_t hash(const std::optional<T>& v) { return v ? mix(3, Codec<T>::hash(*v)) : 3; }
};
template <class T>
struct Codec<std::vector<T>> {
  static std::vector<T> decode(const Json& j) {
    std::vector<T> out;
    for (const auto& item : json::readList(j)) out.push_back(Codec<T>::decode(item));
    return out;
  }
  static Json encode(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(Codec<T>::encode(item));
    return out;
  }
  static void debug(std::string& o, const std::vector<T>& v) {
    o += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) o += ", ";
      Codec<T>::debug(o, v[i]);
    }
    o += ']';
  }
  static std::size_t hash(const std::vector<T>& v) {
    std::size_t h = 5;
    for (const auto& item : v) h = mix(h, Codec<T>::hash(item));
    return h;
  }
};
template <class T>
struct Codec<OrderedSet<T>> {
  static OrderedSet<T> decode(const Json& j) {
    OrderedSet<T> out;
    for (const auto& item : json::readList(j)) out.insert(Codec<T>::decode(item));
    return out;
  }
  static Json encode(const OrderedSet<T>& v) { return Codec<std::vector<T>>::encode(v.items()); }
  static void debug(std::string& o, const OrderedSet<T>& v) {
    o += '{';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) o += ", ";
      Codec<T>::debug(o, v.items()[i]);
    }
    o += '}';
  }
  static std::size_t hash(const OrderedSet<T>& v) { return mix(7, Codec<std::vector<T>>::hash(v.items())); }
};
template <class T>
struct Codec<OrderedMap<std::string, T>> {
  static OrderedMap<std::string, T> decode(const Json& j) {
    OrderedMap<std::string, T> out;
    for (const auto& [k, v] : json::readObject(j).items()) out.appendNew(k, Codec<T>::decode(v));
    return out;
  }
  static Json encode(const OrderedMap<std::string, T>& m) {
    Json out = Json::object();
    for (const auto& [k, v] : m) json::appendNew(out, k, Codec<T>::encode(v));
    return out;
  }
  static void debug(std::string& o, const OrderedMap<std::string, T>& m) {
    o += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) o += ", ";
      first = false;
      o += k;
      o += ": ";
      Codec<T>::debug(o, v);
    }
    o += '}';
  }
  static std::size_t hash(const OrderedMap<std::string, T>& m) {
    std::size_t h = 9;
    for (const auto& [k, v] : m) h = mix(mix(h, std::hash<std::string>{}(k)), Codec<T>::hash(v));
    return h;
  }
};

// Maps keyed by ids: a JSON object whose keys are the ids in decimal.
template <class T>
struct Codec<OrderedMap<Int, T>> {
  static OrderedMap<Int, T> decode(const Json& j) {
    OrderedMap<Int, T> out;
    for (const auto& [k, v] : json::readObject(j).items()) out.set(idKey(k), Codec<T>::decode(v));
    return out;
  }
  static Json encode(const OrderedMap<Int, T>& m) {
    Json out = Json::object();
    for (const auto& [k, v] : m) out[std::to_string(k)] = Codec<T>::encode(v);
    return out;
  }
  static void debug(std::string& o, const OrderedMap<Int, T>& m) {
    o += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) o += ", ";
      first = false;
      o += std::to_string(k);
      o += ": ";
      Codec<T>::debug(o, v);
    }
    o += '}';
  }
  static std::size_t hash(const OrderedMap<Int, T>& m) {
    std::size_t h = 13;
    for (const auto& [k, v] : m) h = mix(mix(h, std::hash<Int>{}(k)), Codec<T>::hash(v));
    return h;
  }

 private:
  // Whole decimal texts only; anything beyond 64 bits is refused, not cast.
  static Int idKey(const std::string& text) {
    std::size_t used = 0;
    long long v = 0;
    try {
      v = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size()) throw DecodeError("not an id key: " + text);
    return static_cast<Int>(v);
  }
};

// Maps keyed by an enumeration: a JSON object keyed by wire names.
template <class E, class T>
  requires TabledEnum<E>
struct Codec<OrderedMap<E, T>> {
  static OrderedMap<E, T> decode(const Json& j) {
    OrderedMap<E, T> out;
    for (const auto& [k, v] : json::readObject(j).items()) out.set(enumFromJson<E>(Json(k)), Codec<T>::decode(v));
    return out;
  }
  static Json encode(const OrderedMap<E, T>& m) {
    Json out = Json::object();
    for (const auto& [k, v] : m) out[std::string(enumWire(k))] = Codec<T>::encode(v);
    return out;
  }
  static void debug(std::string& o, const OrderedMap<E, T>& m) {
    o += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) o += ", ";
      first = false;
      o += enumDebug(k);
      o += ": ";
      Codec<T>::debug(o, v);
    }
    o += '}';
  }
  static std::size_t hash(const OrderedMap<E, T>& m) {
    std::size_t h = 17;
    for (const auto& [k, v] : m) h = mix(mix(h, Codec<E>::hash(k)), Codec<T>::hash(v));
    return h;
  }
};

// Field policies (see the header comment).
struct Std {
  template <class T>
  static void decode(const Json& object, std::string_view key, T& out) {
    if (const Json* v = json::find(object, key)) out = Codec<T>::decode(*v);
  }
  template <class T>
  static void encode(Json& object, std::string_view key, const T& v) {
    object[std::string(key)] = Codec<T>::encode(v);
  }
  template <class T>
  static void debug(std::string& out, const T& v) {
    Codec<T>::debug(out, v);
  }
};
struct OmitNull : Std {
  template <class T>
  static void encode(Json& object, std::string_view key, const std::optional<T>& v) {
    if (v) object[std::string(key)] = Codec<T>::encode(*v);
  }
};
struct Secret : Std {
  template <class T>
  static void debug(std::string& out, const T&) {
    out += "***";
  }
};
struct SetFlag : Std {
  template <class T>
  static void debug(std::string& out, const T& v) {
    out += v.empty() ? "<unset>" : "<set>";
  }
};
struct EnumOrDefault : Std {
  template <class E>
  static void decode(const Json& object, std::string_view key, E& out) {
    if (const Json* v = json::find(object, key)) {
      if (auto e = enumFromWire<E>(json::readText(*v))) out = *e;
    }
  }
};

template <class R, class T, class P>
struct Field {
  using Type = T;
  using Policy = P;
  std::string_view name;
  std::string_view key;
  T R::*member;
};

// Null reads as an empty map: every field takes its default (required
// fields still fail).
template <Record R>
R decode(const Json& j) {
  if (!j.is_null()) json::readObject(j);
  R r{};
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          using F = std::decay_t<decltype(field)>;
          try {
            F::Policy::decode(j, field.key, r.*field.member);
          } catch (const DecodeError& e) {
            throw DecodeError(std::string(field.key) + ": " + e.what());
          }
        };
        (one(f), ...);
        (void)one;  // records without fields
      },
      R::fields());
  return r;
}

template <Record R>
Json encode(const R& r) {
  Json out = Json::object();
  std::apply([&](const auto&... f) { (std::decay_t<decltype(f)>::Policy::encode(out, f.key, r.*f.member), ...); },
             R::fields());
  return out;
}

template <Record R>
std::string debugText(const R& r) {
  std::string out(R::typeName);
  out += '(';
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          if (!first) out += ", ";
          first = false;
          out += field.name;
          out += ": ";
          std::decay_t<decltype(field)>::Policy::debug(out, r.*field.member);
        };
        (one(f), ...);
        (void)one;  // records without fields
      },
      R::fields());
  out += ')';
  return out;
}

template <Record R>
std::size_t hash(const R& r) {
  std::size_t h = std::hash<std::string_view>{}(R::typeName);
  std::apply(
      [&](const auto&... f) {
        ((h = mix(h, Codec<typename std::decay_t<decltype(f)>::Type>::hash(r.*f.member))), ...);
      },
      R::fields());
  return h;
}

}  // namespace record

// Hash functor for records in unordered containers.
struct RecordHash {
  template <record::Record R>
  std::size_t operator()(const R& r) const {
    return r.hash();
  }
};

}  // namespace quorvex

#define QV_RECORD_MEMBER(Type, name, key, def, Policy) Type name = def;
#define QV_RECORD_FIELD(Type, name, key, def, Policy) \
  ::quorvex::record::Field<Self, Type, Policy>{#name, key, &Self::name},

#define QV_RECORD(Name, FIELDS)                                        \
  FIELDS(QV_RECORD_MEMBER)                                             \
  static constexpr std::string_view typeName = #Name;                  \
  /* A template, so the field tuple (costly to build for long lists)  \
     is made only where a codec uses it, not in every includer. */     \
  template <class Self = Name>                                         \
  static constexpr auto fields() {                                     \
    return std::tuple{FIELDS(QV_RECORD_FIELD)};                        \
  }                                                                    \
  bool operator==(const Name&) const = default;                        \
  static Name fromJson(const ::quorvex::Json& json);                   \
  ::quorvex::Json toJson() const;                                      \
  std::string debugText() const;                                       \
  std::size_t hash() const;                                            \
  template <class Edit>                                                \
  Name copyWith(Edit&& edit) const {                                   \
    Name copy = *this;                                                 \
    std::forward<Edit>(edit)(copy);                                    \
    ::quorvex::record::keepFixedFields(copy, *this);                   \
    return copy;                                                       \
  }

#define QV_RECORD_IMPL_NO_DECODE(Name)                                                    \
  ::quorvex::Json Name::toJson() const { return ::quorvex::record::encode(*this); }      \
  std::string Name::debugText() const { return ::quorvex::record::debugText(*this); }    \
  std::size_t Name::hash() const { return ::quorvex::record::hash(*this); }

#define QV_RECORD_IMPL(Name)                                                                    \
  Name Name::fromJson(const ::quorvex::Json& json) { return ::quorvex::record::decode<Name>(json); } \
  QV_RECORD_IMPL_NO_DECODE(Name)
