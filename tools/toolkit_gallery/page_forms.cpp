// Forms: a form whose address field fails its validator (the error line
// shows), a hidden password field, search fields empty, with text and
// with a trailing control, selectable error details, and the input
// dialog with a reset value, each in light and dark, side by side when
// wide. A German translation stands in for long texts.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/form.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/section_flow.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quorvex::gallery {
namespace {

constexpr ui::Argb kFormsSeed = 0xFF3E7D5A;
constexpr double kFormsPad = 16;
constexpr double kFormsGap = 14;
// Both measure() and resizeEvent() of the page pass this width on, so the size asked for and the
// placement switch at the same point.
constexpr double kFormsWideFrom = 900;
// The cell width for the grid, and also the width of the form's column when its constraints set no
// upper bound.
constexpr double kFormsCellWidth = 348;

// No value means that the text is accepted; a string is the error to show. "ops.example.org" has
// no @ and fails, while a lone "@" would pass.
std::optional<QString> formsNeedsAt(const QString& s) {
  if (s.contains(QLatin1Char('@'))) return std::nullopt;
  return QStringLiteral("Geben Sie eine Adresse mit @ ein, zum Beispiel name@beispiel.de");
}

using FormsCell = GridCell;

// The callers' controllers: a base, so that they outlive the fields.
struct FormsControllers {
  // All four are empty until the constructor body fills them. Each must be made before its field,
  // which takes the bare pointer.
  std::unique_ptr<ui::TextEditingController> secretController_;
  std::unique_ptr<ui::TextEditingController> emptySearch_;
  std::unique_ptr<ui::TextEditingController> fullSearch_;
  std::unique_ptr<ui::TextEditingController> findSearch_;
};

// One brightness of the page. C++ destroys bases in reverse order, and members before bases. With
// the controllers as the first base, Surface deletes its child fields while their controllers
// still exist; as members the controllers would go first.
class FormsHalf : private FormsControllers, public ui::Surface {
 public:
  // The prefix keeps object names apart between the two halves, for example "light.form" and
  // "dark.form".
  FormsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), prefix_(b == ui::Brightness::dark ? "dark." : "light.") {
    // theme_, and body_ a few lines down, must be set before the first text() or caption() call,
    // since both helpers read them.
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kFormsSeed)});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    title_ = text(b == ui::Brightness::dark ? "Dark · forms" : "Light · forms", ui::AppTextStyle::headline);

    // A form: a valid name, an address that fails, a hidden password.
    auto* form = new ui::Form(ui::AutovalidateMode::onUserInteraction, body_);
    form->setObjectName(prefix_ + "form");
    auto* column = new FormsColumn();
    // Placed first, so that the fields find the theme and media settings.
    form->setChild(column);
    ui::InputDecoration name;
    name.hintText = QStringLiteral("Profile name");
    // This field has no validator, so it stays the valid one when the form is checked.
    auto* nameField = new ui::TextFormField({.decoration = name, .initialValue = QStringLiteral("Home")}, column);
    nameField->setObjectName(prefix_ + "name");
    ui::InputDecoration mail;
    mail.hintText = QStringLiteral("E-Mail-Adresse für Benachrichtigungen über Abonnementänderungen");
    // The validator's German message is long; two lines let it wrap instead of being held to one.
    mail.errorMaxLines = 2;
    auto* mailField = new ui::TextFormField(
        {.decoration = mail, .initialValue = QStringLiteral("ops.example.org"), .validator = formsNeedsAt}, column);
    mailField->setObjectName(prefix_ + "address");
    ui::InputDecoration secret;
    secret.hintText = QStringLiteral("Password");
    secretController_ = std::make_unique<ui::TextEditingController>(QStringLiteral("correct horse"));
    // The field borrows the controller; secretController_ stays the owner. The search fields below
    // work the same way.
    auto* secretField = new ui::SecretTextFormField({.controller = secretController_.get(), .decoration = secret}, column);
    secretField->setObjectName(prefix_ + "password");
    // In onUserInteraction mode an untouched field shows no error. This explicit check brings up
    // the address error without a user.
    form->validate();
    // Each cell pairs a widget with its caption. The grid walks cells_, so a widget that is not
    // added here gets no place.
    cells_.push_back({form, caption("form: valid, failing validator, hidden secret")});

    // Search fields.
    emptySearch_ = std::make_unique<ui::TextEditingController>();
    auto* empty = new ui::SearchField({.controller = emptySearch_.get(), .glyph = ui::Glyphs::search()}, body_);
    empty->setObjectName(prefix_ + "searchEmpty");
    cells_.push_back({empty, caption("search, empty")});
    fullSearch_ = std::make_unique<ui::TextEditingController>(QStringLiteral("Tokyo"));
    auto* full = new ui::SearchField({.controller = fullSearch_.get(), .glyph = ui::Glyphs::search()}, body_);
    full->setObjectName(prefix_ + "searchText");
    cells_.push_back({full, caption("search, with text")});
    findSearch_ = std::make_unique<ui::TextEditingController>();
    auto* next = new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::chevronDown()), {.onPressed = [] {}});
    auto* find = new ui::SearchField({.controller = findSearch_.get(),
                                      .glyph = ui::Glyphs::search(),
                                      .hintText = QStringLiteral("In der Datei suchen und ersetzen"),
                                      .trailing = next},
                                     body_);
    find->setObjectName(prefix_ + "searchTrailing");
    cells_.push_back({find, caption("search, trailing control, long hint")});

    // Selectable error details.
    ui::TextStyle mono;
    // Only the weight is set here. The second run passes no style at all, so the two differ just
    // in what this one sets.
    mono.fontWeight = 600;
    auto* details = new ui::SelectableText(
        {.textSpan = ui::TextSpan{{{QStringLiteral("Verbindung fehlgeschlagen: "), mono},
                                   {QStringLiteral("Der Server hat innerhalb von 10 Sekunden nicht geantwortet "
                                                   "(dial tcp 203.0.113.7:443: i/o timeout)."),
                                    std::nullopt}}}},
        body_);
    details->setObjectName(prefix_ + "details");
    cells_.push_back({details, caption("selectable text")});

    // The input dialog as it opens over a page.
    auto* dialog = new ui::InputDialog({.title = QStringLiteral("Update interval"),
                                        .value = QStringLiteral("60"),
                                        .suffixText = QStringLiteral("min"),
                                        .resetValue = QStringLiteral("3600"),
                                        .hintText = QStringLiteral("Minutes")},
                                       body_);
    // The dialog is built directly as a child of body_, with no navigator or route, so the grid
    // treats it like any other cell.
    dialog->setObjectName(prefix_ + "inputDialog");
    cells_.push_back({dialog, caption("input dialog, reset offered")});
    auto* secretDialog = new ui::InputDialog({.title = QStringLiteral("Geheimer Schlüssel für die Fernverwaltung der Verbindung"),
                                              .value = QStringLiteral("k3y-f0r-th3-c0r3"),
                                              .hintText = QStringLiteral("Schlüssel"),
                                              .secret = true},
                                             body_);
    secretDialog->setObjectName(prefix_ + "secretDialog");
    cells_.push_back({secretDialog, caption("input dialog, secret, long title")});
  }

  // The same pass as the real layout, but without moving anything, so the height reported and the
  // height used cannot drift apart.
  double heightFor(double width) const { return layoutAt(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // Surface handles the resize first; then the cells are placed for the new width.
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  // Its children one below the other, 16 apart, as wide as it is.
  class FormsColumn : public ui::View {
   public:
    // Takes the full width offered, or 348 when there is no bound, because an infinite width could
    // not be passed on to the fields.
    QSizeF measure(const ui::BoxConstraints& c) const override {
      const double w = c.hasBoundedWidth() ? c.maxWidth : kFormsCellWidth;
      return c.constrain(QSizeF(w, place(w, false)));
    }

   protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

   private:
    // Measures and, with apply set, also places. Heights of 48, 72 and 48 put the fields at 0, 64
    // and 152; y ends at 216, and taking off the last gap gives 200.
    double place(double w, bool apply) const {
      double y = 0;
      // Direct children only: the fields have widgets of their own inside, which must not be
      // stacked as rows. They come in the order they were added.
      for (QWidget* k : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The width is fixed to w from both sides and the height is left open, so a field can grow
        // when its error line shows.
        const QSizeF s = ui::measureWidget(k, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
        // Only the rectangle is rounded to whole pixels. y keeps its fraction, so rounding errors
        // do not add up down the column.
        if (apply) k->setGeometry(QRectF(0, y, w, s.height()).toRect());
        y += s.height() + 16;
      }
      // With no children y - 16 would be -16, hence the lower limit of zero.
      return std::max(0.0, y - 16);
    }
  };

  ui::StyledText* text(const QString& s, ui::AppTextStyle style) { return gridText(*theme_, body_, s, style); }
  ui::StyledText* caption(const char* s) { return gridCaption(*theme_, body_, s); }

  // With apply false this only works out the height; with apply true it also moves the title and
  // the cells.
  double layoutAt(double width, bool apply) const {
    return layOutGrid(title_, cells_, width, kFormsPad, kFormsGap, kFormsCellWidth, apply);
  }

  QString prefix_;
  ui::ThemePtr theme_;
  QWidget* body_;
  ui::StyledText* title_;
  std::vector<FormsCell> cells_;
};

class FormsPage : public ui::View {
 public:
  FormsPage() {
    // Without animations the page shows its end state at once, so it needs no virtual clock to
    // settle.
    new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(
                                               ui::MediaSettings{.disableAnimations = true}));
    // The toolkit's own labels come from the English table; the German texts are literals in the
    // cells. The empty deleter is there because the table is not owned here.
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    // Made after both scopes, so that the fields built in the constructors find them.
    light_ = new FormsHalf(this, ui::Brightness::light);
    dark_ = new FormsHalf(this, ui::Brightness::dark);
    light_->setObjectName("light");
    dark_->setObjectName("dark");
    resize(1000, 900);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return pairSize(c, 1000, kFormsWideFrom, *light_, *dark_); }

 protected:
  void resizeEvent(QResizeEvent*) override { placePair(*this, kFormsWideFrom, *light_, *dark_); }

 private:
  FormsHalf* light_;
  FormsHalf* dark_;
};

}  // namespace

