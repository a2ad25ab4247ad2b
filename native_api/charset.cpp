#include "native_api/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quorvex::native_api {

namespace {

struct CloseConverter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter openConverter(const std::string& label) {
  std::string name = label;
  name.erase(name.begin(), std::find_if(name.begin(), name.end(), [](unsigned char c) { return !std::isspace(c); }));
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  return c;
}

}  // namespace

std::optional<std::string> transcodeCharset(const std::uint8_t* data, std::size_t len, const std::string& label,
                                            bool lossy) {
  Converter from = openConverter(label);
  if (!from) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  Converter to(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) return std::nullopt;
  if (!lossy) {
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  std::string out;
  out.resize(len * 3 + 16);
  std::vector<UChar> pivot(4096);
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  const char* source = reinterpret_cast<const char*>(data);
  const char* sourceEnd = source + len;
  std::size_t written = 0;
  for (;;) {
    char* target = out.data() + written;
    char* targetEnd = out.data() + out.size();
    status = U_ZERO_ERROR;
    ucnv_convertEx(to.get(), from.get(), &target, targetEnd, &source, sourceEnd, pivot.data(), &pivotSource,
                   &pivotTarget, pivot.data() + pivot.size(), written == 0 && source == reinterpret_cast<const char*>(data),
                   true, &status);
    written = static_cast<std::size_t>(target - out.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    break;
  }
  out.resize(written);
  return out;
}

}  // namespace quorvex::native_api
