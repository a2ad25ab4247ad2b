#include "app/pages/profiles/profile_item.h"

#include "app/common/number_format.h"
#include "app/common/app_path.h"
#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/profiles/profiles_glyphs.h"
#include "app/pages/profiles/profiles_pages.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/proxy_groups.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/app_glyphs.h"
#include "app/views/subscription_views.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quorvex::pages {

namespace {

constexpr double kRadius = 24;
constexpr double kPadH = 16;
constexpr double kSpinner = 24;
constexpr double kBadge = 24;

const AppLocalizations& itemTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

double lineAt(QWidget* context, ui::AppTextStyle style) {
  if (ui::MeasureScope::maybeOf(context)) return ui::MeasureScope::of(context).textHeight(style);
  const ui::TextRamp r = ui::rampOf(style);
  return std::ceil(r.lineHeight * ui::mediaSettingsOf(context).textScale);
}

class ProfileCardBody : public ui::View {
 public:
  explicit ProfileCardBody(ProfileItem* item) : item_(item) {}
  QString subtitle;
  double textRight = 0;
  // The card fills its cell: the row's width, one card row high.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    auto* self = const_cast<ProfileCardBody*>(this);
    const double h = profiles::itemHeight(lineAt(self, ui::AppTextStyle::headline), lineAt(self, ui::AppTextStyle::footnote));
    return c.constrain(QSizeF(std::isfinite(c.maxWidth) ? c.maxWidth : 0, h));
  }

 protected:
  // After a resize and when a child asks (the update time's text changed).
  void layoutChildren() override { item_->layoutBody(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const double head = lineAt(this, ui::AppTextStyle::headline);
    const double foot = lineAt(this, ui::AppTextStyle::footnote);
    const double top = (height() - (head + 4 + foot)) / 2;
    ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    const ui::Color base = ui::colorScheme(this)->onSurface;
    s.color = base.withAlpha(0.6 * base.toQColor().alphaF());
    const double scale = ui::mediaSettingsOf(this).textScale;
    ui::TextPainter tp({ui::TextRun{views::elideLine(subtitle, s, scale, std::max(0.0, textRight)), s}}, 1, scale);
    tp.layout(std::max(0.0, textRight));
    p.save();
    p.setClipRect(QRectF(0, 0, textRight, height()));
    tp.paint(&p, QPointF(0, top + head + 4));
    p.restore();
  }

 private:
  ProfileItem* item_;
};

}  // namespace

QString profileSubtitle(const Profile& profile) {
  const AppLocalizations& t = currentAppLocalizations();
  if (profile.type == ProfileType::url && profile.subscriptionInfo) {
    if (auto usage = views::usageText(*profile.subscriptionInfo)) return *usage;
  }
  switch (profile.type) {
    case ProfileType::custom: return t.custom();
    case ProfileType::url: return t.remote();
    case ProfileType::file: return t.local();
  }
  return {};
}

ProfileItem::ProfileItem(const views::AppServices& services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  auto* body = new ProfileCardBody(this);
  body_ = body;
  ui::CardArgs args;
  args.radius = kRadius;
  args.padding = QMarginsF(kPadH, 0, kPadH, 0);
  args.enterActionOnRight = true;
  args.fillWhenSelected = false;
  args.onPressed = [this] { tap(); };
  card_ = new ui::Card(body, args);
  region_ = new ui::ContextMenuRegion({}, card_, this);
  title_ = new views::ChipTitle({}, body_);
  time_ = new views::LastUpdateTimeText(std::nullopt, true, body_);
  spinner_ = new ui::ActivityIndicator(false, body_);
  spinner_->setSize(kSpinner);
  spinner_->hide();
  badge_ = new ui::SelectionBadge(kBadge, ui::Glyphs::check(), false, body_);
  badge_->hide();
}

ProfileItem::~ProfileItem() { bindings_.clear(); }

