/*
 * Probes the data folder for the cause of a failed start-up and builds a small application root
 * whose first route is the error screen. showInitErrorApp sets up themes, texts and navigator
 * before it makes the screen, because the screen's constructor already reads them. buildLooks
 * creates the widgets and runs again after a change of colour scheme; resizeEvent and wheelEvent
 * lay them out through layoutAt and share offset_. Clear data and Exit share busy_, which blocks
 * both once a clearing or an exit has begun. A notice travels from showNotice through notice_ and
 * fade_ to a child view that reads both back from the screen when it paints.
 */
#include "app/dialogs/init_error_screen.h"

#include "app/dialogs/dialogs.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/ui_localizations_binding.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTemporaryFile>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace quorvex {

QString initErrorDetails(const QString& error, const QString& stack) {
  return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") + stack;
}

namespace {

// Caps the content column and the action bar; an InitErrorBlock also takes this width when its
// constraints are unbounded.
constexpr double kMaxWidth = 720;
// The least margin on either side: a screen 680 wide leaves 632 for the column, while one 1000
// wide would leave 952 and is capped at kMaxWidth.
constexpr double kSide = 24;

// Falls back to the current texts when `context` has no localization scope to read from, so
// callers get a valid reference either way.
const AppLocalizations& textsAt(const QObject* context) {
  const AppLocalizations* l = AppLocalizations::maybeOf(context);
  return l ? *l : currentAppLocalizations();
}

// The round badge with a warning mark.
class InitErrorBadge : public ui::View {
 public:
  using View::View;
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.sane().constrain(QSizeF(56, 56)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ColorScheme& s = *ui::Theme::peek(this)->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.errorContainer.toQColor());
    p.drawEllipse(QRectF(0, 0, 56, 56));
    // A 28 px triangle with its mark, in the on-container colour.
    const QColor ink = s.onErrorContainer.toQColor();
    // All coordinates are absolute within the fixed 56 px square: the triangle spans x 14 to 42,
    // centred on 28, and the stroke and the dot below it share that centre. A different badge size
    // needs new numbers here and in measure.
    QPainterPath triangle;
    triangle.moveTo(28, 15);
    triangle.lineTo(42, 40);
    triangle.lineTo(14, 40);
    triangle.closeSubpath();
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(triangle);
    p.drawLine(QPointF(28, 23), QPointF(28, 31));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(28, 35.5), 1.4, 1.4);
  }
};

// A selectable text on a rounded block of `fill`.
class InitErrorBlock : public ui::View {
 public:
  // The text style and `fill` are settled here and not read from the theme again, so a change of
  // colours needs a new block; buildLooks makes one.
  InitErrorBlock(QWidget* parent, const QString& text, ui::TextStyle style, ui::Color fill)
      : View(parent), fill_(fill) {
    text_ = new ui::SelectableText({.data = text, .style = std::move(style)}, this);
  }
  QWidget* text() const { return text_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // The text gets the width less 14 px on each side, and the height grows by 12 px above and
    // below: a bound of 632 wraps the text at 604. resizeEvent must use the same insets, or the
    // text is laid out at another width than it was measured for.
    const double w = c.hasBoundedWidth() ? c.maxWidth : kMaxWidth;
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{0, std::max(0.0, w - 28), 0, ui::BoxConstraints::kInfinity});
    return c.constrain(QSizeF(w, t.height() + 24));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { text_->setGeometry(14, 12, std::max(0, width() - 28), std::max(0, height() - 24)); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, fill_.toQColor());
  }

 private:
  ui::Color fill_;
  QWidget* text_ = nullptr;
};

// The notice floating above the action bar: drawn at the screen's fade,
// never taking a press.
class InitErrorNotice : public ui::View {
 public:
  explicit InitErrorNotice(InitErrorScreen* screen) : View(screen), screen_(screen) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("initErrorNotice"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Both values are read afresh at each paint, so the screen has only to call update() on this
    // view. The text is still there during the fade-out, since showNotice clears the visible flag
    // but not the notice.
    const auto& notice = screen_->notice();
    const double o = screen_->noticeOpacity();
    if (!notice || o <= 0) return;
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const ui::ColorScheme& s = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(o);
    const QFont font = ui::textStyleOf(*theme, ui::AppTextStyle::subheadline).toQFont();
    const QFontMetricsF m(font);
    // A pill around the text with 16 px at each end, centred in the view: a text 100 px wide gives
    // a box of 132. A text too long for the view is elided to the room between those ends.
    const double w = std::min<double>(width(), m.horizontalAdvance(notice->text) + 32);
    const QRectF box((width() - w) / 2, 0, w, height());
    QPainterPath path;
    path.addRoundedRect(box, height() / 2, height() / 2);
    p.fillPath(path, s.inverseSurface.toQColor());
    p.setFont(font);
    p.setPen(s.inverseOnSurface.toQColor());
    p.drawText(box.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextSingleLine,
               m.elidedText(notice->text, Qt::ElideRight, box.width() - 32));
  }

