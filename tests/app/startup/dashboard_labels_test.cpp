// The seeded dashboard as a desktop user first sees it, in Russian at
// 1152x720 (with and without a subscription) and 600x720, and in English
// at 1280x720, with a subscription of the loopback address that has traffic and an
// expiry, after a burst of traffic: none of its card labels loses its end
// to an ellipsis or a clip (a label that gives way is hidden, not cut),
// and with the Russian subscription every card's title shows.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/pages/dashboard/live_text.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "tests/support/in_process_app.h"

#include <QDateTime>
#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

namespace quorvex {
namespace {

constexpr std::int64_t kGb = 1024LL * 1024 * 1024;

struct LabelCase {
  const char* name;
  const char* locale;
  QSize size;
  std::set<QString> labels;
  // The current profile becomes a subscription of 127.0.0.1 with 6 GB of
  // 100 GB used and 1173 days left, and the core read 1.9 MB/s up and
  // 4.2 KB/s down once.
  bool subscription = false;
  // Every card's header title is shown and whole too.
  bool everyTitle = false;
  // The subscription's traffic: up, down and total.
  std::array<std::int64_t, 3> traffic{kGb, 5 * kGb, 100 * kGb};
};

void makeSubscriptionCurrent(const std::array<std::int64_t, 3>& traffic) {
  // The seeded current profile, rewritten before the app reads it, in the
  // folder this run was given.
  db::Database database(qEnvironmentVariable("QUORVEX_DATA_HOME").toStdString() + "/database.sqlite");
  Profile p;
  p.id = 1;
  p.type = ProfileType::url;
  p.url = "http://127.0.0.1:9/sub";
  SubscriptionInfo info;
  info.upload = traffic[0];
  info.download = traffic[1];
  info.total = traffic[2];
  info.expire = QDateTime::currentSecsSinceEpoch() + 1173LL * 24 * 3600 + 3600;
  p.subscriptionInfo = info;
  p.lastUpdateDate = DateTime{(QDateTime::currentSecsSinceEpoch() - 3600) * 1000000LL, true};
  waitFor(database.profilesDao().put(p), std::chrono::seconds(30));
}

class DashboardLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DashboardLabels, NoListedLabelIsCut) {
  QV_OWN_PROCESS();
  const auto begun = std::chrono::steady_clock::now();
  const LabelCase& c = GetParam();
  // English is the seeded default.
  QStringList seedArgs;
  if (std::string(c.locale) != "en") seedArgs = {"--locale", c.locale};
  testing_support::InProcessApp app({.seedArgs = seedArgs});
  if (!app.seeded()) GTEST_SKIP() << "qv-devtool is not part of this build";
  if (c.subscription) makeSubscriptionCurrent(c.traffic);
  ASSERT_TRUE(app.start());
  // The window starts at 1280x720, and the home is laid out on a resize.
  if (app.window()->size() == c.size) {
    app.window()->resize(c.size - QSize(1, 1));
    app.settle(2, 10);
  }
  app.window()->resize(c.size);
  if (c.subscription) {
    Traffic burst;
    burst.up = 1.9 * 1024 * 1024;
    burst.down = 4.2 * 1024;
    app.cells().notifier(state::trafficsProvider).addTraffic(burst);
  }
  // Some labels come only with a result (the outbound check's error, once
  // its requests failed and its hold ended): they are waited for until
  // shown, as long as the test's own time allows (its entry stops it at
  // 120 s), since a loaded machine stretches the check's real-time waits.
  const auto shownText = [&](QWidget* w) -> std::optional<QString> {
    if (!w->isVisibleTo(app.window())) return std::nullopt;
    if (auto* t = dynamic_cast<ui::StyledText*>(w)) return t->text();
    if (auto* t = dynamic_cast<views::DashboardFitText*>(w)) return t->text();
    if (auto* t = dynamic_cast<pages::LiveSpans*>(w)) return t->text();
    return std::nullopt;
  };
  app.pumpUntil(
      [&] {
        std::set<QString> shown;
        for (QWidget* w : app.app()->findChildren<QWidget*>())
          if (const auto text = shownText(w); text && c.labels.count(*text)) shown.insert(*text);
        return shown.size() == c.labels.size();
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(begun + std::chrono::seconds(100) -
                                                            std::chrono::steady_clock::now()));
  app.settle(4, 30);
  // Texts decide their cut when they paint.
  QImage frame(app.window()->size(), QImage::Format_ARGB32_Premultiplied);
  app.window()->render(&frame);
  std::set<QString> seen;
  // The toolkit's views carry no meta-object of their own: found as widgets.
  const QList<QWidget*> all = app.app()->findChildren<QWidget*>();
  for (QWidget* w : all) {
    auto* t = dynamic_cast<ui::StyledText*>(w);
    if (!t || !c.labels.count(t->text()) || !t->isVisibleTo(app.window())) continue;
    seen.insert(t->text());
    // A label under a cached layer did not paint in the frame above.
    t->grab();
    EXPECT_FALSE(t->isCut()) << t->text().toStdString() << " is cut at width " << t->width();
  }
  for (QWidget* w : all) {
    auto* t = dynamic_cast<views::DashboardFitText*>(w);
    if (!t || !c.labels.count(t->text()) || !t->isVisibleTo(app.window())) continue;
    seen.insert(t->text());
    t->grab();
    EXPECT_FALSE(t->fit().cut) << t->text().toStdString() << " is cut at width " << t->width();
  }
  // Spans are clipped at their box.
  for (QWidget* w : all) {
    auto* t = dynamic_cast<pages::LiveSpans*>(w);
    if (!t || !c.labels.count(t->text()) || !t->isVisibleTo(app.window())) continue;
    seen.insert(t->text());
    const double natural = std::ceil(ui::measureWidget(t, ui::BoxConstraints{}.loosen()).width());
    EXPECT_LE(natural, t->width()) << t->text().toStdString() << " is clipped";
  }
  if (c.everyTitle) {
    int titles = 0;
    for (QWidget* w : all) {
      auto* h = dynamic_cast<views::DashboardCardHeader*>(w);
      if (!h || !h->isVisibleTo(app.window())) continue;
      ++titles;
      ui::StyledText* title = h->titleText();
      EXPECT_TRUE(title->isVisibleTo(app.window())) << title->text().toStdString() << " is hidden";
      title->grab();
      EXPECT_FALSE(title->isCut()) << title->text().toStdString() << " is cut at width " << title->width();
    }
    EXPECT_GT(titles, 3);
  }
  // The list names what the seeded dashboard shows: a label not found is a
  // stale list, not a pass.
  for (const QString& l : c.labels)
    if (!seen.count(l)) ADD_FAILURE() << "not shown: " << l.toStdString();
  app.close();
}

std::string caseName(const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); }

// Each in a process of its own (the app starts once in a process).
INSTANTIATE_TEST_SUITE_P(
    Russian, DashboardLabels,
    ::testing::Values(LabelCase{"ru",
                                "ru",
                                QSize(1152, 720),
                                {QStringLiteral("Ошибка проверки"), QStringLiteral("Нажмите на значок, чтобы повторить"),
                                 QStringLiteral("Системный прокси"), QStringLiteral("Разрешать LAN"),
                                 QStringLiteral("Активные соединения"), QStringLiteral("Глобальный"),
                                 QStringLiteral("Состояние сервисов"), QStringLiteral("Сведения о памяти"),
                                 QStringLiteral("Правил"), QStringLiteral("Local file"), QStringLiteral("Локальный")}}),
    caseName);

// The peaks stay whole (on a line of their own where needed, the totals
// still under the figures), and so do
// the profile's days left, its share's word and traffic (under the share
// where they do not fit beside it) and, in the single column, its update
// time; the outbound mode's title stands above its buttons.
INSTANTIATE_TEST_SUITE_P(
    RussianSubscription, DashboardLabels,
    ::testing::Values(LabelCase{"ru_subscription",
                                "ru",
                                QSize(1152, 720),
                                {QStringLiteral("Пик 1.9 MB/s"), QStringLiteral("Пик 4.2 KB/s"), QStringLiteral("Всего 0 B"),
                                 QStringLiteral("Режим исходящего трафика"), QStringLiteral("Осталось дней: 1173"), QStringLiteral(" использовано"),
                                 QStringLiteral("6 GB / 100 GB")},
                                true,
                                true},
                      // A little used of much: the traffic's text is long.
                      LabelCase{"ru_subscription_1280",
                                "ru",
                                QSize(1280, 720),
                                {QStringLiteral("Осталось дней: 1173"), QStringLiteral(" использовано"),
                                 QStringLiteral("2.9 KB / 95.4 GB")},
                                true,
                                true,
                                {1000, 2000, std::int64_t(95.4 * double(kGb))}},
                      LabelCase{"ru_subscription_600",
                                "ru",
                                QSize(600, 720),
                                {QStringLiteral("Обновлено 1 час назад"), QStringLiteral("Осталось дней: 1173"),
                                 QStringLiteral(" использовано"), QStringLiteral("6 GB / 100 GB")},
                                true,
                                true}),
    caseName);

INSTANTIATE_TEST_SUITE_P(EnglishSubscription, DashboardLabels,
                         ::testing::Values(LabelCase{"en_1280",
                                                     "en",
                                                     QSize(1280, 720),
                                                     {QStringLiteral("127.0.0.1"), QStringLiteral("1173 days left"),
                                                      QStringLiteral("Peak 1.9 MB/s"), QStringLiteral("6 GB / 100 GB")},
                                                     true}),
                         caseName);

}  // namespace
}  // namespace quorvex
