// Entry of the app library, called by the runner once its window and
// platform plugins exist, before its event loop starts.
#include "runner/host_api.h"

#include <QUrl>

#include <cstdio>

namespace {

// Links carry subscription tokens: only their scheme and host are logged.
QString loggable(const char* argument) {
  const QString text = QString::fromUtf8(argument);
  const QUrl url(text);
  if (url.isValid() && !url.scheme().isEmpty() && text.contains(QLatin1String("://")))
    return url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/...");
  return text;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorvex_app_main(const QuorvexAppEntry* entry) {
  if (!entry || entry->structSize < sizeof(QuorvexAppEntry)) return 1;
  std::printf("[APP] entry with %d argument(s)\n", entry->argc);
  for (int i = 0; i < entry->argc; ++i) std::printf("[APP]   %s\n", loggable(entry->argv[i]).toUtf8().constData());
  if (entry->host) {
    if (auto* links = entry->host->channel(QStringLiteral("app_links"))) {
      links->setCallHandler([](const QString& method, const QVariant& arguments) {
        if (method == QLatin1String("onAppLink")) {
          std::printf("[APP] onAppLink: %s\n", loggable(arguments.toString().toUtf8().constData()).toUtf8().constData());
          std::fflush(stdout);
        }
      });
    }
  }
  std::fflush(stdout);
  return 0;
}