QWidget* makeFormsPage() { return new FormsPage(); }

// Adds what is known about one widget to out. For a widget of another kind out stays as it was.
void dumpForms(const QWidget* w, nlohmann::ordered_json& out) {
  // The key is written even without an error, then as null, so a valid field differs from one that
  // has no such key.
  auto error = [&](const ui::FormFieldBase& f) {
    out["error"] = f.errorText() ? nlohmann::ordered_json(f.errorText()->toStdString()) : nlohmann::ordered_json();
  };
  if (const auto* s = dynamic_cast<const ui::SecretTextFormField*>(w)) {
    // A secret is never written out.
    out["value"] = "(secret)";
    out["obscured"] = s->obscured();
    // formField() cannot be called through the const pointer. The cast is only for access; nothing
    // is changed.
    error(const_cast<ui::SecretTextFormField*>(s)->formField());
  } else if (const auto* f = dynamic_cast<const ui::TextFormField*>(w)) {
    // The secret field wraps a plain TextFormField. Without this return the inner field would be
    // dumped on its own, with the password in clear text.
    if (dynamic_cast<const ui::SecretTextFormField*>(w->parentWidget())) return;
    out["value"] = f->value().toStdString();
    error(f->field());
  } else if (const auto* s = dynamic_cast<const ui::SearchField*>(w)) {
    out["value"] = s->textField()->text().toStdString();
    out["clearButton"] = s->clearShown();
  } else if (const auto* t = dynamic_cast<const ui::SelectableText*>(w)) {
    out["value"] = t->text().toStdString();
  } else if (const auto* d = dynamic_cast<const ui::InputDialog*>(w)) {
    // The same masking as for the secret field, decided by the dialog's own arguments; other
    // dialogs write out their text.
    out["value"] = d->args().secret ? std::string("(secret)") : d->controller().text().toStdString();
    out["secondary"] = d->secondaryLabel().toStdString();
  }
}

}  // namespace quorvex::gallery