void ProfileItem::setProfile(const Profile& profile, std::optional<Int> currentProfileId,
                             std::function<void(Int)> onSelect) {
  const bool rebind = !boundId_ || *boundId_ != profile.id || profile_.type != profile.type;
  profile_ = profile;
  currentId_ = currentProfileId;
  onSelect_ = std::move(onSelect);
  if (rebind) bind();
  refresh();
}

void ProfileItem::bind() {
  bindings_.clear();
  boundId_ = profile_.id;
  groups_.reset();
  updating_ = false;
  bindings_.watch(state::isUpdatingProvider(profile_.updatingKey()), [this](bool on) {
    updating_ = on;
    refresh();
  });
  if (profile_.type == ProfileType::custom) {
    bindings_.watch(state::profileGroupsCountProvider(profile_.id), [this](const auto& value) {
      if (value.hasValue()) groups_ = *value.data;
      refresh();
    });
  }
}

void ProfileItem::dependenciesChanged() {
  ui::View::dependenciesChanged();
  if (look_.stale(this)) refresh();
}

void ProfileItem::refresh() {
  look_.take(this);
  const AppLocalizations& t = itemTexts(this);
  auto* body = static_cast<ProfileCardBody*>(body_);
  body->subtitle = profileSubtitle(profile_);
  std::optional<QDateTime> expire;
  if (profile_.type == ProfileType::url && profile_.subscriptionInfo) expire = views::expireDateOf(*profile_.subscriptionInfo);
  views::ChipTitleArgs titleArgs;
  titleArgs.title = QString::fromStdString(profile_.realLabel());
  titleArgs.expireDate = expire;
  title_->setArgs(std::move(titleArgs));
  ui::CardArgs args = card_->args();
  if (args.selected != selected()) {
    args.selected = selected();
    card_->setArgs(args);
  }
  badge_->setVisible(selected());
  const bool custom = profile_.type == ProfileType::custom;
  if (custom) {
    time_->hide();
    spinner_->hide();
    delete chip_;
    chip_ = nullptr;
    if (groups_) {
      const auto scheme = ui::colorScheme(this);
      const QString count = QString::fromStdString(compact(*groups_));
      chip_ = new ui::TonalChip(count, scheme->primary.withAlpha(0.15), scheme->primary, nullptr, body_);
      chip_->setToolTip(t.proxyGroupsCount(*groups_, count));
      chip_->show();
    }
  } else {
    // A card that showed a custom profile before drops its count.
    delete chip_;
    chip_ = nullptr;
    time_->setTime(profile_.lastUpdateDate ? std::optional<QDateTime>(qDateTimeOf(*profile_.lastUpdateDate)) : std::nullopt);
    time_->setVisible(!updating_);
    spinner_->setVisible(updating_);
  }
  region_->setItems(menuItems());
  place();
  body_->update();
}

QSizeF ProfileItem::measure(const ui::BoxConstraints& c) const {
  auto* self = const_cast<ProfileItem*>(this);
  const double h = profiles::itemHeight(lineAt(self, ui::AppTextStyle::headline), lineAt(self, ui::AppTextStyle::footnote));
  return c.constrain(QSizeF(c.maxWidth, h));
}

void ProfileItem::layoutChildren() {
  region_->setGeometry(rect());
  place();
}