 private:
  // The parent widget as well, so it outlives this view.
  InitErrorScreen* screen_;
};

// Lightness runs from 0 to 255 and is split in the middle: a white window colour (255) counts as
// light, a dark grey of 32 as dark.
bool systemIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

// Follows the system turning light or dark while the screen is shown.
class SystemBrightnessWatch : public QObject {
 public:
  // Being a child of `app`, the watch goes away with it and app_ stays valid for as long as events
  // arrive.
  explicit SystemBrightnessWatch(ui::OrmellApp* app) : QObject(app), app_(app) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  // The application object may already be gone at shutdown, hence the check.
  ~SystemBrightnessWatch() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object also sees the events of other objects, so the receiver is
    // compared first. The event is passed on, not consumed.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
      app_->setPlatformBrightness(systemIsDark() ? ui::Brightness::dark : ui::Brightness::light);
    return QObject::eventFilter(watched, event);
  }

 private:
  ui::OrmellApp* app_;
};

// Keeps the root the size of the view it lives in.
ui::LabelButton* labelled(ui::LabelButtonKind kind, const QString& text, ui::GlyphPtr glyph,
                          std::function<void()> onPressed, ui::ButtonStylePtr style = nullptr) {
  // A null glyph gives a button without an icon, as Exit has.
  QWidget* icon = glyph ? new ui::GlyphIcon(std::move(glyph)) : nullptr;
  return new ui::LabelButton(kind, new ui::StyledText(text), icon, std::move(onPressed), std::move(style));
}

}  // namespace

InitFailureCause dataFolderCause(const QString& homePath, const QString& preferencesPath) {
  // Checked before the write probe, so a settings path that is a folder is reported even when the
  // home folder is read-only too.
  if (!preferencesPath.isEmpty() && QFileInfo(preferencesPath).isDir())
    return {InitFailureKind::settingsNotAFile, QDir::toNativeSeparators(preferencesPath)};
  // A missing home folder stays `general`: the probe below could not be created there either, and
  // that would be mistaken for a read-only folder.
  if (homePath.isEmpty() || !QFileInfo(homePath).isDir()) return {};
  // Writing is the only test that also catches a read-only file system,
  // whatever the folder's permission bits say.
  QTemporaryFile probe(QDir(homePath).filePath(QStringLiteral(".write-check-XXXXXX")));
  // The X's in the name are replaced to make it unique, so no existing file is touched, and the
  // probe file is removed when `probe` goes out of scope.
  if (!probe.open()) return {InitFailureKind::dataFolderReadOnly, QDir::toNativeSeparators(homePath)};
  return {};
}

InitErrorScreen::InitErrorScreen(QString error, QString stack, InitErrorActions actions, QWidget* parent,
                                 InitFailureKind kind, QString path)
    : View(parent),
      error_(std::move(error)),
      stack_(std::move(stack)),
      kind_(kind),
      path_(std::move(path)),
      actions_(std::move(actions)) {
  setObjectName(QStringLiteral("initErrorScreen"));
  // fade_ and noticeView_ must exist before buildLooks, which may run resizeEvent by hand, and
  // that places and raises noticeView_.
  fade_ = std::make_unique<ui::AnimationController>(this, ui::AnimationController::Options{.duration = kNoticeFade});
  noticeView_ = new InitErrorNotice(this);
  buildLooks();
  fade_->addListener([this] { noticeView_->update(); }, this);
}

