/*
 * Records a key combination for one action in a dialog, then saves or removes the binding. An
 * application-wide event filter takes the key events, turns scan codes into usages and hands them
 * with the set of pressed keys to capture_, whose outcome changes nothing, closes the dialog or
 * rebuilds it. Each rebuild makes a new alert dialog from the capture state and moves the status
 * line's height from the old one to the new. The hotKeyRecordingProvider cell is set to true for
 * the recorder's lifetime and back to false afterwards, both times after a frame.
 */
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include "platform/scan_codes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::pages {

namespace {

using Phase = tools::HotKeyCapture::Phase;

// Below the capture area without a status: the gap and an empty line.
constexpr double kEmptyStatusHeight = 12 + 20;

// The place below the capture area: its child (the gap and the status line,
// or an empty line) clipped to a height that moves from the place's height
// before the rebuild to the child's own over the recorder's motion,
// anchored at the top.
class StatusSlot : public ui::View {
 public:
  // Keeps a reference to the recorder's motion, which has to outlive the use of this slot.
  StatusSlot(QWidget* child, double from, ui::AnimationController& motion)
      : child_(child), from_(from), motion_(motion) {
    child_->setParent(this);
    // Each step of the motion changes what measure() returns, so the parent has to be asked for a
    // new layout.
    motion_.addListener([this] { updateGeometry(); }, this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    const double target = childHeight(w);
    // Linear between the two heights: from 32 to a child of 52, a motion value of 0.5 gives 42.
    return c.constrain(QSizeF(w, from_ + (target - from_) * motion_.value()));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    // The child gets its full height even while the slot is shorter; the slot's own edge cuts off
    // the rest, so the text does not reflow during the motion.
    child_->setGeometry(0, 0, width(), int(std::ceil(childHeight(width()))));
  }

 private:
  double childHeight(double w) const {
    return ui::measureWidget(child_, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity}).height();
  }
  QWidget* child_;
  double from_;
  ui::AnimationController& motion_;
};

// The capture area: at least 96 high, raised, radius 16, a 2 px border in
// the primary colour (the error colour while the candidate is invalid).
class CaptureArea : public ui::View {
 public:
  CaptureArea(QWidget* content, bool invalid) : content_(content), invalid_(invalid) { content_->setParent(this); }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    const QSizeF s = ui::measureWidget(content_, ui::BoxConstraints{0, std::max(0.0, w - 32), 0, ui::BoxConstraints::kInfinity});
    // The 32 is a padding of 16 on both sides: content 44 high would need 76 and is raised to 96,
    // content 80 high gives 112.
    return c.constrain(QSizeF(w, std::max(96.0, s.height() + 32)));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    const QSizeF s = ui::measureWidget(content_, ui::BoxConstraints{0, std::max(0.0, width() - 32.0), 0, ui::BoxConstraints::kInfinity});
    content_->setGeometry(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    p.setBrush(ui::colorOf(ui::raisedSurfaceLevel(this), *scheme).toQColor());
    p.setPen(QPen((invalid_ ? scheme->error : scheme->primary).toQColor(), 2));
    // The pen is 2 wide and centred on the path, so the rectangle is drawn in by 1 to keep the
    // whole border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
  }

 private:
  QWidget* content_;
  bool invalid_;
};

QWidget* dialogButton(const QString& text, std::function<void()> onPressed, std::optional<ui::Color> color = {}) {
  QWidget* label = toolsText(text);
  if (color) {
    const ui::Color c = *color;
    label = new ToneBox(label, [c](QWidget*) {
      ui::TextStyle s;
      s.color = c;
      return s;
    });
  }
  return new ui::TextButton(label, nullptr, std::move(onPressed));
}

// A held key can arrive as release and press pairs that are both marked as auto-repeat. Such
// releases give no phase, so the key stays in pressed_ until it is really let go. Any type other
// than a release counts as a press, so the caller has to filter the types first.
std::optional<Phase> phaseOf(const QKeyEvent* e) {
  if (e->type() == QEvent::KeyRelease) return e->isAutoRepeat() ? std::nullopt : std::optional(Phase::up);
  return e->isAutoRepeat() ? Phase::repeat : Phase::down;
}

}  // namespace

