#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace glyphs {

// Stores an indexed-colour picture as one row-major vector of palette indices, width times height.
// Every drawing routine funnels through Set, which ignores coordinates outside the canvas, so
// shapes may run past the edges. The integer routines walk pixel coordinates directly; the
// floating-point ones scan every pixel and test its centre against the shape, so their cost grows
// with canvas area rather than shape size.
Canvas::Canvas(int width, int height, uint8_t background)
    : width_(width), height_(height), background_(background),
      pixels_(static_cast<std::size_t>(width * height), background) {}

void Canvas::Set(int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
}

void Canvas::Fill(int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, c);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, uint8_t c) {
  for (int x = x0; x <= x1; ++x) {
    Set(x, y0, c);
    Set(x, y1, c);
  }
  for (int y = y0; y <= y1; ++y) {
    Set(x0, y, c);
    Set(x1, y, c);
  }
}

// Integer Bresenham line that includes both endpoints; dy is kept negative so err holds the
// combined error, and a diagonal step moves x and y in the same pass.
void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t c) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::ThickLine(Point a, Point b, double width, uint8_t c) {
  const double r = width / 2;
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
      // t is the pixel centre's projection onto segment a-b, clamped to [0, 1] so pixels beyond an
      // end measure distance to that endpoint, giving round caps; a zero-length segment draws a
      // disc at a.
      const double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
      const double ex = px - t * vx, ey = py - t * vy;
      if (ex * ex + ey * ey <= r * r) Set(x, y, c);
    }
  }
}

// An inner radius of -1 lets every distance pass the lower bound, so the ring becomes a filled
// disc.
void Canvas::Disc(Point centre, double radius, uint8_t c) { Ring(centre, -1, radius, c); }

void Canvas::Ring(Point centre, double inner, double outer, uint8_t c) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double d = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y);
      if (d >= inner && d <= outer) Set(x, y, c);
    }
  }
}

void Canvas::Polygon(const std::vector<Point>& points, uint8_t c) {
  const std::size_t n = points.size();
  for (int y = 0; y < height_; ++y) {
    const double cy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = points[i];
      const Point& q = points[(i + 1) % n];
      // The half-open test (one end <= cy, the other > cy) counts a vertex shared by two edges
      // once and skips horizontal edges, which also avoids dividing by zero.
      if ((p.y <= cy && q.y > cy) || (q.y <= cy && p.y > cy)) {
        xs.push_back(p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as entry and exit, e.g. 3.2 and 9.7 fill centres 3.5 to 9.5, pixels
    // 3 to 9; an unpaired last crossing is ignored.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      for (int x = 0; x < width_; ++x) {
        const double cx = x + 0.5;
        if (cx >= xs[i] && cx <= xs[i + 1]) Set(x, y, c);
      }
    }
  }
}

void Canvas::PolygonFrame(const std::vector<Point>& points, uint8_t c) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % n];
    // Vertices are floored to pixels, so a vertex at 27.9 lands on row 27.
    Line(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), static_cast<int>(std::floor(q.x)),
         static_cast<int>(std::floor(q.y)), c);
  }
}

void Canvas::MirrorX() {
  for (int y = 0; y < height_; ++y) {
    auto row = pixels_.begin() + y * width_;
    std::reverse(row, row + width_);
  }
}

}  // namespace glyphs