// Replaces the content and the bar as a whole rather than recolouring them. error_, stack_, busy_
// and offset_ live in the screen and so survive the rebuild; the notice view is not part of it and
// keeps any running fade.
void InitErrorScreen::buildLooks() {
  const AppLocalizations& t = textsAt(this);
  // A dependency: the system turning light or dark rebuilds the looks.
  const ui::ThemePtr theme = ui::Theme::of(this);
  const ui::ColorScheme& s = *theme->colorScheme();
  // Remembered so that dependenciesChanged can tell a new colour scheme from other changes.
  builtFor_ = theme->colorScheme();
  // Deleting the two containers deletes the widgets inside them too; on the first call both are
  // null and nothing happens. The member pointers to the old children dangle until they are
  // assigned again below.
  delete body_;
  delete bar_;

  body_ = new QWidget(this);
  badge_ = new InitErrorBadge(body_);
  ui::TextStyle headline = ui::textStyleOf(*theme, ui::AppTextStyle::title2, true);
  headline.color = s.onSurface;
  headline_ = new ui::StyledText(t.initFailed(), headline, std::nullopt, body_);
  ui::TextStyle tip = ui::textStyleOf(*theme, ui::AppTextStyle::subheadline);
  tip.color = s.onSurfaceVariant;
  tip_ = new ui::StyledText(tipText(), tip, std::nullopt, body_);
  ui::TextStyle section = ui::textStyleOf(*theme, ui::AppTextStyle::headline, true);
  section.color = s.onSurface;
  errorTitle_ = new ui::StyledText(t.errorDetails(), section, 1, body_);
  stackTitle_ = new ui::StyledText(t.stackTrace(), section, 1, body_);
  ui::TextStyle errorStyle = ui::textStyleOf(*theme, ui::AppTextStyle::body);
  errorStyle.color = s.onErrorContainer;
  auto* errorBlock = new InitErrorBlock(body_, error_, errorStyle, s.errorContainer);
  // Points at the whole block rather than the text within, so layoutAt places padding and text
  // together.
  errorText_ = errorBlock;
  ui::TextStyle mono = ui::textStyleOf(*theme, ui::AppTextStyle::footnote);
  mono.fontFamily = QStringLiteral("monospace");
  mono.fontFamilyFallback = QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas")};
  mono.color = s.onSurface;
  stackText_ = new InitErrorBlock(body_, stack_, mono, ui::colorOf(ui::raisedSurfaceLevel(this), s));

  bar_ = new QWidget(this);
  clear_ = labelled(ui::LabelButtonKind::text, t.clearData(), ui::Glyphs::broom(), [this] { clearData(); },
                    std::make_shared<const ui::ButtonStyle>(ui::ButtonStyle::from(s.error)));
  copy_ = labelled(ui::LabelButtonKind::outlined, t.copy(), ui::Glyphs::copy(), [this] { copyDetails(); });
  exit_ = labelled(ui::LabelButtonKind::filled, t.exit(), nullptr, [this] { exit(); });
  // The buttons join bar_ while it is still hidden and so appear with it; a child added to a
  // visible widget would stay hidden until shown itself.
  for (QWidget* b : {static_cast<QWidget*>(clear_), static_cast<QWidget*>(copy_), static_cast<QWidget*>(exit_)})
    b->setParent(bar_);
  clear_->setVisible(offersClearData());
  // The new buttons start with working handlers; during a clearing or an exit this takes them away
  // again.
  setBusy(busy_);
  body_->show();
  bar_->show();
  // A rebuild does not change the screen's size, so no resize event would come and the new widgets
  // would have no geometry. Before the first sizing there is nothing to lay out yet.
  if (!size().isEmpty()) {
    QResizeEvent again(size(), size());
    resizeEvent(&again);
  }
}

// Compares scheme pointers, so a notification that leaves the colour scheme alone costs no
// rebuild. rebuildPending_ merges several notifications into one deferred rebuild.
void InitErrorScreen::dependenciesChanged() {
  View::dependenciesChanged();
  if (ui::Theme::peek(this)->colorScheme() == builtFor_ || rebuildPending_) return;
  // Not inside the scope's notification: the views it walks stay.
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildPending_ = false;
    // Checked again because the scheme may have returned to the built one in the meantime. The
    // timer has the screen as its context, so it does not fire after the screen is destroyed.
    if (ui::Theme::peek(this)->colorScheme() != builtFor_) buildLooks();
  });
}

// Cancels the pending notice timer and any clearing task still waiting, since both refer to this
// screen.
InitErrorScreen::~InitErrorScreen() {
  if (noticeTimer_) ui::FrameScheduler::instance().cancelTimer(noticeTimer_);
  tasks_.cancel();
}

QString InitErrorScreen::tipText() const {
  const AppLocalizations& t = textsAt(this);
  switch (kind_) {
    case InitFailureKind::databaseUnreadable: return t.initDatabaseUnreadableTip();
    case InitFailureKind::dataFolderReadOnly: return t.initDataFolderReadOnlyTip(path_);
    case InitFailureKind::settingsNotAFile: return t.initSettingsNotAFileTip(path_);
    case InitFailureKind::general: break;
  }
  // `general` leaves the switch through its break and gets the general sentence; path_ plays no
  // part in it.
  return t.initFailedTip();
}

