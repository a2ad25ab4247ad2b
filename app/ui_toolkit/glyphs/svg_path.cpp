/*
 * Turns SVG path text into painter path calls in one pass, without a token list. A reader holds
 * the position in the text and hands out commands, numbers and flags, while the parse loop holds
 * the drawing state: the current point, the subpath's start, the last control point and the
 * command in force. Relative coordinates become absolute as they are read, and quadratics and arcs
 * become cubics. The first error ends the parse, drops what was built and reports the position
 * reached.
 */
#include "app/ui_toolkit/glyphs/svg_path.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

class SvgPathReader {
 public:
  explicit SvgPathReader(std::string_view s) : s_(s) {}

  void skipSeparators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  bool atEnd() {
    skipSeparators();
    return i_ >= s_.size();
  }
  // An `e` can only belong to a number's exponent, so it never counts as a command.
  bool atCommand() {
    skipSeparators();
    return i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])) && s_[i_] != 'e' && s_[i_] != 'E';
  }
  bool atNumber() {
    skipSeparators();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Reads without a bounds check, so call it only after atCommand() has returned true, which has
  // also skipped the separators.
  char command() { return s_[i_++]; }

  // Finds the number's end by hand, then converts exactly that text. A second dot or a sign ends
  // it, so "4.1-5.5" reads as 4.1 and -5.5, and "1.5.5" as 1.5 and .5. On failure the position
  // stays where the number should have begun.
  bool number(double& out) {
    skipSeparators();
    if (i_ >= s_.size()) return false;
    std::size_t j = i_;
    if (s_[j] == '+' || s_[j] == '-') ++j;
    bool digits = false;
    while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, digits = true;
    if (j < s_.size() && s_[j] == '.') {
      ++j;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j, digits = true;
    }
    if (!digits) return false;
    // The exponent is taken only if a digit follows; otherwise the number ends before the `e`.
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
        while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
        j = k;
      }
    }
    std::string_view text = s_.substr(i_, j - i_);
    // from_chars does not accept a leading plus.
    if (text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return false;
    i_ = j;
    return true;
  }
  // Arc flags may be written without separators ("a1 1 0 011 1").
  bool flag(bool& out) {
    skipSeparators();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return false;
    out = s_[i_++] == '1';
    return true;
  }
  std::size_t position() const { return i_; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// The signed angle from u to v, from their cross and dot products; the vectors need not be of unit
// length.
double svgAngle(double ux, double uy, double vx, double vy) {
  const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  return a;
}

// The endpoint arc from `p0` to `p1` as cubics, each spanning ≤ 90°.
void svgArcTo(QPainterPath& path, QPointF p0, double rx, double ry, double phiDegrees, bool large, bool sweep,
              QPointF p1) {
  if (p0 == p1) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.lineTo(p1);
    return;
  }
  const double phi = phiDegrees * std::numbers::pi / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  // Half the chord, turned into the ellipse's own frame, where the chord's midpoint is the origin.
  const double dx = (p0.x() - p1.x()) / 2, dy = (p0.y() - p1.y()) / 2;
  const double x1 = cphi * dx + sphi * dy;
  const double y1 = -sphi * dx + cphi * dy;
  // Above 1 the radii are too small to reach both ends, and both grow by the root. Ends 10 apart
  // with radii of 2 give 25 / 4 = 6.25, so the radii become 5 and the arc a half circle.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After such scaling `num` is zero but for rounding, which may leave it just negative; the clamp
  // keeps the root from being NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses of this size pass through both ends; the two flags together pick the centre.
  if (large == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry;
  const double cy1 = -coef * ry * x1 / rx;
  const double cx = cphi * cx1 - sphi * cy1 + (p0.x() + p1.x()) / 2;
  const double cy = sphi * cx1 + cphi * cy1 + (p0.y() + p1.y()) / 2;
  const double theta1 = svgAngle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double dtheta = svgAngle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The angle comes back as the short way round; a full turn is added or taken off where `sweep`
  // asks for the other direction, so -90 degrees becomes 270.
  if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // The small allowance keeps rounding from adding a piece: a half circle stays at two.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  const double delta = dtheta / segments;
  // Handle length for a unit circle, about 0.552 for a quarter turn. It takes the sign of `delta`,
  // so backward arcs need no case of their own.
  const double k = 4.0 / 3.0 * std::tan(delta / 4);
  double t = theta1;
  for (int n = 0; n < segments; ++n) {
    const double t2 = t + delta;
    // Control points from the tangents at both ends (in the ellipse's frame).
    const double ax = rx * std::cos(t), ay = ry * std::sin(t);
    const double bx = rx * std::cos(t2), by = ry * std::sin(t2);
    const double q1x = ax - k * rx * std::sin(t), q1y = ay + k * ry * std::cos(t);
    const double q2x = bx + k * rx * std::sin(t2), q2y = by - k * ry * std::cos(t2);
    auto toUser = [&](double x, double y) { return QPointF(cphi * x - sphi * y + cx, sphi * x + cphi * y + cy); };
    // The last piece ends on `p1` itself, so rounding leaves no gap before the next segment.
    const QPointF end = n == segments - 1 ? p1 : toUser(bx, by);
    path.cubicTo(toUser(q1x, q1y), toUser(q2x, q2y), end);
    t = t2;
  }
}

}  // namespace

