// The toolkit's one icon format: a short list of parts on a 24 × 24 grid
// (x right, y down, angles clockwise from +x), each with a role that tells
// the painter how it reacts to the icon's fill amount.
#pragma once

#include <QPainterPath>
#include <QPointF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {

enum class GlyphRole { body, detail, line };

class GlyphShape {
 public:
  GlyphShape(GlyphRole role, bool filled) : role_(role), filled_(filled) {}
  virtual ~GlyphShape() = default;
  GlyphRole role() const { return role_; }
  bool filled() const { return filled_; }
  // The outline in grid units, made on the first request and kept: parts
  // are immutable.
  const QPainterPath& path() const {
    if (!path_) path_ = buildPath();
    return *path_;
  }

 protected:
  virtual QPainterPath buildPath() const = 0;

 private:
  GlyphRole role_;
  bool filled_;
  mutable std::optional<QPainterPath> path_;
};

using GlyphShapePtr = std::shared_ptr<const GlyphShape>;

struct GlyphVertex {
  double x = 0;
  double y = 0;
  double radius = 0;
  QPointF offset() const { return {x, y}; }
};

class GlyphPolyline : public GlyphShape {
 public:
  GlyphPolyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed = false, bool filled = false)
      : GlyphShape(role, filled), vertices_(std::move(vertices)), closed_(closed) {}
  const std::vector<GlyphVertex>& vertices() const { return vertices_; }
  bool closed() const { return closed_; }
  QPainterPath buildPath() const override;

 private:
  std::vector<GlyphVertex> vertices_;
  bool closed_;
};

class GlyphCircle : public GlyphShape {
 public:
  GlyphCircle(GlyphRole role, double cx, double cy, double radius, bool filled = false)
      : GlyphShape(role, filled), cx_(cx), cy_(cy), r_(radius) {}
  QPainterPath buildPath() const override;

 private:
  double cx_, cy_, r_;
};

class GlyphBox : public GlyphShape {
 public:
  GlyphBox(GlyphRole role, double left, double top, double right, double bottom, double radius, bool filled = false)
      : GlyphShape(role, filled), l_(left), t_(top), r_(right), b_(bottom), radius_(radius) {}
  QPainterPath buildPath() const override;

 private:
  double l_, t_, r_, b_, radius_;
};

class GlyphArc : public GlyphShape {
 public:
  GlyphArc(GlyphRole role, double cx, double cy, double radius, double start, double sweep, bool filled = false)
      : GlyphShape(role, filled), cx_(cx), cy_(cy), r_(radius), start_(start), sweep_(sweep) {}
  QPainterPath buildPath() const override;

 private:
  double cx_, cy_, r_, start_, sweep_;
};

class GlyphOval : public GlyphShape {
 public:
  GlyphOval(GlyphRole role, double left, double top, double right, double bottom, bool filled = false)
      : GlyphShape(role, filled), l_(left), t_(top), r_(right), b_(bottom) {}
  QPainterPath buildPath() const override;

 private:
  double l_, t_, r_, b_;
};

class GlyphLink : public GlyphShape {
 public:
  // The nodes at the ends are drawn by separate circles; `nodeRadius` does
  // not enter the path.
  GlyphLink(GlyphRole role, QPointF from, QPointF to, double nodeRadius = 2.4)
      : GlyphShape(role, false), from_(from), to_(to), nodeRadius_(nodeRadius) {}
  double nodeRadius() const { return nodeRadius_; }
  QPainterPath buildPath() const override;

 private:
  QPointF from_, to_;
  double nodeRadius_;
};

class GlyphPath : public GlyphShape {
 public:
  GlyphPath(GlyphRole role, std::string data, bool filled = false)
      : GlyphShape(role, filled), data_(std::move(data)) {}
  const std::string& data() const { return data_; }
  // The parse error of the data, if any (parses when not yet parsed).
  const std::optional<std::string>& error() const;
  int parseCount() const { return parses_; }

 protected:
  // Parsed once per part; bad data gives an empty path.
  QPainterPath buildPath() const override;

 private:
  void parse() const;
  std::string data_;
  mutable std::optional<QPainterPath> parsed_;
  mutable std::optional<std::string> error_;
  mutable int parses_ = 0;
};

struct Glyph {
  std::vector<GlyphShapePtr> parts;
  bool mirrorInRtl = false;
};

using GlyphPtr = std::shared_ptr<const Glyph>;

// Part builders for glyph tables.
GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed = false, bool filled = false);
GlyphShapePtr circle(GlyphRole role, double cx, double cy, double radius, bool filled = false);
GlyphShapePtr box(GlyphRole role, double left, double top, double right, double bottom, double radius,
                  bool filled = false);
GlyphShapePtr arc(GlyphRole role, double cx, double cy, double radius, double start, double sweep);
GlyphShapePtr pathData(GlyphRole role, std::string data, bool filled = false);

// The rounded polyline path on its own, for tests and illustrations.
QPainterPath roundedPolylinePath(const std::vector<GlyphVertex>& vertices, bool closed);

}  // namespace quorvex::ui
