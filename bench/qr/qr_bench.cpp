// The QR encoder on the longest share link a code holds at level M (2331
// bytes, version 40), against libqrencode on the same bytes in the same run.
// The app's encoder must stay within one 16 ms frame: the QR dialog encodes
// on the UI thread when it opens.
#include "app/features/qr/qr_matrix.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <string>

namespace {

using namespace quorvex;

std::string longestText() {
  std::string s = "vmess://";
  while (s.size() < 2331) s += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  s.resize(2331);
  return s;
}

void BM_QrMatrixLongestText(benchmark::State& state) {
  const QString text = QString::fromStdString(longestText());
  for (auto _ : state) {
    std::optional<QrMatrix> m = QrMatrix::encode(text);
    if (!m || m->version() != 40) {
      state.SkipWithError("the longest text did not encode at version 40");
      break;
    }
    benchmark::DoNotOptimize(m->modules().data());
  }
}
BENCHMARK(BM_QrMatrixLongestText)->Unit(benchmark::kMillisecond);

void BM_LibqrencodeLongestText(benchmark::State& state) {
  const std::string text = longestText();
  for (auto _ : state) {
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                     0, QR_ECLEVEL_M);
    if (!code) {
      state.SkipWithError("libqrencode refused the text");
      break;
    }
    benchmark::DoNotOptimize(code->data);
    QRcode_free(code);
  }
}
BENCHMARK(BM_LibqrencodeLongestText)->Unit(benchmark::kMillisecond);

}  // namespace