HotKeyRecorder::HotKeyRecorder(views::AppServices services, HotKeyAction binding, QWidget* parent)
    : View(parent), services_(services), binding_(std::move(binding)) {
  setFocusPolicy(Qt::StrongFocus);
  // Installed on the application, the filter sees key events whichever widget has the focus; the
  // destructor takes it off again.
  qApp->installEventFilter(this);
  rebuild();
  state::Container* cells = &services_.cells;
  // The cell is written after the frame, not during construction. The callback is tied to tasks_,
  // which the destructor cancels.
  ui::FrameScheduler::instance().addPostFrameCallback(
      tasks_.guard([cells](auto) { cells->notifier(state::hotKeyRecordingProvider).setValue(true); }));
}

HotKeyRecorder::~HotKeyRecorder() {
  qApp->removeEventFilter(this);
  // Cancelled before the reset is queued, so a start still waiting for its frame cannot set the
  // cell to true after the recorder is gone.
  tasks_.cancel();
  // The global hot keys come back after the frame that takes the dialog away.
  auto notifier = services_.cells.handle(state::hotKeyRecordingProvider);
  // Runs when this object no longer exists, so it captures only the handle and checks that the
  // notifier is still there.
  ui::FrameScheduler::instance().addPostFrameCallback([notifier](auto) {
    if (auto* n = notifier.get()) n->setValue(false);
  });
}

QString HotKeyRecorder::statusText() const {
  const AppLocalizations& t = currentAppLocalizations();
  // An invalid candidate is reported before any conflict, since only a valid one is compared with
  // the other bindings.
  if (capture_.invalid()) {
    KeyboardModifiers required{KeyboardModifier::control, KeyboardModifier::alt, KeyboardModifier::shift,
                               KeyboardModifier::meta};
    QStringList names;
    for (const std::string& n : views::hotKeyModifierLabels(required)) names << QString::fromStdString(n);
    return t.hotkeyNeedsModifier(names.join(QStringLiteral(", ")));
  }
  if (capture_.valid())
    if (auto conflict = tools::conflictOf(services_.cells.read(state::hotKeyActionsProvider), draft()))
      return t.hotkeyConflictWith(hotActionLabel(conflict->action));
  return {};
}

// Makes the whole dialog anew from capture_ and binding_. It deletes the previous dialog along
// with its buttons, so it must not be called from one of their handlers; it runs from the
// constructor and from handleKey().
void HotKeyRecorder::rebuild() {
  const AppLocalizations& t = currentAppLocalizations();
  const bool invalid = capture_.invalid();
  QWidget* content = nullptr;
  if (!capture_.key() && capture_.modifiers().empty()) {
    auto* prompt = toolsText(t.pressKeyboard(), 2);
    prompt->setTextAlignment(Qt::AlignHCenter);
    content = new ToneBox(prompt, [](QWidget* w) {
      ui::TextStyle s;
      s.color = ui::colorScheme(w)->onSurfaceVariant;
      return s;
    });
  } else if (!capture_.key()) {
    // Modifiers alone show their caps and a trailing placeholder for the key still to come: two
    // held modifiers give three caps, the last one drawn without a background.
    std::vector<QString> texts = capTexts(capture_.modifiers(), std::nullopt);
    texts.push_back(QStringLiteral("…"));
    content = new KeyCaps(texts, true, false, true);
  } else {
    content = new KeyCaps(capTexts(capture_.modifiers(), static_cast<Int>(*capture_.key())), true, invalid);
  }
  captureArea_ = new CaptureArea(content, invalid);
  const QString statusText = this->statusText();
  status_ = nullptr;
  QWidget* below = nullptr;
  if (!statusText.isEmpty()) {
    auto* text = toolsText(statusText, 3);
    status_ = new ToneBox(text, [invalid](QWidget* w) {
      ui::TextStyle s = ui::textStyleOf(w, ui::AppTextStyle::subheadline);
      s.color = invalid ? ui::colorScheme(w)->error : ui::colorScheme(w)->tertiary;
      return s;
    });
    below = new ToolsColumn({new ToolsGap(12), status_});
  } else {
    below = new ToolsGap(kEmptyStatusHeight);
  }
  // The status line's place moves from where the last one stood.
  const double from = statusSlot_ ? statusSlot_->height() : kEmptyStatusHeight;
  // The old slot's height is read just above, while the old dialog still stands. With no earlier
  // slot the start is the empty height of 32, so a first build without a status does not move.
  statusSlot_ = new StatusSlot(below, from, statusMotion_);
  // Restarts from 0 on every rebuild, even when the last motion had not ended; the new slot then
  // starts from the height reached so far.
  statusMotion_.forward(0);
  auto* column = new ToolsColumn({captureArea_, statusSlot_});

  std::vector<QWidget*> actions{dialogButton(t.cancel(), [this] { close(); })};
  actions.back()->setObjectName(QStringLiteral("cancel"));
  // Removal is offered only when the action already has a key.
  if (binding_.key) {
    actions.push_back(dialogButton(t.remove(), [this] { handleRemove(); }, ui::colorScheme(this)->destructive()));
    actions.back()->setObjectName(QStringLiteral("remove"));
  }
  // Stays empty unless the candidate is valid; the button is then disabled as well.
  std::function<void()> save;
  if (capture_.valid())
    save = [this] { handleSave(); };
  save_ = dialogButton(t.save(), std::move(save));
  save_->setObjectName(QStringLiteral("save"));
  if (!capture_.valid()) save_->setEnabled(false);
  actions.push_back(save_);

  // Deleted only now, after the old slot's height was read and the new content was built.
  delete dialog_;
  dialog_ = new ui::AlertDialog({.title = hotActionLabel(binding_.action), .content = column, .actions = actions}, this);
  dialog_->setGeometry(rect());
  dialog_->show();
}

