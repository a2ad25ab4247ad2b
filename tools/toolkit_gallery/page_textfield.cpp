// Text fields: idle, hovered, focused, with an error, disabled and filled,
// a counter inside and past its limit, a secret field with its visibility
// button, a long translation in the hint, the error line and a prefix
// text, and the text menu a right click opens. Light and dark side by side when wide, stacked when narrow. The
// looks that need input (hover, focus) are given by synthetic events, with
// animations held while they are staged so that the picture shows where
// the outlines end.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/text_input/text_selection_menu.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/section_flow.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

// Stages text fields in a light and a dark half and reports their resolved look as JSON.
// FieldsHalf builds the fields and the text menu and pairs them with captions in cells_, which one
// grid layout both measures and places. FieldsPage keeps the order that matters: animations off,
// halves built, hover and focus events sent, animations back on. dumpTextField then reads state,
// border and fill from a field and names colours by their scheme role where one matches.
constexpr ui::Argb kFieldsSeed = 0xFF4A62B0;
constexpr double kFieldsPad = 16;
constexpr double kFieldsGap = 14;
constexpr double kFieldsWideFrom = 900;
constexpr double kFieldWidth = 340;

// A card (its surface level and colour) with a filled input theme for the
// one field inside, 10 in from its edges.
class FieldsThemeHost : public ui::View {
 public:
  static constexpr double kInset = 10;
  using ui::View::View;
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Direct children only, because a text field has widgets of its own inside. The scope and
    // theme objects attached to the host must not be counted as its content.
    const auto kids = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (kids.isEmpty()) return c.smallest();
    // The child is measured in the space left inside the inset, and the inset is added back: a 300
    // x 44 field makes a 320 x 64 card, if the constraints allow it.
    const QSizeF s = ui::measureWidget(kids.front(), c.deflate(QMarginsF(kInset, kInset, kInset, kInset)));
    return c.constrain(s + QSizeF(2 * kInset, 2 * kInset));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      w->setGeometry(rect().adjusted(kInset, kInset, -kInset, -kInset));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Looked up while painting, so the card follows the theme in force.
    const ui::Color card = ui::colorOf(ui::SurfaceLevel::card, *ui::Theme::peek(this)->colorScheme());
    p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(24)), card.toQColor());
  }
};

using FieldsCell = GridCell;