void ProfileItem::place() {
  const double w = std::max(0.0, static_cast<double>(body_->width()));
  const double h = body_->height();
  double right = w;
  if (selected()) {
    right -= kBadge;
    badge_->setGeometry(QRectF(right, (h - kBadge) / 2, kBadge, kBadge).toAlignedRect());
    right -= 8;
  }
  if (profile_.type == ProfileType::custom) {
    if (chip_) {
      const QSizeF s = ui::measureWidget(chip_, ui::BoxConstraints::loose(QSizeF(w / 2, h)));
      right -= s.width();
      chip_->setGeometry(QRectF(right, (h - s.height()) / 2, s.width(), s.height()).toAlignedRect());
      right -= 8;
    }
  } else if (updating_) {
    right -= kSpinner;
    spinner_->setGeometry(QRectF(right, (h - kSpinner) / 2, kSpinner, kSpinner).toAlignedRect());
    right -= 8;
  } else {
    // The time keeps its whole width: the title and the traffic line give way.
    const QSizeF s = ui::measureWidget(time_, ui::BoxConstraints::loose(QSizeF(std::max(0.0, right), h)));
    if (s.width() > 0) {
      right -= s.width();
      time_->setGeometry(QRectF(right, (h - s.height()) / 2, s.width(), s.height()).toAlignedRect());
      right -= 8;
    }
  }
  const double head = lineAt(this, ui::AppTextStyle::headline);
  const double foot = lineAt(this, ui::AppTextStyle::footnote);
  const double top = (h - (head + 4 + foot)) / 2;
  title_->setGeometry(QRectF(0, top, std::max(0.0, right), head).toAlignedRect());
  auto* body = static_cast<ProfileCardBody*>(body_);
  if (body->textRight != std::max(0.0, right)) {
    // The traffic line ends where the trailing group begins.
    body->textRight = std::max(0.0, right);
    body->update();
  }
}

void ProfileItem::paintEvent(QPaintEvent*) {}

void ProfileItem::tap() {
  if (onSelect_) onSelect_(profile_.id);
}