void HotKeyRecorder::handleKey(std::uint32_t usage, Phase phase) {
  if (closed_) return;
  // pressed_ is brought up to date before the capture looks at it, so it holds a key just pressed
  // and no longer one just released.
  if (phase == Phase::down || phase == Phase::repeat) pressed_.insert(usage);
  else pressed_.erase(usage);
  switch (capture_.handle(usage, phase, pressed_)) {
    case tools::HotKeyCapture::Outcome::unchanged: return;
    case tools::HotKeyCapture::Outcome::close: close(); return;
    case tools::HotKeyCapture::Outcome::changed: rebuild(); return;
  }
}

bool HotKeyRecorder::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShortcutOverride) {
    // No shortcut of the app runs while recording: the key comes as a press.
    event->accept();
    return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return View::eventFilter(watched, event);
  // The first delivery (to the window, or to a widget for a sent event) is
  // the one handled; taken here, the event goes no further, so no key
  // pressed while recording reaches the controls or shortcuts outside.
  if (closed_) return true;
  auto* key = static_cast<QKeyEvent*>(event);
  // Return alone is no hot key (one needs a modifier): with a combination
  // that can be saved it is Save, so that the keys alone can end here.
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, which is masked out so that it saves too. With any
  // other modifier, as in Ctrl+Enter, the event goes on to the capture as an ordinary combination.
  if (enter && type == QEvent::KeyPress && !key->isAutoRepeat() &&
      !(key->modifiers() & ~Qt::KeypadModifier) && capture_.valid()) {
    handleSave();
    return true;
  }
  const std::optional<Phase> phase = phaseOf(key);
  // The key is identified by its scan code, not by the character of the layout. A code without a
  // usage changes nothing, yet the event is still consumed.
  if (const auto usage = platform::hidUsageOfScanCode(key->nativeScanCode()); usage && phase) handleKey(*usage, *phase);
  return true;
}

void HotKeyRecorder::close() {
  if (closed_) return;
  // Set before the dialog is asked to close, so a second call, a late key or another button press
  // finds the recorder closed and does nothing.
  closed_ = true;
  ui::closeDialog(this, QVariant());
}

void HotKeyRecorder::handleSave() {
  if (!capture_.valid() || closed_) return;
  // The candidate and the reference to the cells are taken before close(); after it, no member of
  // the recorder is used.
  const HotKeyAction candidate = draft();
  state::Container& cells = services_.cells;
  close();
  tools::saveBinding(cells, candidate);
}

void HotKeyRecorder::handleRemove() {
  if (closed_) return;
  // A binding with only the action set has no key, and saving it is how a binding is removed.
  HotKeyAction none;
  none.action = binding_.action;
  state::Container& cells = services_.cells;
  close();
  tools::saveBinding(cells, none);
}

void HotKeyRecorder::layoutChildren() {
  // Keeps the dialog as large as the recorder on later size changes; rebuild() does the same for a
  // dialog it has just made.
  if (dialog_) dialog_->setGeometry(rect());
}

// Ends when the dialog has closed. The services and the binding are copied into the builder, so it
// does not depend on this call's parameters.
Task<void> showHotKeyRecorder(QWidget* context, views::AppServices services, HotKeyAction binding) {
  auto shown = ui::showFloatingDialogValue(
      context,
      [services, binding](QWidget* parent) -> QWidget* {
        auto* recorder = new HotKeyRecorder(services, binding, parent);
        recorder->setObjectName(QStringLiteral("hotKeyRecorder"));
        recorder->setFocus();
        return recorder;
      },
      true);
  co_await shown;
}

}  // namespace quorvex::pages