class FieldsHalf : public ui::Surface {
 public:
  // The helpers text, caption and field use theme_ and body_, so both are set before the first of
  // them is called. The prefix separates the two halves' object names, as in "dark.idle" and
  // "light.idle".
  FieldsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), prefix_(b == ui::Brightness::dark ? "dark." : "light.") {
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kFieldsSeed)});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    title_ = text(b == ui::Brightness::dark ? "Dark · text fields" : "Light · text fields", ui::AppTextStyle::headline);

    ui::InputDecoration hint;
    hint.hintText = QStringLiteral("Profile name");
    add("idle", "idle", field({.decoration = hint}));
    add("hovered", "hovered", field({.decoration = hint}));
    // Kept in a member because stage() must find it again to give it the focused look.
    focused_ = field({.decoration = hint});
    focused_->setText(QStringLiteral("Quorvex"));
    add("focused", "focused", focused_);
    // A copy, so the error text does not reach the fields that use the plain hint.
    ui::InputDecoration error = hint;
    error.hintText = QStringLiteral("Subscription link");
    error.errorText = QStringLiteral("Enter a link that starts with http:// or https://");
    auto* bad = field({.decoration = error});
    bad->setText(QStringLiteral("htps:/example"));
    add("error", "error", bad);
    auto* off = field({.decoration = hint, .enabled = false});
    off->setText(QStringLiteral("Read only value"));
    add("disabled", "disabled", off);

    // Filled, as dialogs show it: a card-level surface, radius 24.
    auto* host = new FieldsThemeHost(body_);
    // The surface level and the filled theme are attached to the host, which confines them to the
    // field inside it. They come before the field, so it is created with them in place.
    new ui::SurfaceScope(host, ui::SurfaceLevel::card);
    new ui::FilledInputTheme(host, {.borderRadius = ui::AppRadius::all(24),
                                    .contentPadding = QMarginsF(10, 12, 10, 12),
                                    .fillColor = std::nullopt});
    ui::InputDecoration filledHint;
    filledHint.hintText = QStringLiteral("Filled field");
    // Its parent is the host, not body_, so it cannot go through field() and add(). It is named by
    // hand, and the grid cell holds the host.
    auto* filled = new ui::TextField({.decoration = filledHint}, host);
    filled->setObjectName(prefix_ + "filled");
    cells_.push_back({host, caption("filled, in a card")});
    filledFocusedHost_ = new FieldsThemeHost(body_);
    new ui::SurfaceScope(filledFocusedHost_, ui::SurfaceLevel::card);
    new ui::FilledInputTheme(filledFocusedHost_, {.borderRadius = ui::AppRadius::all(24),
                                                  .contentPadding = QMarginsF(10, 12, 10, 12),
                                                  .fillColor = std::nullopt});
    filledFocused_ = new ui::TextField({.decoration = filledHint}, filledFocusedHost_);
    filledFocused_->setText(QStringLiteral("Filled, focused"));
    filledFocused_->setObjectName(prefix_ + "filledFocused");
    cells_.push_back({filledFocusedHost_, caption("filled, focused")});
    auto* filledErrorHost = new FieldsThemeHost(body_);
    new ui::SurfaceScope(filledErrorHost, ui::SurfaceLevel::card);
    new ui::FilledInputTheme(filledErrorHost, {.borderRadius = ui::AppRadius::all(24),
                                               .contentPadding = QMarginsF(10, 12, 10, 12),
                                               .fillColor = std::nullopt});
    ui::InputDecoration filledError = filledHint;
    filledError.errorText = QStringLiteral("Already taken");
    auto* filledErr = new ui::TextField({.decoration = filledError}, filledErrorHost);
    filledErr->setText(QStringLiteral("Home"));
    filledErr->setObjectName(prefix_ + "filledError");
    cells_.push_back({filledErrorHost, caption("filled, error")});

    ui::InputDecoration counted;
    counted.hintText = QStringLiteral("Group name");
    // "Streaming" uses 9 of the 20 characters.
    auto* counter = field({.decoration = counted, .maxLength = 20});
    counter->setText(QStringLiteral("Streaming"));
    add("counter", "counter", counter);
    // "Europe" has 6 characters against a limit of 5, one past it.
    auto* over = field({.decoration = counted, .maxLength = 5});
    over->setText(QStringLiteral("Europe"));
    add("overLimit", "past the limit", over);

    // A secret with its visibility button.
    ui::InputDecoration secret;
    secret.hintText = QStringLiteral("Password");
    // The handler is empty, so a click does not reveal the text. The button is one widget with
    // room for one parent, which is why this decoration serves a single field.
    auto* eye = new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::visibility()), {.onPressed = [] {}, .tooltip = QStringLiteral("Show password")});
    secret.suffixIcon = eye;
    auto* secretField = field({.decoration = secret, .obscureText = true});
    secretField->setText(QStringLiteral("hunter2"));
    add("secret", "secret", secretField);

    // A long translation: hint, error line and prefix icon.
    ui::InputDecoration longText;
    longText.hintText = QStringLiteral("Adresse des Abonnements einschließlich des Protokolls eingeben");
    longText.prefixIcon = new ui::GlyphIcon(ui::Glyphs::search());
    add("longHint", "long hint", field({.decoration = longText}));
    ui::InputDecoration longError;
    longError.hintText = QStringLiteral("Name");
    longError.errorText = QStringLiteral("Die Verbindungsüberprüfung ist fehlgeschlagen, weil der Server innerhalb der Zeit nicht geantwortet hat");
    // Lets the long message wrap onto a second line.
    longError.errorMaxLines = 2;
    longError.prefixText = QStringLiteral("https://");
    auto* longErr = field({.decoration = longError});
    longErr->setText(QStringLiteral("beispiel.de"));
    add("longError", "long error, prefix", longErr);

    // The text menu as a right click shows it (the real one is a window of
    // its own, which a page picture does not hold).
    std::vector<ui::ContextMenuButtonItem> platform = {{ui::ContextMenuButtonType::cut, std::nullopt, nullptr},
                                                       {ui::ContextMenuButtonType::copy, std::nullopt, nullptr},
                                                       {ui::ContextMenuButtonType::paste, std::nullopt, nullptr},
                                                       {ui::ContextMenuButtonType::selectAll, std::nullopt, nullptr}};
    // Remembered in menu_ so that layoutAt can exempt it from being stretched to the cell.
    menu_ = new ui::PopupMenu(ui::textMenuItems(platform, ui::UiLocalizations::english()), body_);
    menu_->setObjectName(prefix_ + "textMenu");
    cells_.push_back({menu_, caption("text menu")});
  }

  // Gives fields the hovered and focused looks without a pointer or real keyboard focus. sendEvent
  // delivers at once, so the events can live on the stack and the fields have handled them when
  // this returns.
  void stage() {
    for (QWidget* w : body_->findChildren<QWidget*>()) {
      auto* f = dynamic_cast<ui::TextField*>(w);
      // The walk also meets the inner widgets of fields, hence the cast and its null check. The
      // suffix matches in both halves, whatever their prefix.
      if (f && f->objectName().endsWith(".hovered")) {
        // The old position lies outside the field and the new one inside, as when a pointer
        // enters.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(8, 8), QPointF(8, 8), QPointF(-1, -1));
        QApplication::sendEvent(f, &enter);
      }
    }
    // Real focus belongs to one widget at a time, while here two fields per half must look focused
    // together. Sending the event alone leaves the application's focus where it is.
    for (ui::TextField* f : {focused_, filledFocused_}) {
      QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
      // The editor inside the field receives the focus event, not the field around it.
      QApplication::sendEvent(f->editor(), &in);
    }
  }

  // Measures through the same layout as resizeEvent but moves nothing.
  double heightFor(double width) const { return layoutAt(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  ui::StyledText* text(const QString& s, ui::AppTextStyle style) { return gridText(*theme_, body_, s, style); }
  ui::StyledText* caption(const char* s) { return gridCaption(*theme_, body_, s); }
  ui::TextField* field(ui::TextFieldArgs args) { return new ui::TextField(std::move(args), body_); }
  // Names a field and queues it with its caption; name goes into the object name, label is the
  // text shown under the theme's caption style.
  void add(const char* name, const char* label, ui::TextField* f) {
    f->setObjectName(prefix_ + name);
    cells_.push_back({f, caption(label)});
  }

  double layoutAt(double width, bool apply) const {
    // One call for measuring and placing, told apart by apply, so the reported height cannot
    // differ from the layout by its rules.
    return layOutGrid(title_, cells_, width, kFieldsPad, kFieldsGap, kFieldWidth, apply,
                      // The menu keeps its own width; fields fill the cell.
                      [this](QWidget* w) { return w == menu_; });
  }

  QString prefix_;
  ui::ThemePtr theme_;
  QWidget* body_;
  ui::StyledText* title_;
  std::vector<FieldsCell> cells_;
  ui::TextField* focused_ = nullptr;
  FieldsThemeHost* filledFocusedHost_ = nullptr;
  ui::TextField* filledFocused_ = nullptr;
  ui::PopupMenu* menu_ = nullptr;
};

class FieldsPage : public ui::View {
 public:
  // Both scopes come before the halves, so the fields are built beneath them. The English texts
  // are an object owned elsewhere, so the shared pointer around them has a deleter that does
  // nothing.
  FieldsPage() {
    // The looks are staged with animations held, then animations come back.
    auto* media = new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(
                                                             ui::MediaSettings{.disableAnimations = true}));
    // The toolkit's texts (a right click opens the text menu).
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    light_ = new FieldsHalf(this, ui::Brightness::light);
    dark_ = new FieldsHalf(this, ui::Brightness::dark);
    light_->setObjectName("light");
    dark_->setObjectName("dark");
    // Sized ahead of staging; at 1000 the page is past the 900 from which the halves stand side by
    // side.
    resize(1000, 900);
    light_->stage();
    dark_->stage();
    // Default settings bring animations back for later input. Done before both stage calls had
    // run, it would let the outlines animate and a picture could catch them part way.
    media->setValue(std::make_shared<const ui::MediaSettings>());
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Uses the same threshold as resizeEvent, so the size asked for and the arrangement made
    // agree.
    return pairSize(c, 1000, kFieldsWideFrom, *light_, *dark_);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { placePair(*this, kFieldsWideFrom, *light_, *dark_); }

 private:
  FieldsHalf* light_;
  FieldsHalf* dark_;
};

// The scheme role a colour is, if any ("primary", "outline" ...).
std::string roleOf(const ui::Color& c, const ui::ColorScheme& s) {
  // Exact matches are tried over the whole table first, so a translucent role is not mistaken for
  // a faded version of another. Where two roles share a colour, the earlier one in the table gives
  // the name.
  for (const ui::ColorRoleField& r : ui::colorSchemeRoles()) {
    if (s.*r.field == c) return r.name;
  }
  for (const ui::ColorRoleField& r : ui::colorSchemeRoles()) {
    // Compares with the colour's own alpha put on the role, which finds faded roles: onSurface at
    // alpha 0.38 becomes "onSurface@38%".
    if ((s.*r.field).withAlpha(c.alpha) == c) return std::string(r.name) + "@" + std::to_string(std::lround(c.alpha * 100)) + "%";
  }
  // Empty when the colour matches no role, even with its alpha set aside.
  return "";
}

}  // namespace

