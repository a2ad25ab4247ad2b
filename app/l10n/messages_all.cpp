/*
 * Finds the built-in catalogue for a locale name and builds it when first needed. findExact() owns
 * the built catalogues and takes exact names only; the other functions first have verifiedLocale()
 * look for a name that exists. initializeMessages() checks against the list of names, a test that
 * builds nothing by itself, and then registers the function that finds the catalogue.
 */
#include "app/l10n/messages_all.h"

#include "app/l10n/catalogue_data.h"
#include "app/l10n/intl.h"
#include "app/l10n/message_lookup.h"

#include <array>
#include <memory>

namespace quorvex::l10n {
namespace {

constexpr std::array<const char*, 7> kNames = {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};

const data::CatalogueSpec* specFor(const char* name) {
  for (std::size_t i = 0; i < data::kCatalogueCount; ++i) {
    if (qstrcmp(data::kCatalogues[i].localeName, name) == 0) return &data::kCatalogues[i];
  }
  return nullptr;
}

}  // namespace

const QStringList& catalogueLocaleNames() {
  static const QStringList names = [] {
    QStringList l;
    for (const char* n : kNames) l << QString::fromLatin1(n);
    return l;
  }();
  return names;
}

const MessageLookup* findExact(const QString& localeName) {
  // Each catalogue is built the first time its own name is asked for, so
  // asking for one language never builds another.
  static std::array<std::unique_ptr<MessageLookup>, kNames.size()> catalogues;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (localeName != QLatin1String(kNames[i])) continue;
    if (!catalogues[i]) {
      const data::CatalogueSpec* spec = specFor(kNames[i]);
      // The slot stays empty here, so a later call searches the tables again.
      if (spec == nullptr) return nullptr;
      catalogues[i] = std::make_unique<MessageLookup>(*spec);
    }
    return catalogues[i].get();
  }
  return nullptr;
}

bool messagesExistFor(const QString& localeName) { return findExact(localeName) != nullptr; }

const MessageLookup* findGeneratedMessagesFor(const QString& localeName) {
  // Testing a listed name through messagesExistFor() already builds its catalogue; the findExact()
  // call below then returns that same object.
  const std::optional<QString> actual =
      verifiedLocale(localeName, &messagesExistFor, [](const QString&) { return std::optional<QString>(); });
  return actual ? findExact(*actual) : nullptr;
}

bool initializeMessages(const QString& localeName) {
  const std::optional<QString> name = verifiedLocale(
      localeName, [](const QString& n) { return catalogueLocaleNames().contains(n); },
      [](const QString&) { return std::optional<QString>(); });
  if (!name) return false;
  // The loader of a built-in catalogue has nothing to fetch.
  if (!hasCompositeLookup()) installCompositeLookup();
  // The composite lookup has to be installed before this call. What is handed over is the finding
  // function, not a built catalogue.
  addLocale(*name, &findGeneratedMessagesFor);
  return true;
}

}  // namespace quorvex::l10n
