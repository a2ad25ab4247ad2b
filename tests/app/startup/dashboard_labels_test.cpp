// The seeded dashboard as a desktop user first sees it, in Russian at
// 1152x720: none of its card labels loses its end
// to an ellipsis (a label that gives way is hidden, not cut).
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "tests/support/in_process_app.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace quorvex {
namespace {

struct LabelCase {
  const char* locale;
  QSize size;
  std::set<QString> labels;
};

class DashboardLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DashboardLabels, NoListedLabelIsCut) {
  const LabelCase& c = GetParam();
  // English is the seeded default.
  QStringList seedArgs;
  if (std::string(c.locale) != "en") seedArgs = {"--locale", c.locale};
  testing_support::InProcessApp app({.seedArgs = seedArgs});
  if (!app.seeded()) GTEST_SKIP() << "qv-devtool is not part of this build";
  ASSERT_TRUE(app.start());
  app.window()->resize(c.size);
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
  // The list names what the seeded dashboard shows: a label not found is a
  // stale list, not a pass.
  for (const QString& l : c.labels)
    if (!seen.count(l)) ADD_FAILURE() << "not shown: " << l.toStdString();
  app.close();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DashboardLabels,
    ::testing::Values(LabelCase{"ru",
                                QSize(1152, 720),
                                {QStringLiteral("Ошибка проверки"), QStringLiteral("Нажмите на значок, чтобы повторить"),
                                 QStringLiteral("Системный прокси"), QStringLiteral("Разрешать LAN"),
                                 QStringLiteral("Активные соединения"), QStringLiteral("Глобальный"),
                                 QStringLiteral("Состояние сервисов"), QStringLiteral("Сведения о памяти"),
                                 QStringLiteral("Правила")}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.locale); });

}  // namespace
}  // namespace quorvex
