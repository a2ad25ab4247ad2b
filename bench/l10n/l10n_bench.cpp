// Accessor lookups: a plain text and a plural text after a locale is loaded,
// and the first build of a catalogue.
#include "app/l10n/app_localizations.h"
#include "app/l10n/intl.h"

#include <benchmark/benchmark.h>

namespace {

using quorvex::AppLocalizations;

void loadEnglish() {
  quorvex::l10n::resetForTesting();
  AppLocalizations::load({QStringLiteral("en"), {}, QStringLiteral("US")});
}

void BM_PlainAccessor(benchmark::State& state) {
  loadEnglish();
  const AppLocalizations l;
  for (auto _ : state) benchmark::DoNotOptimize(l.cancel());
}
BENCHMARK(BM_PlainAccessor);

void BM_PluralAccessor(benchmark::State& state) {
  loadEnglish();
  const AppLocalizations l;
  qint64 n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(l.itemsCount(n++ % 5));
}
BENCHMARK(BM_PluralAccessor);

void BM_ArgumentAccessor(benchmark::State& state) {
  loadEnglish();
  const AppLocalizations l;
  const QString name = QStringLiteral("Proxy A");
  for (auto _ : state) benchmark::DoNotOptimize(l.customIssueDialerLoop(name, name));
}
BENCHMARK(BM_ArgumentAccessor);

// Switching between two registered locales re-verifies the default locale.
void BM_LocaleSwitch(benchmark::State& state) {
  loadEnglish();
  AppLocalizations::load({QStringLiteral("ja"), {}, std::nullopt});
  const AppLocalizations l;
  bool ja = false;
  for (auto _ : state) {
    quorvex::l10n::setDefaultLocale(ja ? QStringLiteral("ja") : QStringLiteral("en_US"));
    ja = !ja;
    benchmark::DoNotOptimize(l.cancel());
  }
}
BENCHMARK(BM_LocaleSwitch);

}  // namespace
