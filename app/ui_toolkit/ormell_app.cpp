#include "app/ui_toolkit/ormell_app.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_cross_fade.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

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
  if (!content) return;
  content->setParent(emojiHost_);
  content->setGeometry(emojiHost_->rect());
  content->show();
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
}

QSizeF OrmellApp::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(1280, 720)); }

void OrmellApp::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  fade_->setGeometry(rect());
}

}  // namespace quorvex::ui