void ProfileItem::openMenu() {
  const QPointF local(width() / 2, height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, local, region_->mapToGlobal(local), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, region_->mapToGlobal(local), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(region_, &press);
  QApplication::sendEvent(region_, &release);
}

std::vector<ui::PopupMenuItem> ProfileItem::menuItems() const {
  const AppLocalizations& t = itemTexts(this);
  auto* self = const_cast<ProfileItem*>(this);
  auto entry = [&](profiles::CardAction a) {
    ui::PopupMenuItem item;
    // A menu's items may be chosen after its card went.
    item.action = tasks_.guard([self, a] { self->run(a); });
    switch (a) {
      case profiles::CardAction::edit: item.label = t.edit(); item.glyph = ui::Glyphs::edit(); break;
      case profiles::CardAction::rename: item.label = t.rename(); item.glyph = ProfilesGlyphs::rename(); break;
      case profiles::CardAction::runtimeConfig: item.label = t.runtimeConfig(); item.glyph = ProfilesGlyphs::runtime(); break;
      case profiles::CardAction::extend: item.label = t.extend(); item.glyph = ProfilesGlyphs::extend(); break;
      case profiles::CardAction::sync: item.label = t.sync(); item.glyph = ProfilesGlyphs::update(); break;
      case profiles::CardAction::more:
        item.label = t.more();
        item.glyph = views::AppGlyphs::more();
        item.action = nullptr;
        break;
      case profiles::CardAction::copyLink: item.label = t.copyLink(); item.glyph = ui::Glyphs::copy(); break;
      case profiles::CardAction::qrcode: item.label = t.qrcode(); item.glyph = ProfilesGlyphs::qrcode(); break;
      case profiles::CardAction::exportFile: item.label = t.exportFile(); item.glyph = ProfilesGlyphs::exportFile(); break;
      case profiles::CardAction::del:
        item.label = t.delete_();
        item.glyph = views::AppGlyphs::trash();
        item.destructive = true;
        break;
    }
    return item;
  };
  std::vector<ui::PopupMenuItem> items;
  for (const profiles::CardMenuEntry& e : profiles::cardMenuOf(profile_.type, updating_)) {
    ui::PopupMenuItem item = entry(e.action);
    for (profiles::CardAction s : e.sub) item.subItems.push_back(entry(s));
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

// Reads the profile's file and offers it in the save dialog; whether a
// destination was chosen.
Task<bool> exportProfileFile(DialogService* dialogs, Profile p) {
  if (!dialogs) co_return false;
  const std::string dir = co_await appPath().profilesPath();
  QFile f(QString::fromStdString(p.filePath(dir)));
  if (!f.open(QIODevice::ReadOnly)) throw MessageException(f.errorString().toStdString());
  const QByteArray bytes = f.readAll();
  const QString name = QString::fromStdString(profiles::safeExportName(p));
  auto saving = dialogs->saveFile({.suggestedName = name, .bytes = bytes.toStdString()});
  const std::optional<QString> path = co_await saving;
  co_return path.has_value();
}

Task<void> deleteProfile(views::AppServices services, Profile profile) {
  ProfilesAction& action = services.action(state::profilesActionProvider);
  const AppLocalizations& t = currentAppLocalizations();
  const std::vector<Profile> users = co_await action.providerUsers(profile);
  QString body;
  if (users.empty()) {
    body = t.deleteTip(t.profile());
  } else {
    QStringList labels;
    for (const Profile& u : users) labels << QString::fromStdString(u.realLabel());
    body = t.providerInUse(QString::fromStdString(profile.realLabel()), labels.join(QStringLiteral(", ")));
  }
  DialogService* dialogs = services.dialogs();
  if (!dialogs) co_return;
  const MessageOptions question{.title = t.tip(), .confirmText = t.delete_(), .destructive = true};
  auto asking = dialogs->showMessage(body, question);
  const std::optional<bool> answer = co_await asking;
  if (answer != std::optional<bool>(true)) co_return;
  const Int id = profile.id;
  auto deleting = services.run([&action, id] { return action.deleteProfile(id); });
  co_await deleting;
}

}  // namespace

// Bound to the card: a card gone meanwhile shows no banner; the file is
// still written.
Task<void> ProfileItem::exportFile() {
  SafeRunOptions options;
  options.title = currentAppLocalizations().tip().toStdString();
  const Profile profile = profile_;
  DialogService* dialogs = services_.dialogs();
  auto exporting =
      services_.run([dialogs, profile]() -> Task<bool> { return exportProfileFile(dialogs, profile); }, std::move(options));
  const std::optional<bool> chosen = co_await exporting;
  if (chosen.value_or(false) && services_.dialogs())
    services_.dialogs()->showBanner(itemTexts(this).exportSuccess(), BannerLevel::success);
}

void ProfileItem::run(profiles::CardAction action) {
  const views::AppServices services = services_;
  const Profile profile = profile_;
  const AppLocalizations& t = itemTexts(this);
  switch (action) {
    case profiles::CardAction::edit: openProfileEdit(this, services, profile); break;
    case profiles::CardAction::rename: openProfileRename(this, services, profile); break;
    case profiles::CardAction::extend: openProfileExtend(this, services, profile); break;
    case profiles::CardAction::runtimeConfig: detach(pushPreviewProfile(this, services, profile)); break;
    case profiles::CardAction::sync:
      if (profile.type != ProfileType::url) return;
      detach(services.loadingRun(
          [services, profile] { return services.action(state::profilesActionProvider).updateProfile(profile, true); },
          LoadingTag::profiles, false, t.tip().toStdString()));
      break;
    case profiles::CardAction::more: break;
    case profiles::CardAction::copyLink:
      QApplication::clipboard()->setText(QString::fromStdString(profile.url));
      if (services.dialogs()) services.dialogs()->showBanner(t.copySuccess(), BannerLevel::success);
      break;
    case profiles::CardAction::qrcode:
      if (services.dialogs())
        detach(services.dialogs()->showQrCode(QString::fromStdString(profile.url), t.shareQrcodeTip(),
                                              QString::fromStdString(profile.realLabel())));
      break;
    case profiles::CardAction::exportFile: detach(exportFile()); break;
    case profiles::CardAction::del:
      detach(services.run([services, profile] { return deleteProfile(services, profile); }));
      break;
  }
}

}  // namespace quorvex::pages
