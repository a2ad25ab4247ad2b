/*
 * Lets the user pick the interface font from a sheet that lists the default and the installed
 * families. The families are read asynchronously; until they arrive the sheet shows a status
 * picture, then its arguments are set again. A family's name is drawn in its own face through
 * FontLabel, which puts faces not yet shown into one queue shared by all labels and reveals at
 * most one per frame, waiting while a route moves or the list scrolls. A name that its face cannot
 * draw stays in the normal face, with a short sample beside it when there is one.
 */
#include "app/pages/tools/theme/font_family_view.h"

#include "app/common/system_fonts.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/views/null_status_illustration.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QResizeEvent>

#include <algorithm>
#include <deque>
#include <map>

namespace quorvex::pages {

namespace {

// One queue for the whole process, without a lock, so it belongs to the GUI thread like the
// widgets in it. A family in shown stays there after its label is gone, so opening the sheet again
// draws it in its face at once. The flag scheduled means that a pass is already on its way.
struct RevealQueue {
  std::deque<QPointer<FontLabel>> waiting;
  std::set<QString> shown;
  bool scheduled = false;
};

RevealQueue& reveals() {
  static RevealQueue queue;
  return queue;
}

// The nearest scroll view above the widget decides; those further out are not asked. Without one,
// the answer is false.
bool scrollingAround(const QWidget* w) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* scroll = dynamic_cast<const ui::ScrollView*>(p)) return scroll->position().isScrolling();
  return false;
}

// At the end of the next frame, never of the one running now: at most one
// reveal per frame.
void afterNextFrame();

// Tells the root and every view at any depth below it to look up its inherited style again, then
// asks for a new layout, as another face has other measures.
void notifyBelow(QWidget* root) {
  if (auto* v = dynamic_cast<ui::View*>(root)) v->notifyDependencies();
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<ui::View*>(w)) v->notifyDependencies();
  root->updateGeometry();
}

}  // namespace

namespace {
void afterNextFrame() {
  // The post-frame callback is added from inside a frame callback; added directly, it could still
  // run at the end of the frame in progress.
  ui::FrameScheduler::instance().scheduleFrameCallback([](ui::Duration) {
    ui::FrameScheduler::instance().addPostFrameCallback([](ui::Duration) { FontLabel::revealPass(); });
  });
}
}  // namespace

void FontLabel::revealPass() { showNext(); }

FontLabel::FontLabel(QString family, QWidget* child, QWidget* parent)
    : View(parent), family_(std::move(family)), child_(child) {
  // The child is attached first, because apply() walks the tree below it.
  child_->setParent(this);
  if (isShown()) apply();
  else request();
}

FontLabel::~FontLabel() {
  auto& w = reveals().waiting;
  // Drops this label from the queue and clears out entries whose label is already gone.
  std::erase_if(w, [this](const QPointer<FontLabel>& l) { return !l || l.data() == this; });
}

void FontLabel::setFamily(QString family) {
  if (family == family_) return;
  family_ = std::move(family);
  applied_ = false;
  // Without its scope the child falls back to the surrounding style until the new family is
  // revealed.
  if (scope_) {
    delete scope_;
    scope_ = nullptr;
    notifyBelow(child_);
  }
  // The label may still be queued from its former family. That is no problem: request() does not
  // add it twice, and the family is read only when its turn comes.
  if (isShown()) apply();
  else request();
}

bool FontLabel::isShown() const { return reveals().shown.count(family_) != 0; }

void FontLabel::request() {
  if (isShown()) return;
  auto& w = reveals().waiting;
  for (const auto& l : w)
    if (l.data() == this) return;
  w.push_back(this);
  schedule();
}

// The style the label stands in (a row styles its slot, this label, with a
// scope of its own), in the family's face. The face's scope sits on the
// child: on this label the row's scope would shadow it.
ui::TextStyle FontLabel::ownStyle() {
  ui::TextStyle style = ui::DefaultTextStyle::of(this);
  style.fontFamily = family_;
  return style;
}

