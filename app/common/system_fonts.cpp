/*
 * Reads the platform's font family names on a pool thread, filters and sorts them there, and
 * completes on the loop. A failure at any step surfaces at the co_await in loadSystemFontFamilies,
 * which turns it into an empty list.
 */
#include "app/common/system_fonts.h"

#include "app/common/common_log.h"
#include "app/common/common_print.h"
#include "platform/font_families.h"

#include <QString>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace quorvex {
namespace {

std::vector<std::string> readSystemFontFamilies() {
  auto names = platform::systemFontFamilyNames();
  // Thrown on the worker; runInWorker carries it into the task.
  if (!names) throw std::runtime_error(names.error().text());
  return sortFontFamilies(*names);
}

std::string lowerOf(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

}  // namespace

std::vector<std::string> sortFontFamilies(const std::vector<std::string>& raw) {
  std::vector<std::pair<std::string, std::string>> kept;  // lower-case form, spelling
  std::set<std::string> seen;
  for (const std::string& name : raw) {
    const std::string trimmed = QString::fromStdString(name).trimmed().toStdString();
    // Tested after trimming, so " .Hidden" is dropped too; the empty check must precede front().
    if (trimmed.empty() || trimmed.front() == '.') continue;
    std::string lower = lowerOf(trimmed);
    // With "Arial" then "ARIAL ", the second insert of "arial" fails and "Arial" stays.
    if (!seen.insert(lower).second) continue;
    kept.emplace_back(std::move(lower), trimmed);
  }
  // Compares UTF-8 bytes, so "é" sorts after "z".
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(kept.size());
  for (auto& [lower, spelling] : kept) out.push_back(std::move(spelling));
  return out;
}

SystemFontFamiliesReader& systemFontFamiliesReader() {
  // Returned by reference: assigning to it changes later loads.
  static SystemFontFamiliesReader reader = [] { return runInWorker(readSystemFontFamilies); };
  return reader;
}

Task<std::vector<std::string>> loadSystemFontFamilies() {
  try {
    auto read = systemFontFamiliesReader()();
    co_return co_await read;
  } catch (...) {
    commonLog("loadSystemFontFamilies: " + whatOf(std::current_exception()), CommonLogLevel::warning);
  }
  co_return std::vector<std::string>{};
}

}  // namespace quorvex
