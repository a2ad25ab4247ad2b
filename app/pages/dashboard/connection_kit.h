// What the connection cards' files share: a live text line, a box that
// keeps one child filling it, and a count that follows the polled
// connection count. Included by those files only.
#pragma once

#include "app/pages/dashboard/connections_polling.h"
#include "app/pages/dashboard/live_text.h"
#include "app/ui_toolkit/single_child_view.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>

namespace quorvex::pages {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

inline QWidget* liveLine(const QString& text, LiveStyle style, Qt::Alignment align = Qt::AlignLeft) {
  return liveTextLine(text, std::move(style), align);
}

// A view that keeps one child filling it.
class FillBox : public ui::SingleChildView {
 public:
  explicit FillBox(QWidget* child = nullptr) { setChild(child); }
};

// A count that follows the connection count.
class ConnectionCountView : public FillBox {
 public:
  ConnectionCountView(ConnectionsPolling& polling, std::function<QWidget*(Int)> make) : make_(std::move(make)) {
    setChild(make_(polling.count()));
    polling.listen(this, [this](Int n) { setChild(make_(n)); });
  }

 private:
  std::function<QWidget*(Int)> make_;
};

}  // namespace quorvex::pages
