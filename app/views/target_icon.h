// The icon of a proxy group or other target everywhere it is shown: an
// inline "data:" picture, a downloaded raster or SVG picture, or while none
// can be shown the target's monogram (its first letter or digit) or, with
// no name, a neutral picture glyph. A downloaded icon that is already held
// draws in the first frame.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace quorvex::views {

// The mark of a name: its first letter or digit upper-cased, else its first
// grapheme; empty for an empty name.
QString groupMonogramMark(const QString& name);

// The stack of two pictures with hills and a sun.
const ui::GlyphPtr& imagePlaceholderGlyph();

// The square the icons take: the ambient icon size, 24 when none is set.
double ambientIconSize(QWidget* context);

class GroupMonogram : public ui::View {
 public:
  explicit GroupMonogram(QString name, QWidget* parent = nullptr);
  void setName(QString name);
  const QString& mark() const { return mark_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString mark_;
};

class CommonTargetIcon : public ui::View {
 public:
  enum class Shown { placeholder, monogram, loading, raster, svg };

  // `name`: the monogram's name; empty for the picture glyph.
  CommonTargetIcon(QString icon, QString name = {}, QWidget* parent = nullptr);
  ~CommonTargetIcon() override;
  void setIcon(QString icon, QString name = {});
  // The colour of monograms, glyphs and SVG "currentColor" (the icon
  // theme's colour when none).
  void setColor(std::optional<ui::Color> color);
  void setIconSize(std::optional<double> size);

  Shown shown() const;
  const QString& icon() const { return icon_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  void resolve();
  void startLoad();
  void showBytes(const QByteArray& bytes, bool svg, bool remote);
  void dropBytes();
  double side() const;
  ui::Color colorNow() const;

  QString icon_;
  QString name_;
  std::optional<ui::Color> color_;
  std::optional<double> size_;
  QByteArray bytes_;
  bool svg_ = false;
  bool remote_ = false;
  bool finishedWithout_ = false;
  QImage image_;
  std::unique_ptr<QSvgRenderer> renderer_;
  QByteArray rendererSource_;
  std::shared_ptr<int> loadGeneration_ = std::make_shared<int>(0);
};

}  // namespace quorvex::views
