#include "platform/font_families.h"

#include "win_text.h"

#include <dwrite.h>

#include <cstdio>

namespace quorvex::platform {
namespace {

using CreateFactory = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);

// Releases a COM pointer exactly once, on every path.
template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

std::string hresultText(const char* what, HRESULT hr) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " (0x%08lX)", static_cast<unsigned long>(hr));
  return std::string(what) + buf;
}

bool familyName(IDWriteFontFamily* family, std::string& out) {
  Released<IDWriteLocalizedStrings> names;
  if (FAILED(family->GetFamilyNames(&names.p)) || !names.p) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(names.p->FindLocaleName(L"en-us", &index, &exists)) || !exists) index = 0;
  UINT32 length = 0;
  if (FAILED(names.p->GetStringLength(index, &length))) return false;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  if (FAILED(names.p->GetString(index, text.data(), length + 1))) return false;
  text.resize(length);
  out = win::toUtf8(text);
  return true;
}

}  // namespace

Result<std::vector<std::string>> systemFontFamilyNames() {
  HMODULE dwrite = LoadLibraryW(L"dwrite.dll");
  if (!dwrite) return lastSystemError();
  auto create = reinterpret_cast<CreateFactory>(reinterpret_cast<void*>(GetProcAddress(dwrite, "DWriteCreateFactory")));
  if (!create) {
    SystemError e = lastSystemError();
    FreeLibrary(dwrite);
    return e;
  }
  std::vector<std::string> out;
  SystemError failure;
  bool failed = false;
  {
    Released<IUnknown> factoryUnknown;
    const HRESULT hr = create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), &factoryUnknown.p);
    if (FAILED(hr)) {
      failure = SystemError{static_cast<std::uint32_t>(hr), hresultText("DWriteCreateFactory", hr)};
      failed = true;
    } else {
      auto* factory = static_cast<IDWriteFactory*>(static_cast<void*>(factoryUnknown.p));
      Released<IDWriteFontCollection> collection;
      const HRESULT got = factory->GetSystemFontCollection(&collection.p, FALSE);
      if (FAILED(got) || !collection.p) {
        failure = SystemError{static_cast<std::uint32_t>(got), hresultText("GetSystemFontCollection", got)};
        failed = true;
      } else {
        const UINT32 n = collection.p->GetFontFamilyCount();
        for (UINT32 i = 0; i < n; ++i) {
          Released<IDWriteFontFamily> family;
          if (FAILED(collection.p->GetFontFamily(i, &family.p)) || !family.p) continue;
          std::string name;
          if (familyName(family.p, name)) out.push_back(std::move(name));
        }
      }
    }
  }
  FreeLibrary(dwrite);
  if (failed) return failure;
  return out;
}

}  // namespace quorvex::platform
