/*
 * Builds the menu an editable text shows for its selection and keeps it in step with that text.
 * The platform's items are filtered into button items, which become labelled popup items only when
 * a popup opens or refreshes. Construction just schedules the opening; open() then pushes either
 * an anchored popup or an edit menu route and remembers it in route_. A rebuild swaps anchors and
 * items, refreshing a touch menu through its shared notifiers and reopening a desktop one. route_
 * is the hinge: close() clears it before the route goes, so handlePopped() reports back to the
 * text only for a popup this menu did not close itself.
 */
#include "app/ui_toolkit/text_input/text_selection_menu.h"

#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

namespace quorvex::ui {
namespace {

using GR = GlyphRole;

GlyphPtr makeMenuGlyph(std::vector<GlyphShapePtr> parts) {
  auto g = std::make_shared<Glyph>();
  g->parts = std::move(parts);
  return g;
}


}  // namespace

// Each glyph is built on its first call and kept in a static, so the returned reference stays
// valid between calls.
const GlyphPtr& TextMenuGlyphs::cut() {
  static const GlyphPtr g = makeMenuGlyph({circle(GR::body, 7, 17.5, 3), circle(GR::body, 17, 17.5, 3),
                                           polyline(GR::line, {{9.64, 13.73}, {16.8, 3.5}}),
                                           polyline(GR::line, {{14.36, 13.73}, {7.2, 3.5}})});
  return g;
}

const GlyphPtr& TextMenuGlyphs::copy() {
  static const GlyphPtr g = makeMenuGlyph(
      {box(GR::body, 8.5, 7.5, 20.5, 21, 2.5), polyline(GR::line, {{4, 16.5, 0}, {4, 3, 2.5}, {16, 3, 0}})});
  return g;
}

const GlyphPtr& TextMenuGlyphs::paste() {
  static const GlyphPtr g = makeMenuGlyph({
      polyline(GR::body,
               {{4.5, 5.2, 2.5}, {8.5, 5.2, 0}, {8.5, 2.9, 1}, {15.5, 2.9, 1}, {15.5, 5.2, 0}, {19.5, 5.2, 2.5},
                {19.5, 21, 2.5}, {4.5, 21, 2.5}},
               true),
      polyline(GR::detail, {{8.5, 5.2, 0}, {8.5, 7.3, 1}, {15.5, 7.3, 1}, {15.5, 5.2, 0}}),
  });
  return g;
}

const GlyphPtr& TextMenuGlyphs::select() {
  static const GlyphPtr g = makeMenuGlyph({
      polyline(GR::line, {{3.5, 7, 0}, {3.5, 3.5, 2.5}, {7, 3.5, 0}}),
      polyline(GR::line, {{20.5, 7, 0}, {20.5, 3.5, 2.5}, {17, 3.5, 0}}),
      polyline(GR::line, {{20.5, 17, 0}, {20.5, 20.5, 2.5}, {17, 20.5, 0}}),
      polyline(GR::line, {{3.5, 17, 0}, {3.5, 20.5, 2.5}, {7, 20.5, 0}}),
      polyline(GR::line, {{10.6, 3.5}, {13.4, 3.5}}),
      polyline(GR::line, {{20.5, 10.6}, {20.5, 13.4}}),
      polyline(GR::line, {{13.4, 20.5}, {10.6, 20.5}}),
      polyline(GR::line, {{3.5, 13.4}, {3.5, 10.6}}),
      polyline(GR::line, {{8, 12.3, 0}, {10.8, 15.1, 0.4}, {16, 9.2, 0}}),
  });
  return g;
}

bool selectAllApplies(const EditableTextState& state) {
  const TextEditingValue v = state.textEditingValue();
  if (!state.selectionEnabled() || (state.readOnly() && state.obscureText()) || v.text.isEmpty()) return false;
  // With the four characters "abcd", a selection of 0 to 4 gives false, while 1 to 4 or a caret
  // gives true. An invalid selection counts as nothing selected, so it gives true as well.
  return !(v.selection.isValid() && v.selection.start() == 0 && v.selection.end() == v.text.size());
}

std::vector<ContextMenuButtonItem> editableTextButtonItems(EditableTextState& state,
                                                           std::vector<ContextMenuButtonItem> platformItems,
                                                           bool touch, const UiLocalizations& texts) {
  const bool selectAll = selectAllApplies(state);
  const bool obscured = state.obscureText();
  std::vector<ContextMenuButtonItem> out;
  for (ContextMenuButtonItem& item : platformItems) {
    // Dropped here because it is added again at the end under selectAllApplies(); keeping both
    // would show it twice.
    if (item.type == ContextMenuButtonType::selectAll) continue;
    // A secret never reaches the clipboard.
    if (obscured && (item.type == ContextMenuButtonType::cut || item.type == ContextMenuButtonType::copy)) continue;
    out.push_back(std::move(item));
  }
  // The actions run only while the text is still there.
  QPointer<QWidget> owner = state.ownerWidget();
  // The actions hold a plain pointer and test only the owner widget, so the state must live as
  // long as that widget does.
  EditableTextState* s = &state;
  const TextEditingValue v = state.textEditingValue();
  // selectAll already implies enabled selection and some text. A caret in "hello world" on touch
  // gives Select and then select all; an empty text gives neither.
  if (touch && v.selection.isCollapsed() && selectAll && !obscured) {
    out.push_back({ContextMenuButtonType::custom, texts.select(), [owner, s] {
                     if (owner) TextSelectionMenu::selectWord(*s);
                   }});
  }
  if (selectAll) {
    // No label is set: textMenuItems() supplies it from the kind.
    out.push_back({ContextMenuButtonType::selectAll, std::nullopt, [owner, s] {
                     if (owner) s->selectAll(SelectionChangedCause::toolbar);
                   }});
  }
  return out;
}

std::vector<PopupMenuItem> textMenuItems(const std::vector<ContextMenuButtonItem>& items, const UiLocalizations& texts) {
  std::vector<PopupMenuItem> out;
  for (const ContextMenuButtonItem& item : items) {
    PopupMenuItem p;
    p.action = item.onPressed;
    switch (item.type) {
      case ContextMenuButtonType::cut: p.label = texts.cut(); p.glyph = TextMenuGlyphs::cut(); break;
      case ContextMenuButtonType::copy: p.label = texts.copy(); p.glyph = TextMenuGlyphs::copy(); break;
      case ContextMenuButtonType::paste: p.label = texts.paste(); p.glyph = TextMenuGlyphs::paste(); break;
      case ContextMenuButtonType::selectAll: p.label = texts.selectAll(); p.glyph = TextMenuGlyphs::select(); break;
      case ContextMenuButtonType::custom:
        // A custom item is recognised by its label alone, so it must have been made with the same
        // wording as these texts. A missing label compares unequal and is skipped, which is why
        // the dereference below has a value.
        if (item.label != texts.select()) continue;
        p.label = *item.label;
        p.glyph = TextMenuGlyphs::select();
        break;
      // Continues the loop over the items, not just the switch, so other kinds never reach the
      // push_back.
      default: continue;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Actions are not part of the key, and a missing label counts as an empty one.
std::vector<std::pair<ContextMenuButtonType, QString>> itemKeysOf(const std::vector<ContextMenuButtonItem>& items) {
  std::vector<std::pair<ContextMenuButtonType, QString>> keys;
  for (const ContextMenuButtonItem& i : items) keys.emplace_back(i.type, i.label.value_or(QString()));
  return keys;
}

ContextMenuHandle* TextSelectionMenu::editableText(EditableTextState& state, QObject* parent) {
  QWidget* owner = state.ownerWidget();
  const bool touch = !isDesktop(Theme::peek(owner)->platform());
  const UiLocalizations& texts = UiLocalizations::of(owner);
  std::vector<ContextMenuButtonItem> items = editableTextButtonItems(state, state.platformButtonItems(), touch, texts);
  return new TextSelectionMenu(owner, &state, state.contextMenuAnchors(), std::move(items), touch, parent);
}

TextSelectionMenu::TextSelectionMenu(QWidget* owner, EditableTextState* state, TextSelectionToolbarAnchors anchors,
                                     std::vector<ContextMenuButtonItem> buttonItems, bool touch, QObject* parent)
    : ContextMenuHandle(parent),
      owner_(owner),
      state_(state),
      anchors_(anchors),
      buttonItems_(std::move(buttonItems)),
      touch_(touch),
      selection_(std::make_shared<ValueNotifier<QRectF>>(QRectF())),
      items_(std::make_shared<ValueNotifier<std::vector<PopupMenuItem>>>()) {
  scheduleOpen();
}

TextSelectionMenu::~TextSelectionMenu() { close(); }

void TextSelectionMenu::dispose() {
  // Set before closing, so an opening still waiting for the end of the frame does nothing.
  disposed_ = true;
  close();
}

void TextSelectionMenu::scheduleOpen() {
  FrameScheduler::instance().addPostFrameCallback([this](Duration) {
    // Several openings may be queued; the first to set route_ makes the rest do nothing.
    if (!route_ && !disposed_) open();
  }, this);
}

void TextSelectionMenu::open() {
  if (!owner_ || disposed_) return;
  const UiLocalizations& texts = UiLocalizations::of(owner_);
  std::vector<PopupMenuItem> items = textMenuItems(buttonItems_, texts);
  PopupNavigator* navigator = PopupNavigator::of(owner_);
  if (items.empty() || !navigator || !navigator->host()) return;
  const bool elevated = ElevatedSurfaceTheme::isIn(owner_);
  PopupRoute* route = nullptr;
  if (!touch_) {
    QPointer<TextSelectionMenu> self(this);
    QPointer<QWidget> host = navigator->host();
    const QPointF first = anchors_.primaryAnchor;
    // Maps the global anchor into the host each time it is asked, so it follows anchors given by a
    // later rebuild. Once the menu is gone it falls back to the anchor at opening, and without a
    // host to an empty rectangle.
    auto anchor = [self, host, first]() -> QRectF {
      if (!host) return {};
      return QRectF(host->mapFromGlobal(self ? self->anchors_.primaryAnchor : first), QSizeF(0, 0));
    };
    AnchoredPopupOptions options;
    options.modal = false;
    options.elevated = elevated;
    if (anchors_.secondaryAnchor)
      options.avoid = QRectF(host->mapFromGlobal(anchors_.primaryAnchor), host->mapFromGlobal(*anchors_.secondaryAnchor))
                          .normalized();
    route = new AnchoredPopupRoute(anchor, texts.close(),
                                   [items](QWidget*) -> QWidget* { return new PopupMenu(items); },
                                   PopupPlacement::belowPoint, options);
  } else {
    // Both notifiers are filled before the route gets them, so it starts with current values. They
    // are shared pointers and can outlive this menu.
    updateSelection();
    items_->setValue(items);
    route = new EditMenuRoute(items_, selection_, elevated);
  }
  route->setOrigin(owner_);
  // Stored before the push, so handlePopped() can already recognise the route if the callback
  // comes early.
  route_ = route;
  ++opens_;
  QPointer<TextSelectionMenu> self(this);
  QPointer<PopupRoute> pushed(route);
  navigator->push(route, [self, pushed] {
    if (self) self->handlePopped(pushed);
  });
}

void TextSelectionMenu::rebuild(const TextSelectionToolbarAnchors& anchors, std::vector<ContextMenuButtonItem> items) {
  if (disposed_) return;
  anchors_ = anchors;
  FrameScheduler::instance().addPostFrameCallback([this](Duration) { updateSelection(); }, this);
  if (!owner_) return;
  // Filtered again against the text as it is now, since a changed selection can add or remove
  // Select and select all.
  std::vector<ContextMenuButtonItem> next =
      editableTextButtonItems(*state_, std::move(items), touch_, UiLocalizations::of(owner_));
  // Must be compared before the move below overwrites the old items.
  const bool changed = itemKeysOf(next) != itemKeysOf(buttonItems_);
  buttonItems_ = std::move(next);
  // Without a route, storing is enough: an opening still queued reads the anchors and items when
  // it runs.
  if (!route_ || !changed) return;
  if (touch_) {
    FrameScheduler::instance().addPostFrameCallback([this](Duration) { updateItems(); }, this);
  } else {
    // A new popup with the new items replaces the old one.
    close();
    // close() has already cleared route_, so the queued opening passes its check.
    scheduleOpen();
  }
}

void TextSelectionMenu::updateSelection() {
  if (!owner_) return;
  PopupNavigator* navigator = PopupNavigator::of(owner_);
  if (!navigator || !navigator->host()) return;
  QWidget* host = navigator->host();
  const QPointF a = host->mapFromGlobal(anchors_.primaryAnchor);
  const QPointF b = host->mapFromGlobal(anchors_.secondaryAnchor.value_or(anchors_.primaryAnchor));
  // The anchors may come in either order: (100, 40) and (60, 20) become a rectangle at (60, 20),
  // 40 wide and 20 high. Without a second anchor it is a point of zero size.
  selection_->setValue(QRectF(a, b).normalized());
}

void TextSelectionMenu::updateItems() {
  if (!owner_ || disposed_) return;
  std::vector<PopupMenuItem> items = textMenuItems(buttonItems_, UiLocalizations::of(owner_));
  if (items.empty()) {
    close();
    return;
  }
  items_->setValue(std::move(items));
}

void TextSelectionMenu::close() {
  if (!route_) return;
  // The deferred step holds the route and not this menu, so it still runs when the destructor is
  // what called close().
  QPointer<PopupRoute> route = route_;
  route_ = nullptr;
  // Guarded by the route: a route already gone needs nothing.
  FrameScheduler::instance().addPostFrameCallback([route](Duration) {
    if (!route || !route->isActive() || !route->navigator()) return;
    // pop() takes the top route, so one with others above it has to be removed by name.
    if (route->isCurrent()) route->navigator()->pop();
    else route->navigator()->remove(route);
  }, route.data());
}

void TextSelectionMenu::handlePopped(PopupRoute* route) {
  if (!route || route != route_ || !owner_) return;
  // Cleared first, so a close() reached through hideToolbar() finds nothing left to do.
  route_ = nullptr;
  state_->hideToolbar();
}

void TextSelectionMenu::selectWord(EditableTextState& state) {
  const TextEditingValue v = state.textEditingValue();
  // An invalid selection can have a negative base; it is read as offset 0.
  const TextSelection word = state.wordBoundaryAt(std::max(0, v.selection.base));
  state.userUpdateTextEditingValue({v.text, word}, SelectionChangedCause::toolbar);
}

}  // namespace quorvex::ui