void FontLabel::apply() {
  if (applied_) return;
  applied_ = true;
  scope_ = new ui::DefaultTextStyle(child_, ownStyle());
  notifyBelow(child_);
  update();
}

void FontLabel::dependenciesChanged() {
  if (scope_) {
    const ui::TextStyle style = ownStyle();
    // Follows a change of the surrounding style, such as its size or colour, while keeping the
    // family. An equal style is not set again, which spares the views below a needless update.
    if (!(*scope_->value() == style)) scope_->setStyle(style);
  }
  View::dependenciesChanged();
}

void FontLabel::schedule() {
  RevealQueue& q = reveals();
  // Allows a single pending pass however many labels ask for one; with nothing waiting, no frames
  // are requested.
  if (q.scheduled || q.waiting.empty()) return;
  q.scheduled = true;
  afterNextFrame();
  ui::FrameScheduler::instance().scheduleFrame();
}

void FontLabel::showNext() {
  RevealQueue& q = reveals();
  if (!q.waiting.empty()) {
    FontLabel* first = q.waiting.front();
    if (first) {
      // While the page is moving or arriving, the pass is put off by a frame and nothing leaves
      // the queue. The flag scheduled stays true on this path, so schedule() cannot start a second
      // chain of passes beside this one.
      if (ui::isRouteMoving(first) || ui::isRouteArriving(first)) {
        afterNextFrame();
        ui::FrameScheduler::instance().scheduleFrame();
        return;
      }
      if (scrollingAround(first)) {
        afterNextFrame();
        ui::FrameScheduler::instance().scheduleFrame();
        return;
      }
    }
  }
  // Has to be cleared before the schedule() at the end, which would otherwise return at once and
  // leave the rest of the queue waiting.
  q.scheduled = false;
  while (!q.waiting.empty()) {
    QPointer<FontLabel> next = q.waiting.front();
    q.waiting.pop_front();
    // Entries that need no reveal are passed over in the same pass, so they do not cost a frame
    // each.
    if (!next || next->isShown()) continue;
    // Recorded before the face is applied, so labels made later for this family skip the queue.
    q.shown.insert(next->family_);
    next->apply();
    break;
  }
  schedule();
}

const std::set<QString>& FontLabel::shownFamilies() { return reveals().shown; }
std::size_t FontLabel::waitingCount() { return reveals().waiting.size(); }
void FontLabel::resetForTests() {
  reveals().shown.clear();
  reveals().waiting.clear();
  // A pass requested earlier may still run; it finds the queue empty and reveals nothing.
  reveals().scheduled = false;
}

QSizeF FontLabel::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(child_, constraints);
}

void FontLabel::layoutChildren() { child_->setGeometry(rect()); }

// ---- families whose name does not read in their face ----

bool nameReadsInFace(bool symbolFace, const QString& name, const std::function<bool(char32_t)>& hasGlyph) {
  // A symbol face maps its characters to pictures, so having a glyph for a letter does not make
  // the name readable.
  if (symbolFace) return false;
  // Goes by whole code points, so a character outside the basic plane is looked up once and not as
  // two halves. Spaces need no glyph.
  for (char32_t c : name.toUcs4())
    if (!QChar::isSpace(c) && !hasGlyph(c)) return false;
  return true;
}

namespace {

// The family's own face, not a substitute for it.
std::optional<QRawFont> ownFace(const QString& family) {
  // Qt answers with a substitute when it has no such family, so the name of the face it returns is
  // compared with the one asked for.
  const QRawFont raw = QRawFont::fromFont(QFont(family));
  if (!raw.isValid()) return std::nullopt;
  // The face may name its foundry after the family: "Standard Symbols PS [URW ]".
  const QString name = raw.familyName();
  const bool same = name.compare(family, Qt::CaseInsensitive) == 0 ||
                    name.startsWith(family + QStringLiteral(" ["), Qt::CaseInsensitive);
  if (!same) return std::nullopt;
  return raw;
}

}  // namespace

