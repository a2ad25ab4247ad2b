// Network, VPN, hot-key and WebDAV sections of the stored settings.
#pragma once

#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

TextList defaultBypassDomain();

namespace record {
// "bypassDomain": a list of texts, or one text split at [,;\s]+.
struct BypassDomain : Std {
  static void decode(const Json& object, std::string_view key, TextList& out);
};
// Authentication entries "user:password" are shown as "user:***".
struct Credentials : Std {
  static void debug(std::string& out, const TextList& v);
};
// The WebDAV password is stored protected by the platform (see secret_seal.h).
struct DavPassword : Secret {
  static void decode(const Json& object, std::string_view key, std::string& out);
  static void encode(Json& object, std::string_view key, const std::string& v);
};
// Present and a text, or decoding fails.
struct RequiredText : Std {
  static void decode(const Json& object, std::string_view key, std::string& out);
};
struct RequiredEnum : Std {
  template <class E>
  static void decode(const Json& object, std::string_view key, E& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
      std::vector<std::string_view> wires;
      for (const auto& e : enumEntries<E>()) wires.push_back(e.wire);
      throw DecodeError("missing " + std::string(EnumTraits<E>::typeName) + " value; supported: " +
                        supportedWireNames(wires));
    }
    out = enumFromJson<E>(*it);
  }
};
}  // namespace record

TextList bypassDomainFromJson(const Json& value);

#define QV_AUTHENTICATION_PROPS_FIELDS(F)                      \
  F(bool, enable, "enable", false, record::Std)                \
  F(std::string, username, "username", "", record::Std)        \
  F(std::string, password, "password", "", record::Secret)

struct AuthenticationProps {
  QV_RECORD(AuthenticationProps, QV_AUTHENTICATION_PROPS_FIELDS)
};
// ["user:password"] when enabled with a user name, else empty.
TextList credentials(const AuthenticationProps& auth);

#define QV_NETWORK_PROPS_FIELDS(F)                                                      \
  F(bool, systemProxy, "systemProxy", true, record::Std)                                \
  F(TextList, bypassDomain, "bypassDomain", defaultBypassDomain(), record::BypassDomain) \
  F(bool, bypassPrivateRoute, "bypassPrivateRoute", true, record::Std)                  \
  F(bool, autoSetSystemDns, "autoSetSystemDns", true, record::Std)                      \
  F(bool, appendSystemDns, "appendSystemDns", false, record::Std)                       \
  F(AuthenticationProps, authentication, "authentication", {}, record::Std)

struct NetworkProps {
  QV_RECORD(NetworkProps, QV_NETWORK_PROPS_FIELDS)
};

#define QV_ACCESS_CONTROL_PROPS_FIELDS(F)                                                    \
  F(bool, enable, "enable", false, record::Std)                                              \
  F(AccessControlMode, mode, "mode", AccessControlMode::rejectSelected, record::Std)         \
  F(TextList, acceptList, "acceptList", {}, record::Std)                                     \
  F(TextList, rejectList, "rejectList", {}, record::Std)                                     \
  F(AccessSortType, sort, "sort", AccessSortType::none, record::Std)                         \
  F(bool, isFilterSystemApp, "isFilterSystemApp", true, record::Std)                         \
  F(bool, isFilterNonInternetApp, "isFilterNonInternetApp", true, record::Std)

struct AccessControlProps {
  QV_RECORD(AccessControlProps, QV_ACCESS_CONTROL_PROPS_FIELDS)
};
bool hasPackages(const AccessControlProps& props);

#define QV_VPN_PROPS_FIELDS(F)                                                   \
  F(bool, enable, "enable", true, record::Std)                                   \
  F(bool, systemProxy, "systemProxy", true, record::Std)                         \
  F(bool, ipv6, "ipv6", false, record::Std)                                      \
  F(bool, allowBypass, "allowBypass", true, record::Std)                         \
  F(bool, dnsHijacking, "dnsHijacking", false, record::Std)                      \
  F(AccessControlProps, accessControlProps, "accessControlProps", {}, record::Std)

struct VpnProps {
  QV_RECORD(VpnProps, QV_VPN_PROPS_FIELDS)
};

using KeyboardModifiers = OrderedSet<KeyboardModifier>;

#define QV_HOT_KEY_ACTION_FIELDS(F)                                          \
  F(HotAction, action, "action", HotAction::start, record::RequiredEnum)     \
  F(std::optional<Int>, key, "key", std::nullopt, record::Std)               \
  F(KeyboardModifiers, modifiers, "modifiers", {}, record::Std)

struct HotKeyAction {
  QV_RECORD(HotKeyAction, QV_HOT_KEY_ACTION_FIELDS)
};

inline std::vector<HotKeyAction> defaultHotKeyActions() { return {}; }

#define QV_DAV_PROPS_FIELDS(F)                                     \
  F(std::string, uri, "uri", "", record::RequiredText)             \
  F(std::string, user, "user", "", record::RequiredText)           \
  F(std::string, password, "password", "", record::DavPassword)    \
  F(std::string, fileName, "fileName", "backup.zip", record::Std)

struct DAVProps {
  QV_RECORD(DAVProps, QV_DAV_PROPS_FIELDS)
};

// Stored form of the WebDAV password: "v2." and the platform-protected bytes
// in URL-safe Base64. The older "v1" form (XOR with a key built into the app)
// and plain texts are only read, so that they are migrated at the next write.
std::string encodeDavPassword(const std::string& password);
std::string decodeDavPassword(const std::string& stored);

}  // namespace quorvex