bool InitErrorScreen::offersClearData() const {
  return kind_ != InitFailureKind::dataFolderReadOnly && kind_ != InitFailureKind::settingsNotAFile;
}

// Clamped because the value is used directly as a painter opacity.
double InitErrorScreen::noticeOpacity() const { return fade_ ? std::clamp(fade_->value(), 0.0, 1.0) : 0.0; }

// The clipboard is filled even when the screen is not visible; only the notice depends on that.
void InitErrorScreen::copyDetails() {
  QGuiApplication::clipboard()->setText(initErrorDetails(error_, stack_));
  if (isVisible()) showNotice(textsAt(this).copySuccess());
}

void InitErrorScreen::showNotice(const QString& text) {
  auto& frames = ui::FrameScheduler::instance();
  // Without this the earlier notice's timer would end the new one early: a second notice 3 s after
  // the first would start to fade after 1 s instead of 4.
  if (noticeTimer_) frames.cancelTimer(noticeTimer_);
  notice_ = Notice{text, true};
  fade_->animateTo(1.0, kNoticeFade);
  // Guarded by the screen: a timer that outlives it does nothing.
  noticeTimer_ = frames.startTimer(kNoticeShown, [this, text] {
    noticeTimer_ = 0;
    notice_ = Notice{text, false};
    fade_->animateTo(0.0, kNoticeFade);
  }, this);
  noticeView_->update();
}

// Takes the press handlers from Clear data and Exit, or gives them back. Copy keeps its handler,
// as it changes nothing on disk.
void InitErrorScreen::setBusy(bool busy) {
  busy_ = busy;
  clear_->setOnPressed(busy ? std::function<void()>() : [this] { clearData(); });
  exit_->setOnPressed(busy ? std::function<void()>() : [this] { exit(); });
}

void InitErrorScreen::clearData() {
  // Tested here as well as in the button's visibility, because the method is public and can be
  // called without the button.
  if (busy_ || !offersClearData()) return;
  detach(tasks_.start([this] { return runClear(); }));
}

// Asks, clears, then exits. busy_ is set only after the confirmation, so an open question does not
// block Exit; this is why busy_ is tested again once the answer is in.
Task<void> InitErrorScreen::runClear() {
  const AppLocalizations& t = textsAt(this);
  DialogService* service = dialogService();
  if (!service) service = &dialogs();
  auto asking = service->showMessage(t.clearDataAndExitTip(), {.title = t.clearData()});
  const std::optional<bool> confirmed = co_await asking;
  // Cancel and a dismissal both leave everything as it is.
  if (!confirmed.value_or(false) || busy_) co_return;
  setBusy(true);
  std::optional<QString> failure;
  try {
    // Without a clearData action the step counts as done and the flow goes on to exit.
    auto clearing = actions_.clearData ? actions_.clearData() : Task<void>::done();
    co_await clearing;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  // On success the screen stays busy, as the process is about to end. On failure the buttons work
  // again before the notice appears, so the user can retry.
  if (!failure) {
    if (actions_.exit) actions_.exit();
    co_return;
  }
  setBusy(false);
  showNotice(t.clearDataFailed(*failure));
}

void InitErrorScreen::exit() {
  if (busy_) return;
  // Never reset here: a second press does nothing while the process is ending.
  setBusy(true);
  if (actions_.exit) actions_.exit();
}

// Stacks the parts from y = 32 and returns the total height, the gap after the last part included.
// With `place` false it only measures, which lets the callers find the scroll range first.
// Positions are relative to body_, so scrolling moves body_ alone. For a width of 1000 the column
// is 720 wide and starts at x = 140.
double InitErrorScreen::layoutAt(double width, bool place) {
  const double w = std::min(kMaxWidth, std::max(0.0, width - 2 * kSide));
  const double x = (width - w) / 2;
  double y = 32;
  auto put = [&](QWidget* v, double gapAfter, bool centred) {
    const QSizeF s = ui::measureWidget(v, ui::BoxConstraints{0, w, 0, ui::BoxConstraints::kInfinity});
    const double vw = centred ? s.width() : w;
    if (place) v->setGeometry(QRectF(centred ? x + (w - vw) / 2 : x, y, vw, s.height()).toAlignedRect());
    y += s.height() + gapAfter;
  };
  put(badge_, 16, true);
  put(headline_, 8, true);
  put(tip_, 24, false);
  put(errorTitle_, 8, false);
  put(errorText_, 20, false);
  put(stackTitle_, 8, false);
  put(stackText_, 24, false);
  return y;
}

QSizeF InitErrorScreen::measure(const ui::BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(680, 580));
}