bool nameReadsInFace(const QString& family) {
  const std::optional<QRawFont> face = ownFace(family);
  // Without a face of its own nothing can be said about the glyphs, so the name is taken as
  // readable.
  if (!face) return true;
  const bool symbol = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol);
  return nameReadsInFace(symbol, family, [&face](char32_t c) { return face->supportsCharacter(c); });
}

// The result has three cases: no value when the name reads in its face, an empty string when the
// face has nothing to show, and otherwise up to six different characters that it can draw.
std::optional<QString> fontSampleFor(const QString& family) {
  if (nameReadsInFace(family)) return std::nullopt;
  const std::optional<QRawFont> face = ownFace(family);
  if (!face) return QString();
  // Its writing systems' samples first, then common symbols.
  QString candidates;
  for (QFontDatabase::WritingSystem w : QFontDatabase::writingSystems(family))
    candidates += QFontDatabase::writingSystemSample(w);
  candidates += QStringLiteral("AaBbzZ123\u2605\u2713\u263A\u2665\u2600\u2708\u2709\u260E");
  candidates += QString::fromUcs4(U"\U0001F600\U0001F30D\U0001F44D");
  QString out;
  // Counts characters, not the length of out, since one outside the basic plane takes two units in
  // a QString.
  int taken = 0;
  // Takes the first six supported characters and skips repeats. If a face can draw only 1, 2 and 3
  // among the candidates, the loop runs to the end and the sample has just those three.
  for (char32_t c : candidates.toUcs4()) {
    if (QChar::isSpace(c) || !face->supportsCharacter(c)) continue;
    const QString one = QString::fromUcs4(&c, 1);
    if (out.contains(one)) continue;
    out += one;
    if (++taken == 6) break;
  }
  return out;
}

std::function<std::optional<QString>(const QString&)>& fontSampleOf() {
  // Asked once per family: loading a face to look into it is not free.
  static std::function<std::optional<QString>(const QString&)> ask = [](const QString& family) {
    // The stored value is itself optional, so a family whose name reads well is remembered too;
    // only a missing entry leads to another look at the face. Entries last until the program ends.
    static std::map<QString, std::optional<QString>> known;
    auto it = known.find(family);
    if (it == known.end()) it = known.emplace(family, fontSampleFor(family)).first;
    return it->second;
  };
  return ask;
}

namespace {
constexpr double kSampleGap = 12;
}

FontSampleLabel::FontSampleLabel(QString family, QWidget* name, QString sample, QWidget* parent)
    : View(parent), name_(name), sample_(new FontLabel(std::move(family), new ui::StyledText(std::move(sample)), this)) {
  name_->setParent(this);
}

QSizeF FontSampleLabel::measure(const ui::BoxConstraints& c) const {
  const QSizeF sample = ui::measureWidget(sample_, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, c.maxHeight});
  // The sample takes its width first and the name gets what is left: in 300 with a sample of 80,
  // the name may use 208.
  const double room = c.hasBoundedWidth() ? std::max(0.0, c.maxWidth - sample.width() - kSampleGap)
                                          : ui::BoxConstraints::kInfinity;
  const QSizeF name = ui::measureWidget(name_, ui::BoxConstraints{0, room, 0, c.maxHeight});
  return c.constrain(QSizeF(name.width() + kSampleGap + sample.width(), std::max(name.height(), sample.height())));
}

void FontSampleLabel::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  const double h = height();
  QSizeF sample = ui::measureWidget(sample_, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, h});
  const double room = std::max(0.0, width() - sample.width() - kSampleGap);
  const QSizeF name = ui::measureWidget(name_, ui::BoxConstraints{0, room, 0, h});
  // When the space is too small even for the sample, it is cut as well: at a width of 60, no room
  // is left for the name and a sample of 80 becomes 48.
  sample.setWidth(std::min(sample.width(), std::max(0.0, width() - name.width() - kSampleGap)));
  name_->setGeometry(QRectF(0, (h - name.height()) / 2, std::min(name.width(), room), name.height()).toRect());
  sample_->setGeometry(
      QRectF(name_->geometry().right() + 1 + kSampleGap, (h - sample.height()) / 2, sample.width(), sample.height())
          .toRect());
}

// ---- the sheet ----

