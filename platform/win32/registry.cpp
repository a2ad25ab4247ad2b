// The real registry: Windows keeps the semantics (case, types, volatile keys,
// access rights) itself, so the options of the file store are not used.
#include "platform/registry.h"

#include "win_text.h"

#include <cstdlib>
#include <cstring>

namespace quorvex::platform {
namespace {

HKEY root(RegistryHive hive) { return hive == RegistryHive::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

SystemError codeError(LSTATUS status) { return systemError(static_cast<std::uint32_t>(status)); }

}  // namespace

std::filesystem::path systemRoot() {
  if (const char* env = std::getenv("QUORVEX_SYSTEM_ROOT"); env && *env) return std::filesystem::path(env);
  const char* local = std::getenv("LOCALAPPDATA");
  return std::filesystem::path(local ? local : ".") / "com.ostrel" / "Quorvex_Vimo" / "system";
}

std::string currentBootId() {
  // Windows drops volatile keys at restart itself; the boot time identifies the boot.
  const ULONGLONG bootMinute = (GetTickCount64() / 60000);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG minutes = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 600000000ULL;
  return std::to_string(minutes - bootMinute);
}

Registry& systemRegistry() {
  static Registry registry;
  return registry;
}

Registry::Registry(RegistryOptions options) : options_(std::move(options)) {}

Status Registry::createKey(RegistryHive hive, std::string_view subkey, bool isVolatile) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(root(hive), win::toWide(subkey).c_str(), 0, nullptr,
                                         isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                         nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return codeError(status);
  RegCloseKey(key);
  return Status::success();
}

Status Registry::setValue(RegistryHive hive, std::string_view subkey, std::string_view name, const RegistryValue& value) {
  const std::wstring wideKey = win::toWide(subkey);
  const std::wstring wideName = win::toWide(name);
  LSTATUS status;
  if (const auto* d = std::get_if<std::uint32_t>(&value)) {
    const DWORD v = *d;
    status = RegSetKeyValueW(root(hive), wideKey.c_str(), wideName.c_str(), REG_DWORD, &v, sizeof v);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    const std::wstring text = win::toWide(*s);
    status = RegSetKeyValueW(root(hive), wideKey.c_str(), wideName.c_str(), REG_SZ, text.c_str(),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  } else {
    const auto& b = std::get<std::vector<std::uint8_t>>(value);
    status = RegSetKeyValueW(root(hive), wideKey.c_str(), wideName.c_str(), REG_BINARY, b.data(),
                             static_cast<DWORD>(b.size()));
  }
  if (status != ERROR_SUCCESS) return codeError(status);
  return Status::success();
}

Result<RegistryValue> Registry::value(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  const std::wstring wideKey = win::toWide(subkey);
  const std::wstring wideName = win::toWide(name);
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegGetValueW(root(hive), wideKey.c_str(), wideName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                                nullptr, &size);
  if (status != ERROR_SUCCESS) return codeError(status);
  std::vector<std::uint8_t> data(size + sizeof(wchar_t));
  status = RegGetValueW(root(hive), wideKey.c_str(), wideName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                        &size);
  if (status != ERROR_SUCCESS) return codeError(status);
  data.resize(size);
  switch (type) {
    case REG_DWORD: {
      if (size != sizeof(DWORD)) return codeError(ERROR_INVALID_DATA);
      DWORD v = 0;
      std::memcpy(&v, data.data(), sizeof v);
      return RegistryValue(static_cast<std::uint32_t>(v));
    }
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return RegistryValue(win::toUtf8(text));
    }
    case REG_BINARY: return RegistryValue(std::move(data));
    default: return codeError(ERROR_UNSUPPORTED_TYPE);
  }
}

Result<std::uint32_t> Registry::dwordValue(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* d = std::get_if<std::uint32_t>(&v.value())) return *d;
  return codeError(ERROR_UNSUPPORTED_TYPE);
}

Result<std::string> Registry::stringValue(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* s = std::get_if<std::string>(&v.value())) return *s;
  return codeError(ERROR_UNSUPPORTED_TYPE);
}

Result<std::vector<std::uint8_t>> Registry::binaryValue(RegistryHive hive, std::string_view subkey,
                                                        std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&v.value())) return *b;
  return codeError(ERROR_UNSUPPORTED_TYPE);
}

Status Registry::deleteValue(RegistryHive hive, std::string_view subkey, std::string_view name) {
  const LSTATUS status = RegDeleteKeyValueW(root(hive), win::toWide(subkey).c_str(), win::toWide(name).c_str());
  if (status != ERROR_SUCCESS) return codeError(status);
  return Status::success();
}

Status Registry::deleteKey(RegistryHive hive, std::string_view subkey) {
  const LSTATUS status = RegDeleteKeyW(root(hive), win::toWide(subkey).c_str());
  if (status != ERROR_SUCCESS) return codeError(status);
  return Status::success();
}

bool Registry::keyExists(RegistryHive hive, std::string_view subkey) const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root(hive), win::toWide(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace quorvex::platform