void InitErrorScreen::resizeEvent(QResizeEvent*) {
  // The action bar: at most 720 wide, its buttons at the end, 8 apart.
  const double barH = 72;
  const double w = std::min(kMaxWidth, std::max(0.0, width() - 2 * kSide));
  const double x = (width() - w) / 2;
  bar_->setGeometry(QRectF(0, height() - barH, width(), barH).toAlignedRect());
  double right = x + w;
  // Placed from the right edge inwards: Exit outermost, then Copy, then Clear data. A hidden
  // button takes neither width nor gap. isHidden is asked rather than isVisible, which would be
  // false for all three until the screen itself is shown.
  for (ui::LabelButton* b : {exit_, copy_, clear_}) {
    if (b->isHidden()) continue;
    const QSizeF s = ui::measureWidget(b, ui::BoxConstraints{});
    right -= s.width();
    b->setGeometry(QRectF(right, (barH - s.height()) / 2, s.width(), s.height()).toAlignedRect());
    right -= 8;
  }
  // The notice ends 8 px above the bar: at a height of 580 the bar starts at 508 and the notice
  // covers 460 to 500.
  noticeView_->setGeometry(QRectF(x, height() - barH - 48, w, 40).toAlignedRect());
  noticeView_->raise();
  const double contentH = layoutAt(width(), false);
  const double room = std::max(0.0, height() - barH);
  // A larger window shortens the scroll range, so the offset is pulled back; content that fits
  // gives a range of 0 and returns to the top.
  offset_ = std::clamp(offset_, 0.0, std::max(0.0, contentH - room));
  body_->setGeometry(0, static_cast<int>(-offset_), width(), static_cast<int>(std::max(contentH, room)));
  layoutAt(width(), true);
  body_->lower();
}

void InitErrorScreen::wheelEvent(QWheelEvent* e) {
  // The 72 is the bar's height from resizeEvent and has to change with it.
  const double contentH = layoutAt(width(), false);
  const double room = std::max(0.0, height() - 72.0);
  // A usual wheel notch is 120 units and moves 48 px, downwards for a negative delta. With content
  // 700 high and room for 508 the offset stops at 192.
  offset_ = std::clamp(offset_ - e->angleDelta().y() / 120.0 * 48.0, 0.0, std::max(0.0, contentH - room));
  body_->move(0, static_cast<int>(-offset_));
  e->accept();
}

void InitErrorScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::ColorScheme& s = *ui::Theme::peek(this)->colorScheme();
  p.fillRect(rect(), ui::colorOf(ui::SurfaceLevel::page, s).toQColor());
}

ui::OrmellApp* showInitErrorApp(QWidget* host, const QString& error, const QString& stack, InitErrorActions actions,
                                std::optional<bool> systemDark, InitFailureKind kind, QString path) {
  auto* app = new ui::OrmellApp(host);
  app->setObjectName(QStringLiteral("initErrorApp"));
  app->setWindowTitle(QStringLiteral("Quorvex_Vimo"));
  constexpr ui::Argb kSeed = 0xFF007AFF;
  app->setTheme(ui::ThemeData::make({.brightness = ui::Brightness::light,
                                     .colorScheme = ui::seededColorScheme(ui::Brightness::light, kSeed)}));
  app->setDarkTheme(ui::ThemeData::make({.brightness = ui::Brightness::dark,
                                         .colorScheme = ui::seededColorScheme(ui::Brightness::dark, kSeed)}));
  app->setThemeMode(ui::ThemeMode::system);
  // Nothing of the desktop integration runs here: the palette tells.
  const bool dark = systemDark.value_or(systemIsDark());
  app->setPlatformBrightness(dark ? ui::Brightness::dark : ui::Brightness::light);
  new SystemBrightnessWatch(app);
  auto* scope = new LocalizationScope(app);
  scope->attachTo(app);
  scope->setLocale(std::nullopt);
  bindUiLocalizations(*app, *scope);
  auto* nav = new ui::Navigator();
  app->setContent(nav);
  ui::Navigator::setRoot(nav);
  // Made in place, so that it reads the root's theme and texts.
  QPointer<InitErrorScreen> screen = new InitErrorScreen(error, stack, std::move(actions), nav, kind, std::move(path));
  // The guarded pointer makes the route's builder return null, not a dangling pointer, should the
  // screen be gone when it runs.
  nav->addInitialRoute(new ui::HomeRoute([screen]() -> QWidget* { return screen.data(); }));
  if (host) {
    ui::keepFilling(app, host);
  }
  app->show();
  return app;
}

}  // namespace quorvex