QWidget* makeTextFieldPage() { return new FieldsPage(); }

// Writes nothing for a widget that is not a text field. Keys that depend on a decorator, a painted
// border, a fill or a counter are left out when that part is absent.
void dumpTextField(const QWidget* w, nlohmann::ordered_json& out) {
  const auto* f = dynamic_cast<const ui::TextField*>(w);
  if (!f) return;
  const ui::ColorScheme& scheme = *ui::Theme::peek(w)->colorScheme();
  // The content of an obscured field is replaced by a marker, so it does not end up in the dump.
  out["text"] = f->args().obscureText ? std::string("(secret)") : f->text().toStdString();
  out["enabled"] = f->isFieldEnabled();
  out["focused"] = f->isFocused();
  out["hovered"] = f->isHovering();
  out["error"] = f->hasError();
  if (const ui::InputDecorator* d = f->decorator()) {
    const ui::InputBorderPtr border = d->shownBorder();
    nlohmann::ordered_json side;
    side["paints"] = border->borderSide().paints();
    // A border that does not paint reports just that, without a colour or width that nobody would
    // see.
    if (border->borderSide().paints()) {
      side["color"] = border->borderSide().color.hex();
      // Kept to three decimals, so 0.12345 is written as 0.123 and tiny differences do not show up
      // in the output.
      side["alpha"] = std::round(border->borderSide().color.alpha * 1000) / 1000;
      side["role"] = roleOf(border->borderSide().color, scheme);
      side["width"] = border->borderSide().width;
    }
    out["side"] = side;
    const QMarginsF p = d->look().inputPadding;
    // The order is left, top, right, bottom.
    out["padding"] = {p.left(), p.top(), p.right(), p.bottom()};
    out["minHeight"] = d->look().minHeight;
    if (d->look().fill) {
      // This is the colour as painted, with the hover colour taken into account, while fillRole
      // below names the base fill. On a hovered field the two can therefore describe different
      // colours.
      out["fill"] = ui::containerPaintColor(d->look().fill, d->look().hover)->hex();
      out["fillRole"] = roleOf(*d->look().fill, scheme);
    }
    if (d->look().decoration.counterText) out["counter"] = d->look().decoration.counterText->toStdString();
  }
}

}  // namespace quorvex::gallery
