// Subscription figures and update times as cards, sheets and rows show
// them: the usage line with its meter (SubscriptionInfoView), a title with
// its chip and expiry chip when they fit (ChipTitle, ExpireChip), and the
// time since an update, refreshed every minute (LastUpdateTimeText), and the
// figures as a selectable list (SubscriptionInfoDetailView).
#pragma once

#include "app/models/date_time.h"
#include "app/models/subscription_info.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
class AppLocalizations;
struct RelativeTimeTexts;
}  // namespace quorvex

namespace quorvex::views {

class TickBuilder;

// ---- figures, without widgets ----

// A stored time as the clock shows it (a UTC time in the local zone).
QDateTime qDateTimeOf(const DateTime& value);

// upload + download, saturating at the largest count instead of wrapping.
std::int64_t usedTraffic(const SubscriptionInfo& info);
// "5GB" (number and unit not separated).
QString trafficText(std::int64_t bytes);
// "5GB / 100GB"; none when total is below 1.
std::optional<QString> usageText(const SubscriptionInfo& info);
// The expiry as a local date-time; none for 0, or outside the years
// 1970 to 9999 (a server's nonsense figure counts as none).
std::optional<QDateTime> expireDateOf(const SubscriptionInfo& info);
// "2025-03-01".
QString dateText(const QDateTime& date);
// The expiry chip fits beside the title when, for the available width W,
// W - (chips + 8) is at least the title width capped at W / 2; chips is the
// tonal chip's width + 8 (when there is one) plus the expiry chip's width.
bool chipTitleFitsExpire(double available, double titleWidth, std::optional<double> chipWidth, double expireWidth);
// The detail list's sections: "Traffic usage" (used and total) and
// "Expiration time" (the date, or "Never expires").
struct SubscriptionDetailRow {
  std::optional<QString> label;
  QString value;
};
struct SubscriptionDetailSection {
  QString title;
  std::vector<SubscriptionDetailRow> rows;
};
std::vector<SubscriptionDetailSection> subscriptionDetailSections(const SubscriptionInfo& info,
                                                                  const AppLocalizations& t);
// The localised relative-time texts of `t`.
RelativeTimeTexts relativeTimeTextsOf(const AppLocalizations& t);

// ---- views ----

class ExpireChip : public ui::View {
 public:
  explicit ExpireChip(QDateTime date, QWidget* parent = nullptr);
  // The label's width plus 16 (its insets).
  static double widthOf(QWidget* context, const QDateTime& date);
  bool expired() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime date_;
};

// `text` on one line of `width`: as it is when it fits, else cut with an
// ellipsis (never mid-word without a mark).
QString elideLine(const QString& text, const ui::TextStyle& style, double textScale, double width);

struct ChipTitleArgs {
  QString title;
  std::optional<QString> chipLabel;
  std::optional<QDateTime> expireDate;
  ui::AppTextStyle style = ui::AppTextStyle::headline;
};

class ChipTitle : public ui::View {
 public:
  explicit ChipTitle(ChipTitleArgs args, QWidget* parent = nullptr);
  void setArgs(ChipTitleArgs args);
  bool expireShown() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void place();
  ChipTitleArgs args_;
  QWidget* chip_ = nullptr;
  ExpireChip* expire_ = nullptr;
};

// The time since `time` in the footnote style made lighter; empty without
// a time; rebuilt every 60 seconds while seen, against the scheduler's
// wall clock (the one its ticks run on). A new text (the minute
// passed, another time or language) asks the parent to place it again, as
// its width follows the text.
class LastUpdateTimeText : public ui::View {
 public:
  LastUpdateTimeText(std::optional<QDateTime> time, bool compact, QWidget* parent = nullptr);
  void setTime(std::optional<QDateTime> time);
  QString text() const;
  // The text as last painted: text() when it fit, else cut.
  const QString& shownText() const { return shown_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void refresh();
  std::optional<QDateTime> time_;
  bool compact_;
  // The text last measured against, to tell when the width may change.
  QString measured_;
  QString shown_;
  TickBuilder* tick_ = nullptr;
};

// The usage text with the expiry beside it when both fit, then a meter.
// Empty when the total is 0.
class SubscriptionInfoView : public ui::View {
 public:
  explicit SubscriptionInfoView(SubscriptionInfo info, QWidget* parent = nullptr);
  double ratio() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SubscriptionInfo info_;
};

// The figures as sections of rows, all text selectable: a row with a label
// shows the label over its value (two lines at most, the whole value in a
// tooltip); one without shows the value alone.
class SubscriptionInfoDetailView : public ui::View {
 public:
  explicit SubscriptionInfoDetailView(SubscriptionInfo info, QWidget* parent = nullptr);
  // The shown texts, section by section, row by row.
  std::vector<QString> texts() const { return texts_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void rebuild();
  SubscriptionInfo info_;
  std::vector<QString> texts_;
  QWidget* area_ = nullptr;
};

}  // namespace quorvex::views
