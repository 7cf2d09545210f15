// A small indexed-colour drawing surface: pixels are palette indices, rows top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace glyphs {

struct Point {
  double x;
  double y;
};

class Canvas {
 public:
  Canvas(int width, int height, uint8_t background);

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t background() const { return background_; }
  uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // Everything clips at the edges. Integer rectangles are inclusive; shapes given in doubles cover
  // the pixels whose centres (x + 0.5, y + 0.5) lie inside.
  void Set(int x, int y, uint8_t c);
  void Fill(int x0, int y0, int x1, int y1, uint8_t c);
  void Frame(int x0, int y0, int x1, int y1, uint8_t c);
  void Line(int x0, int y0, int x1, int y1, uint8_t c);
  // A line with round ends, `width` pixels across.
  void ThickLine(Point a, Point b, double width, uint8_t c);
  void Disc(Point centre, double radius, uint8_t c);
  // Pixels at a distance in [inner, outer] from `centre`.
  void Ring(Point centre, double inner, double outer, uint8_t c);
  void Polygon(const std::vector<Point>& points, uint8_t c);
  // The polygon's edges as one-pixel lines.
  void PolygonFrame(const std::vector<Point>& points, uint8_t c);
  // Mirrors the picture left to right.
  void MirrorX();

 private:
  int width_;
  int height_;
  uint8_t background_;
  std::vector<uint8_t> pixels_;
};

}  // namespace glyphs
