#include "app/ui_toolkit/ormell_app.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_cross_fade.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// Fills the fade with the theme's page colour (so the old look is captured
// opaque) and lays the content over all of it.
class ContentHost : public View {
 public:
  ContentHost() { (void)Theme::of(this); }

 protected:
  void dependenciesChanged() override {
    (void)Theme::of(this);
    update();
  }
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::peek(this)->scaffoldBackgroundColor().toQColor());
  }
};

}  // namespace

double effectiveTextScale(std::optional<double> given, double platform, double minimum, double maximum) {
  if (minimum > maximum) throw std::invalid_argument("text scale: the minimum is above the maximum");
  double factor = given ? *given : platform;
  if (!std::isfinite(factor) || factor <= 0) factor = 1.0;
  return std::clamp(factor, minimum, maximum);
}

Color textSelectionColorOf(const ColorScheme& scheme) {
  return scheme.primary.withAlpha(scheme.isDark() ? 0.35 : 0.20);
}

OrmellApp::OrmellApp(QWidget* parent)
    : View(parent), light_(Theme::fallback()), theme_(new Theme(this, light_)), emojiHost_(nullptr), fade_(nullptr) {
  new Scope<TextSelectionStyle>(this, nullptr);
  new Scope<UiLocalizations>(this, nullptr);
  new RemoteFocusAdapter(this, false);  // the remote-control mode is never on here
  fade_ = new ThemeCrossFade(200ms, this);
  // The emoji scope sits inside the fade, around the content.
  emojiHost_ = new ContentHost();
  fade_->setChild(emojiHost_);
  applyTheme();
}

QWidget* OrmellApp::textScaleHost() const { return emojiHost_; }

void OrmellApp::setTextScale(std::optional<double> scale) {
  textScale_ = scale;
  rebuildTextScale();
}

void OrmellApp::setTextScaleBounds(double minimum, double maximum) {
  if (minimum > maximum) throw std::invalid_argument("text scale: the minimum is above the maximum");
  minTextScale_ = minimum;
  maxTextScale_ = maximum;
  rebuildTextScale();
}

void OrmellApp::setPlatformTextScale(double scale) {
  platformTextScale_ = scale;
  rebuildTextScale();
}

void OrmellApp::rebuildTextScale() {
  // The platform's factor comes from the media scope around the root when
  // there is one (a dependency: a system text size change rebuilds this).
  double platform = platformTextScale_;
  MediaSettings settings;
  // (The root's own scope sits on a child, so the search from here finds
  // the one above; the root itself is the dependant.)
  if (Scope<MediaSettings>::nearest(this)) {
    settings = *Scope<MediaSettings>::watch(this, this, [this] { rebuildTextScale(); });
    platform = settings.textScale;
  } else if (parentWidget()) {
    settings = mediaSettingsOf(parentWidget());
  }
  factor_ = effectiveTextScale(textScale_, platform, minTextScale_, maxTextScale_);
  ++textScaleRebuilds_;
  settings.textScale = factor_;
  auto* own = Scope<MediaSettings>::nearest(emojiHost_);
  if (own && own->host() == emojiHost_) {
    const MediaSettings& was = *own->value();
    if (was.textScale != settings.textScale || was.disableAnimations != settings.disableAnimations ||
        was.boldText != settings.boldText)
      own->setValue(std::make_shared<const MediaSettings>(settings));
  } else {
    new Scope<MediaSettings>(emojiHost_, std::make_shared<const MediaSettings>(settings));
  }
  const ThemePtr& theme = chosenTheme();
  if (levels_ && (!measured_ || measuredFactor_ != factor_ || !sameTextLayout(*measuredTheme_, *theme))) {
    measured_ = true;
    measuredFactor_ = factor_;
    measuredTheme_ = theme;
    levels_->textScaleRebuilt(emojiHost_, factor_);
  }
}

void OrmellApp::setLevels(std::unique_ptr<RootLevels> levels) {
  levels_ = std::move(levels);
  measured_ = false;
  rebuildTextScale();
  placeContent();
}

bool OrmellApp::event(QEvent* event) {
  const bool r = View::event(event);
  if (event->type() == QEvent::ParentChange) rebuildTextScale();
  return r;
}

OrmellApp::~OrmellApp() = default;

const ThemePtr& OrmellApp::chosenTheme() const {
  const bool dark = mode_ == ThemeMode::dark || (mode_ == ThemeMode::system && platformBrightness_ == Brightness::dark);
  return dark && dark_ ? dark_ : light_;
}

bool OrmellApp::lightSystemIcons() const { return chosenTheme()->colorScheme()->isDark(); }

void OrmellApp::setTheme(ThemePtr light) {
  light_ = light ? std::move(light) : Theme::fallback();
  applyTheme();
}

void OrmellApp::setDarkTheme(ThemePtr dark) {
  dark_ = std::move(dark);
  applyTheme();
}

void OrmellApp::setThemeMode(ThemeMode mode) {
  mode_ = mode;
  applyTheme();
}

void OrmellApp::setPlatformBrightness(Brightness brightness) {
  platformBrightness_ = brightness;
  applyTheme();
}

void OrmellApp::setUiLocalizations(std::shared_ptr<const UiLocalizations> localizations) {
  Scope<UiLocalizations>::nearest(this)->setValue(std::move(localizations));
}

void OrmellApp::setEmojiFont(std::shared_ptr<const EmojiFont> font) { EmojiFont::place(emojiHost_, std::move(font)); }

void OrmellApp::setContent(QWidget* content) {
  for (QWidget* old : emojiHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
  content_ = content;
  wrapped_ = nullptr;
  placeContent();
}

void OrmellApp::placeContent() {
  QWidget* top = levels_ ? levels_->wrap(content_) : content_;
  // Levels made for older content go (the content itself moved inside).
  for (QWidget* old : emojiHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (old != top && old != content_) delete old;
  wrapped_ = top;
  if (!top) return;
  top->setParent(emojiHost_);
  top->setGeometry(emojiHost_->rect());
  top->show();
}

void OrmellApp::applyTheme() {
  const ThemePtr& theme = chosenTheme();
  const ColorScheme& scheme = *theme->colorScheme();
  // First the theme: the cross-fade takes its picture before anything changes.
  theme_->setData(theme);
  auto* selection = Scope<TextSelectionStyle>::nearest(this);
  const auto& current = selection->value();
  const TextSelectionStyle next{scheme.primary, textSelectionColorOf(scheme)};
  if (!current || !(current->cursorColor == next.cursorColor) || !(current->selectionColor == next.selectionColor))
    selection->setValue(std::make_shared<const TextSelectionStyle>(next));
  // Qt's own editors below follow the selection look too.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Highlight, next.selectionColor.toQColor());
  palette.setColor(QPalette::Window, theme->scaffoldBackgroundColor().toQColor());
  palette.setColor(QPalette::WindowText, scheme.onSurface.toQColor());
  setPalette(palette);
  update();
  // The text-scale level sits inside the theme: it is rebuilt with it.
  if (emojiHost_) rebuildTextScale();
}

QSizeF OrmellApp::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(1280, 720)); }

void OrmellApp::layoutChildren() { fade_->setGeometry(rect()); }

}  // namespace quorvex::ui