SvgPathResult parseSvgPath(std::string_view data) {
  SvgPathResult result;
  SvgPathReader r(data);
  QPainterPath path;
  QPointF current, start, lastControl;
  char previous = 0;
  char cmd = 0;
  auto fail = [&](const std::string& why) {
    result.path = QPainterPath();
    result.error = why + " at " + std::to_string(r.position());
    return result;
  };
  while (!r.atEnd()) {
    // Without a new letter the command in force repeats, so "L1 1 2 2" draws two lines.
    if (r.atCommand()) {
      cmd = r.command();
    } else if (!cmd) {
      return fail("path data must start with a command");
    } else if (!r.atNumber()) {
      return fail("unexpected character");
    }
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    if (previous == 0 && upper != 'M') return fail("path data must start with a move");
    // Zero for absolute commands, so the cases below can add it either way. A relative first move
    // starts from the origin.
    const QPointF o = rel ? current : QPointF();
    double a[7];
    auto read = [&](int n) {
      for (int k = 0; k < n; ++k) {
        if (!r.number(a[k])) return false;
      }
      return true;
    };
    switch (upper) {
      case 'M':
        if (!read(2)) return fail("bad move");
        current = o + QPointF(a[0], a[1]);
        path.moveTo(current);
        start = current;
        // Further pairs after a move are lines.
        cmd = rel ? 'l' : 'L';
        break;
      case 'L':
        if (!read(2)) return fail("bad line");
        current = o + QPointF(a[0], a[1]);
        path.lineTo(current);
        break;
      case 'H':
        if (!read(1)) return fail("bad horizontal line");
        current.setX((rel ? current.x() : 0) + a[0]);
        path.lineTo(current);
        break;
      case 'V':
        if (!read(1)) return fail("bad vertical line");
        current.setY((rel ? current.y() : 0) + a[0]);
        path.lineTo(current);
        break;
      case 'C': {
        if (!read(6)) return fail("bad cubic");
        const QPointF c1 = o + QPointF(a[0], a[1]), c2 = o + QPointF(a[2], a[3]);
        current = o + QPointF(a[4], a[5]);
        path.cubicTo(c1, c2, current);
        lastControl = c2;
        break;
      }
      case 'S': {
        if (!read(4)) return fail("bad smooth cubic");
        const bool follows = previous == 'C' || previous == 'S';
        // The last control point is mirrored through the current point, which must not have moved
        // yet. After a cubic with second control (8, 5.5) ending at (12, 5.5), this gives (16,
        // 5.5). After anything but a cubic the current point serves.
        const QPointF c1 = follows ? 2 * current - lastControl : current;
        const QPointF c2 = o + QPointF(a[0], a[1]);
        current = o + QPointF(a[2], a[3]);
        path.cubicTo(c1, c2, current);
        lastControl = c2;
        break;
      }
      case 'Q': {
        if (!read(4)) return fail("bad quadratic");
        const QPointF c = o + QPointF(a[0], a[1]);
        const QPointF end = o + QPointF(a[2], a[3]);
        // An exact conversion: the cubic's controls lie two thirds of the way from each end to the
        // quadratic's one control.
        path.cubicTo(current + 2.0 / 3.0 * (c - current), end + 2.0 / 3.0 * (c - end), end);
        current = end;
        lastControl = c;
        break;
      }
      case 'T': {
        if (!read(2)) return fail("bad smooth quadratic");
        const bool follows = previous == 'Q' || previous == 'T';
        const QPointF c = follows ? 2 * current - lastControl : current;
        const QPointF end = o + QPointF(a[0], a[1]);
        path.cubicTo(current + 2.0 / 3.0 * (c - current), end + 2.0 / 3.0 * (c - end), end);
        current = end;
        // The quadratic's own control is kept, not the cubic's, since the next `T` mirrors that
        // one.
        lastControl = c;
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        if (!r.number(a[0]) || !r.number(a[1]) || !r.number(a[2]) || !r.flag(large) || !r.flag(sweep) ||
            !r.number(a[3]) || !r.number(a[4])) {
          return fail("bad arc");
        }
        const QPointF end = o + QPointF(a[3], a[4]);
        svgArcTo(path, current, a[0], a[1], a[2], large, sweep, end);
        current = end;
        break;
      }
      case 'Z':
        path.closeSubpath();
        // What follows a close starts from the subpath's first point, and relative coordinates
        // count from there.
        current = start;
        // A close takes no numbers; a number right after one is an error.
        if (r.atNumber()) return fail("numbers after a close");
        cmd = 0;
        break;
      default:
        return fail(std::string("unknown command '") + cmd + "'");
    }
    // Taken from `upper` because a move has already changed `cmd` to a line.
    previous = upper;
    if (upper == 'Z') previous = 'Z';
  }
  result.path = path;
  return result;
}

}  // namespace quorvex::ui