FontFamilyView::FontFamilyView(views::AppServices services, QWidget* parent) : View(parent), services_(services) {
  setObjectName(QStringLiteral("fontFamilyView"));
  // Built before any family is known, so the first arguments hold the default entry and the status
  // picture.
  sheet_ = new views::SelectionSheet<FontChoice>(args(), this);
  bindings_.onFieldChange(state::themeSettingProvider, &ThemeProps::fontFamily,
                          [this](const std::optional<std::string>&) { sheet_->refresh(); });
  detach(services_.run([this] { return load(); }));
}

FontFamilyView::~FontFamilyView() { bindings_.clear(); }

Task<void> FontFamilyView::load() {
  auto reading = loadSystemFontFamilies();
  const std::vector<std::string> names = co_await reading;
  std::vector<QString> list;
  for (const std::string& n : names) list.push_back(QString::fromStdString(n));
  installed_ = std::move(list);
  // With installed_ now set, args() leaves out the status and adds the families. An empty list
  // leaves the default as the only choice.
  sheet_->setArgs(args());
}

// Depends on installed_, which has three states: not read yet, read but empty, and read with
// families. The callbacks below capture the cells or nothing, never the view.
views::SelectionSheetArgs<FontChoice> FontFamilyView::args() {
  const AppLocalizations& t = currentAppLocalizations();
  views::SelectionSheetArgs<FontChoice> a;
  a.title = t.fontFamily();
  // A FontChoice without a family stands for the default font; it sits in an untitled section of
  // its own at the top.
  a.sections.push_back({std::nullopt, {FontChoice{}}});
  if (installed_ && !installed_->empty()) {
    views::SelectionSection<FontChoice> fonts;
    fonts.title = t.installedFonts();
    for (const QString& f : *installed_) fonts.items.push_back(FontChoice{f});
    a.sections.push_back(std::move(fonts));
  }
  a.labelOf = [](const FontChoice& c) { return c.family ? *c.family : currentAppLocalizations().defaultText(); };
  a.itemDecorator = [](const FontChoice& c, QWidget* label) -> QWidget* {
    if (!c.family) return label;
    // The three results of the sample function lead to three labels: the name in its face, the
    // plain name, or the name with a sample.
    const std::optional<QString> sample = fontSampleOf()(*c.family);
    if (!sample) return new FontLabel(*c.family, label);
    // Nothing of its own to show: the name alone, readable.
    if (sample->isEmpty()) return label;
    return new FontSampleLabel(*c.family, label, *sample);
  };
  state::Container* cells = &services_.cells;
  a.selectedOf = [cells]() -> std::optional<FontChoice> {
    const std::optional<std::string>& f = cells->read(state::themeSettingProvider).fontFamily;
    return FontChoice{f ? std::optional<QString>(QString::fromStdString(*f)) : std::nullopt};
  };
  a.onSelected = [cells](const FontChoice& c) {
    // Copies the current theme settings and replaces only the font family, so the other settings
    // are kept. Choosing the default stores no family.
    cells->notifier(state::themeSettingProvider).update([&c](const ThemeProps& p) {
      ThemeProps n = p;
      n.fontFamily = c.family ? std::optional<std::string>(c.family->toStdString()) : std::nullopt;
      return n;
    });
  };
  if (!installed_)
    a.status = [] { return new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::fonts)); };
  return a;
}

QSizeF FontFamilyView::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(sheet_, constraints);
}

void FontFamilyView::layoutChildren() { sheet_->setGeometry(rect()); }

QWidget* fontFamilyView(const views::AppServices& services) { return new FontFamilyView(services); }

void openFontFamilyView(QWidget* context, const views::AppServices& services) {
  // The builders below keep this copy, so they do not refer to the caller's object when they run.
  const views::AppServices s = services;
  if (ui::isMobileView(context)) {
    detach(ui::pushPage(context, [s]() -> QWidget* { return new FontFamilyView(s); }));
  } else {
    detach(ui::showSheet(context, [s]() -> QWidget* { return new FontFamilyView(s); }));
  }
}

}  // namespace quorvex::pages
