// The app's own title bar: a 32 px strip across the top of the window that
// drags the window, toggles maximise on a double click and carries the four
// caption buttons (pin, minimise, maximise or restore, close).
#pragma once

#include "app/shell/window_caption.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex {

namespace ui {
class Tooltip;
}

enum class CaptionButtonKind { pin, minimize, maximize, close };

class CaptionButton : public ui::View {
 public:
  static constexpr int kWidth = 46;
  static constexpr int kHeight = 32;
  CaptionButton(CaptionButtonKind kind, QWidget* parent = nullptr);
  CaptionButtonKind kind() const { return kind_; }
  void setOnPressed(std::function<void()> f) { onPressed_ = std::move(f); }
  void setPinned(bool pinned);
  // The maximise button shows the restore glyph while maximised or full screen.
  void setRestore(bool restore);
  bool showsRestore() const { return restore_; }
  void setTooltip(const QString& text);
  QString tooltip() const;
  const ui::Tooltip* tooltipBox() const { return tooltip_; }
  // Close fills with the error colour while hovered or pressed.
  bool hovered() const { return hovered_; }
  void press();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  CaptionButtonKind kind_;
  std::function<void()> onPressed_;
  bool restore_ = false;
  bool pinned_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
  std::unique_ptr<ui::AnimationController> pin_;
  ui::Tooltip* tooltip_;
};

struct WindowHeaderActions {
  std::function<void()> pin, minimize, maximize, close;
};

class WindowHeaderBar : public ui::View {
 public:
  static constexpr int kHeight = 32;
  explicit WindowHeaderBar(QWidget* parent = nullptr);
  void setActions(WindowHeaderActions actions);
  void setOnDrag(std::function<void()> f) { onDrag_ = std::move(f); }
  void setOnDoubleTap(std::function<void()> f) { onDoubleTap_ = std::move(f); }
  // A translucent window backdrop: the chrome colour at this opacity.
  void setBlur(std::optional<double> blur);
  // Rebuilds the buttons' glyphs and tooltips from the caption state.
  void apply(const WindowCaptionState& state);
  CaptionButton* button(CaptionButtonKind kind) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A language switch: the tooltips are said again.
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  CaptionButton* buttons_[4];
  WindowCaptionState state_{};
  std::function<void()> onDrag_, onDoubleTap_;
  std::optional<double> blur_;
  std::optional<QPointF> pressAt_;
};

// The header with its own caption controller, over `window`.
class WindowHeader : public WindowHeaderBar {
 public:
  WindowHeader(DesktopWindow& window, std::function<void()> onClose, QWidget* parent = nullptr);
  ~WindowHeader() override;
  WindowCaptionController& controller() { return *controller_; }

 private:
  std::unique_ptr<WindowCaptionController> controller_;
};

// The content in a column below the 32 px strip; the header over the strip.
class WindowHeaderLayout : public ui::View {
 public:
  WindowHeaderLayout(QWidget* header, QWidget* content, QWidget* parent = nullptr);
  QWidget* header() const { return header_; }
  QWidget* content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* header_;
  QWidget* content_;
};

}  // namespace quorvex
