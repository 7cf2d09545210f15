/*
 * Draws the set of button glyphs on canvases and supplies the palettes they are encoded with. Each
 * drawing function starts from a canvas filled with the fuchsia background index and paints shapes
 * in order, later shapes covering earlier ones, so a wide dark shape followed by a narrower bright
 * one gives a bordered shape. Colours are palette indices: 0 to 15 the classic colours and, for
 * 8-bit glyphs, 16 to 231 a 6 x 6 x 6 cube picked through Cube and 232 to 255 a grey ramp.
 * AllGlyphs pairs each name with a bit depth and a canvas, and Palette builds the matching colour
 * table.
 */
#include "pictograms.h"

#include <cmath>

namespace glyphs {
namespace {

// The classic 16 colours.
enum : uint8_t {
  kBlack = 0,
  kMaroon = 1,
  kGreen = 2,
  kOlive = 3,  // not drawn with: the classic transparent colour of other glyph sets
  kNavy = 4,
  kPurple = 5,
  kTeal = 6,
  kSilver = 7,
  kGray = 8,
  kRed = 9,
  kLime = 10,
  kYellow = 11,
  kBlue = 12,
  kFuchsia = 13,  // the background
  kAqua = 14,
  kWhite = 15,
};

// The writer takes the bottom-left pixel's colour as transparent, so each drawing must leave that
// pixel at this index.
constexpr uint8_t kBackground = kFuchsia;

// Entries 16..231 are a 6 x 6 x 6 colour cube, 232..255 a grey ramp.
constexpr uint8_t Cube(int r, int g, int b) { return static_cast<uint8_t>(16 + 36 * (r / 51) + 6 * (g / 51) + b / 51); }

// Cube divides each channel by 51 to pick one of six steps, e.g. Cube(153, 102, 51) is 16 + 36*3 +
// 6*2 + 1 = 137; channels that are not multiples of 51 round down.
const uint8_t kBrown = Cube(153, 102, 51);
const uint8_t kLightBrown = Cube(204, 153, 102);
const uint8_t kDarkGray = Cube(51, 51, 51);
const uint8_t kDarkGreen = Cube(0, 102, 0);
const uint8_t kDarkRed = Cube(153, 0, 0);
const uint8_t kLightBlue = Cube(153, 204, 255);
const uint8_t kPaleGreen = Cube(204, 255, 204);
const uint8_t kPeach = Cube(255, 204, 153);

constexpr double kPi = 3.14159265358979323846;

Canvas Blank(int w, int h) { return Canvas(w, h, kBackground); }

// Two dark-green bars form the outline; lime bars inset by one pixel leave a one-pixel border,
// then two-pixel strips on the upper and left edges lighten and on the lower and right edges shade
// each arm.
Canvas Plus() {
  Canvas c = Blank(32, 32);
  c.Fill(11, 3, 20, 28, kDarkGreen);
  c.Fill(3, 11, 28, 20, kDarkGreen);
  c.Fill(12, 4, 19, 27, kLime);
  c.Fill(4, 12, 27, 19, kLime);
  c.Fill(12, 4, 13, 27, Cube(153, 255, 153));  // light edge
  c.Fill(4, 12, 27, 13, Cube(153, 255, 153));
  c.Fill(18, 14, 19, 27, kGreen);  // shaded edge
  c.Fill(14, 18, 27, 19, kGreen);
  return c;
}

// A pencil lying from the lower left (its point) to the upper right (its eraser).
Canvas Pencil() {
  // at(t, off) maps a distance t along the pencil's axis, which runs up and right at 45 degrees
  // from the tip, and a sideways offset off, perpendicular to the axis, into canvas coordinates.
  Canvas c = Blank(32, 32);
  const Point tip{4.5, 27.5};
  const double s = std::sqrt(0.5);
  auto at = [&](double t, double off) { return Point{tip.x + s * t + s * off, tip.y - s * t + s * off}; };
  const double half = 3.6;
  // band fills the quadrilateral between axis positions t0 and t1, 2 * half wide, and outlines it
  // in black; a later band's outline redraws the edge it shares with the previous one.
  auto band = [&](double t0, double t1, uint8_t fill) {
    const std::vector<Point> q{at(t0, -half), at(t1, -half), at(t1, half), at(t0, half)};
    c.Polygon(q, fill);
    c.PolygonFrame(q, kBlack);
  };
  // The sharpened wood is a triangle from the tip to full width at t = 8, and the lead a smaller
  // triangle over its first 3 units.
  const std::vector<Point> wood{at(0, 0), at(8, -half), at(8, half)};
  c.Polygon(wood, kLightBrown);
  c.PolygonFrame(wood, kBlack);
  const std::vector<Point> lead{at(0, 0), at(3, -1.4), at(3, 1.4)};
  c.Polygon(lead, kDarkGray);
  band(8, 24, kYellow);
  c.ThickLine(at(8.5, -1.2), at(23.5, -1.2), 1.0, Cube(255, 255, 153));  // highlight
  band(24, 27, kSilver);
  band(27, 31, kRed);
  return c;
}

Canvas Cross() {
  Canvas c = Blank(32, 32);
  // Each stroke is drawn 8 wide in dark red, then 5.5 wide in red on the same axis, leaving a
  // border of about 1.25 pixels.
  c.ThickLine({7, 7}, {25, 25}, 8, kDarkRed);
  c.ThickLine({25, 7}, {7, 25}, 8, kDarkRed);
  c.ThickLine({7, 7}, {25, 25}, 5.5, kRed);
  c.ThickLine({25, 7}, {7, 25}, 5.5, kRed);
  return c;
}

Canvas Disk() {
  Canvas c = Blank(32, 32);
  // The body polygon cuts the top-right corner diagonally; after the square frame, three corner
  // pixels go back to the background and a diagonal line redraws the cut.
  const std::vector<Point> body{{4, 4}, {25, 4}, {28, 7}, {28, 28}, {4, 28}};
  c.Polygon(body, kNavy);
  c.Frame(3, 3, 28, 28, kBlack);
  c.Set(27, 3, kBackground);
  c.Set(28, 3, kBackground);
  c.Set(28, 4, kBackground);
  c.Line(26, 3, 28, 5, kBlack);
  c.Fill(9, 4, 22, 12, kSilver);  // shutter
  c.Frame(9, 3, 22, 12, kBlack);
  c.Fill(18, 5, 20, 10, kNavy);
  c.Fill(7, 16, 24, 27, kWhite);  // label
  c.Frame(6, 15, 25, 28, kBlack);
  for (int y : {19, 22, 25}) c.Line(9, y, 22, y, kGray);
  return c;
}

Canvas Bin() {
  Canvas c = Blank(32, 32);
  c.Frame(12, 2, 19, 5, kBlack);  // handle
  c.Fill(5, 5, 26, 8, kGray);     // lid
  c.Frame(5, 5, 26, 8, kBlack);
  // The body tapers from x 7.5..24.5 at the top to 9..23 at the bottom; PolygonFrame floors 7.5 to
  // 7 and 24.5 to 24.
  const std::vector<Point> body{{7.5, 9}, {24.5, 9}, {23, 29}, {9, 29}};
  c.Polygon(body, kSilver);
  c.PolygonFrame({{7.5, 9}, {24.5, 9}, {23, 29}, {9, 29}}, kBlack);
  // Width 1.6 gives radius 0.8, so each groove covers two pixel columns, e.g. 11 and 12 for x =
  // 12.
  for (double x : {12.0, 16.0, 20.0}) c.ThickLine({x, 12}, {x, 26}, 1.6, kGray);
  c.Line(9, 11, 9, 26, kWhite);  // highlight
  return c;
}

// A triangle pointing left, optionally with a bar before it.
Canvas LeftArrow(bool bar) {
  Canvas c = Blank(32, 32);
  // With a bar the triangle moves 4 pixels right, leaving x 4 to 8 for the bar; the tip is at (x0,
  // 16) and the base spans y 4 to 28 at x0 + 16.
  const double x0 = bar ? 11 : 7;
  const std::vector<Point> tri{{x0, 16}, {x0 + 16, 4}, {x0 + 16, 28}};
  c.Polygon(tri, kBlue);
  // 27.9 floors to row 27, the last row the fill covers; 28 would put the outline's corner one row
  // below the fill.
  c.PolygonFrame({{x0, 16}, {x0 + 16, 4}, {x0 + 16, 27.9}}, kNavy);
  c.ThickLine({x0 + 3, 16}, {x0 + 14, 7.5}, 1.2, kLightBlue);  // highlight
  if (bar) {
    c.Fill(4, 4, 8, 27, kBlue);
    c.Frame(4, 4, 8, 27, kNavy);
    c.Line(5, 5, 5, 26, kLightBlue);
  }
  return c;
}

Canvas RightArrow(bool bar) {
  // The left arrow reversed left to right, bar and highlight included.
  Canvas c = LeftArrow(bar);
  c.MirrorX();
  return c;
}

Canvas Magnifier() {
  Canvas c = Blank(32, 32);
  // The handle goes first, a 6.5-wide black stroke under a 4.2-wide brown one, so the lens discs
  // drawn after cover its upper end.
  c.ThickLine({19.5, 19.5}, {27, 27}, 6.5, kBlack);
  c.ThickLine({19.5, 19.5}, {27, 27}, 4.2, kBrown);
  c.Disc({13, 13}, 10, kBlack);
  // The radius-10 black disc shows only between 9 and 10, outside this grey rim; the glass disc
  // then repaints everything within 7.2.
  c.Ring({13, 13}, 7.2, 9, kGray);
  c.Disc({13, 13}, 7.2, kLightBlue);
  c.Disc({10.5, 10.5}, 2.2, kWhite);
  return c;
}

// A circular arrow turning clockwise.
Canvas Refresh() {
  // The canvas is 25 x 25.
  Canvas c = Blank(25, 25);
  const Point centre{12.5, 12.5};
  // arc paints the part of a ring whose angle, counted counterclockwise with y flipped to point
  // up, lies between 40 and 340 degrees, leaving a 60-degree gap around the right-hand side.
  auto arc = [&](double inner, double outer, uint8_t colour) {
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        const double dx = x + 0.5 - centre.x, dy = centre.y - (y + 0.5);
        const double d = std::hypot(dx, dy);
        double a = std::atan2(dy, dx) * 180 / kPi;
        if (a < 0) a += 360;
        if (d >= inner && d <= outer && a >= 40 && a <= 340) c.Set(x, y, colour);
      }
    }
  };
  // The narrower lime ring leaves one pixel of dark green on each side (6.2 - 5.2 and 9.8 - 8.8).
  arc(5.2, 9.8, kDarkGreen);
  arc(6.2, 8.8, kLime);
  // The head at the 40-degree end, pointing along the turn.
  const double t = 40 * kPi / 180;
  // p sits mid-ring at radius 7.5; subtracting the sine converts back to canvas y, radial points
  // outward, and dir is the clockwise tangent.
  const Point p{centre.x + 7.5 * std::cos(t), centre.y - 7.5 * std::sin(t)};
  const Point radial{std::cos(t), -std::sin(t)};
  const Point dir{std::sin(t), std::cos(t)};
  // The base runs 5.5 either side of p across the ring and the tip lies 6 pixels along the
  // tangent, into the gap.
  const std::vector<Point> head{{p.x + radial.x * 5.5, p.y + radial.y * 5.5},
                                {p.x + dir.x * 6, p.y + dir.y * 6},
                                {p.x - radial.x * 5.5, p.y - radial.y * 5.5}};
  c.Polygon(head, kLime);
  c.PolygonFrame(head, kDarkGreen);
  return c;
}

// An open door with an arrow going out of it.
Canvas Door() {
  Canvas c = Blank(32, 32);
  c.Fill(5, 2, 20, 29, kDarkGray);  // the doorway
  c.Frame(4, 1, 21, 29, kBlack);
  const std::vector<Point> panel{{5, 2}, {13, 5}, {13, 27}, {5, 30}};
  c.Polygon(panel, kBrown);
  // 29.9 floors to row 29, keeping the outline's lower corner on the doorway's bottom row instead
  // of row 30.
  c.PolygonFrame({{5, 2}, {13, 5}, {13, 27}, {5, 29.9}}, kBlack);
  c.Disc({11, 16.5}, 1.3, kYellow);
  // The shaft runs from x 15 to 23 between rows 13 and 19, the head widens to rows 8 to 24, and
  // its tip is at x 30.5.
  const std::vector<Point> arrow{{15, 13}, {23, 13}, {23, 8}, {30.5, 16}, {23, 24}, {23, 19}, {15, 19}};
  c.Polygon(arrow, kLime);
  c.PolygonFrame(arrow, kDarkGreen);
  return c;
}

Canvas Tick() {
  // An 18 x 19 canvas; both strokes meet at (7, 14.5), drawn 4.5 wide in dark green then 2.4 wide
  // in lime for a border of about 1 pixel.
  Canvas c = Blank(18, 19);
  c.ThickLine({3, 10}, {7, 14.5}, 4.5, kDarkGreen);
  c.ThickLine({7, 14.5}, {15, 4}, 4.5, kDarkGreen);
  c.ThickLine({3, 10}, {7, 14.5}, 2.4, kLime);
  c.ThickLine({7, 14.5}, {15, 4}, 2.4, kLime);
  return c;
}

// 16 x 16, the 16 colours only.
Canvas SmallDoor() {
  // Only indices below 16 are used because this glyph is encoded at 4 bits, where EncodeBmp keeps
  // only the low four bits of each index.
  Canvas c = Blank(16, 16);
  c.Fill(3, 1, 9, 14, kBlack);
  c.Frame(2, 0, 10, 14, kBlack);
  const std::vector<Point> panel{{3, 1}, {7, 3}, {7, 13}, {3, 15}};
  c.Polygon(panel, kMaroon);
  c.Disc({6, 8.5}, 0.8, kYellow);
  const std::vector<Point> arrow{{8, 7}, {11, 7}, {11, 4.5}, {15, 8}, {11, 11.5}, {11, 9}, {8, 9}};
  c.Polygon(arrow, kLime);
  c.PolygonFrame(arrow, kGreen);
  return c;
}

// Shared by Printer and PrinterSetup; the body fill at row 12 covers the bottom edge of the input
// sheet's frame.
void DrawPrinter(Canvas& c) {
  c.Fill(9, 2, 22, 12, kWhite);  // paper going in
  c.Frame(9, 2, 22, 12, kBlack);
  for (int y : {5, 7, 9}) c.Line(11, y, 20, y, kGray);
  c.Fill(3, 12, 28, 24, kSilver);  // body
  c.Fill(3, 12, 28, 14, kGray);
  c.Frame(3, 12, 28, 24, kBlack);
  c.Line(4, 15, 27, 15, kWhite);
  c.Fill(24, 17, 25, 18, kLime);  // lamp
  c.Line(7, 21, 24, 21, kBlack);  // slot
  c.Fill(9, 22, 22, 28, kWhite);  // paper coming out
  c.Frame(9, 22, 22, 28, kBlack);
  c.Line(11, 25, 20, 25, kGray);
}

Canvas Printer() {
  Canvas c = Blank(32, 32);
  DrawPrinter(c);
  return c;
}

// A gear at (24.5, 24.5) goes over the printer: black teeth and disc form its outline, smaller
// yellow teeth and disc fill it, and a black hub goes last.
Canvas PrinterSetup() {
  Canvas c = Printer();
  const Point g{24.5, 24.5};
  for (int k = 0; k < 8; ++k) {
    // k * pi / 4 spaces the eight teeth 45 degrees apart.
    const double a = k * kPi / 4;
    c.Disc({g.x + 5.2 * std::cos(a), g.y + 5.2 * std::sin(a)}, 2.0, kBlack);
  }
  c.Disc(g, 5.3, kBlack);
  for (int k = 0; k < 8; ++k) {
    const double a = k * kPi / 4;
    c.Disc({g.x + 5.0 * std::cos(a), g.y + 5.0 * std::sin(a)}, 1.2, kYellow);
  }
  c.Disc(g, 4.4, kYellow);
  c.Disc(g, 1.8, kBlack);
  return c;
}

Canvas Eye() {
  Canvas c = Blank(32, 32);
  // u runs from -1 to 1 across 27 pixels and the half-height is 9(1 - u^2), giving a lens 18 tall
  // at the centre and pointed at both ends.
  auto inside = [](int x, int y) {
    const double u = (x + 0.5 - 16) / 13.5;
    if (std::abs(u) >= 1) return false;
    return std::abs(y + 0.5 - 16) <= 9 * (1 - u * u);
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (inside(x, y)) c.Set(x, y, kWhite);
  // Iris and pupil are clipped to the lens; the pupil test runs second, so it overwrites the iris.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      if (!inside(x, y)) continue;
      if (d <= 6.5) c.Set(x, y, kBlue);
      if (d <= 3.2) c.Set(x, y, kBlack);
    }
  }
  c.Disc({14, 14}, 1.1, kWhite);
  // A lens pixel with any of its four neighbours outside turns black, outlining the shape; inside
  // accepts any coordinates, so the neighbour checks need no bounds test.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (!inside(x, y)) continue;
      if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) c.Set(x, y, kBlack);
    }
  }
  return c;
}

Canvas Chart() {
  Canvas c = Blank(32, 32);
  struct Bar {
    int x0, top;
    uint8_t colour;
  };
  // Each bar is 5 pixels wide and filled down to row 26; its frame reaches row 27, just above the
  // axis on row 28.
  for (const Bar& b : {Bar{7, 16, kRed}, Bar{13, 7, kLime}, Bar{19, 12, kBlue}, Bar{25, 20, kYellow}}) {
    c.Fill(b.x0, b.top, b.x0 + 4, 26, b.colour);
    c.Frame(b.x0, b.top, b.x0 + 4, 27, kBlack);
  }
  c.Line(4, 2, 4, 28, kBlack);  // axes
  c.Line(4, 28, 30, 28, kBlack);
  for (int y : {8, 14, 20}) c.Line(3, y, 4, y, kBlack);
  return c;
}

// Keys are 3 x 3 on a 4-pixel pitch, each with a dark-grey bottom row, the last column red; e.g. 4
// x 4 from (9, 13) spans x 9 to 23 and y 13 to 27.
void DrawKeys(Canvas& c, int x0, int y0, int cols, int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < cols; ++k) {
      const int x = x0 + k * 4, y = y0 + r * 4;
      const uint8_t colour = k == cols - 1 ? kRed : kWhite;
      c.Fill(x, y, x + 2, y + 2, colour);
      c.Line(x, y + 2, x + 2, y + 2, kDarkGray);
    }
  }
}

Canvas Calculator() {
  Canvas c = Blank(32, 32);
  c.Fill(6, 2, 25, 29, kGray);
  c.Frame(6, 2, 25, 29, kBlack);
  c.Line(7, 3, 24, 3, kSilver);
  c.Fill(9, 5, 22, 10, kPaleGreen);  // display
  c.Frame(9, 5, 22, 10, kBlack);
  c.Line(16, 7, 20, 7, kDarkGray);  // digits
  c.Line(16, 8, 20, 8, kDarkGray);
  DrawKeys(c, 9, 13, 4, 4);
  return c;
}

// An adding machine: a calculator with a paper roll coming out of its top.
Canvas CalculatorWithTape() {
  Canvas c = Blank(32, 32);
  c.Fill(5, 12, 26, 29, kGray);
  c.Frame(5, 12, 26, 29, kBlack);
  c.Fill(8, 15, 23, 18, kPaleGreen);
  c.Frame(8, 15, 23, 18, kBlack);
  DrawKeys(c, 8, 20, 4, 2);
  // The tape is drawn after the body, covering its top edge at rows 12 and 13, and the slot strip
  // is painted last over the tape's lower end.
  c.Fill(10, 1, 20, 13, kWhite);  // the tape
  c.Frame(10, 1, 20, 13, kBlack);
  for (int y : {3, 5, 7, 9}) c.Line(12, y, 18, y, y == 9 ? kRed : kGray);
  c.Fill(9, 12, 21, 13, kDarkGray);  // the slot
  return c;
}

Canvas CompactDisc() {
  Canvas c = Blank(32, 32);
  const Point m{16, 16};
  // The grey disc is one pixel wider than the silver one, leaving a rim that the dark-grey ring
  // later repaints.
  c.Disc(m, 13.5, kGray);
  c.Disc(m, 12.5, kSilver);
  // Light on the surface.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double dx = x + 0.5 - m.x, dy = y + 0.5 - m.y;
      const double d = std::hypot(dx, dy);
      if (d > 12.5 || d < 5.5) continue;
      // Using -dy makes angles grow counterclockwise on screen, so 100 to 160 degrees is upper
      // left and 280 to 335 lower right; at exactly 135 or 315 the white test runs second and
      // wins.
      double a = std::atan2(-dy, dx) * 180 / kPi;
      if (a < 0) a += 360;
      if (a >= 100 && a <= 135) c.Set(x, y, kLightBlue);
      if (a >= 135 && a <= 160) c.Set(x, y, kWhite);
      if (a >= 280 && a <= 315) c.Set(x, y, kPeach);
      if (a >= 315 && a <= 335) c.Set(x, y, kWhite);
    }
  }
  c.Ring(m, 4.2, 5.5, kWhite);
  c.Ring(m, 2.6, 4.2, kGray);
  c.Disc(m, 2.6, kBackground);  // the hole shows what is behind
  c.Ring(m, 12.6, 13.5, kDarkGray);
  return c;
}

// 16 x 16, the 16 colours only: a blank page with a folded corner and a spark.
Canvas NewPage() {
  Canvas c = Blank(16, 16);
  // The fill reaches row 15 so it covers rows 1 to 14; the outline corners sit on row 14, the last
  // filled row.
  const std::vector<Point> page{{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}};
  c.Polygon(page, kWhite);
  c.PolygonFrame({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}, kBlack);
  c.Line(3, 14, 13, 14, kBlack);
  // The fold's fill grows from column 10 on row 1 to columns 10 to 13 on row 4.
  const std::vector<Point> fold{{10, 1}, {10, 4.9}, {13.9, 4.9}};
  c.Polygon(fold, kSilver);
  c.Line(10, 1, 10, 4, kBlack);
  c.Line(10, 4, 13, 4, kBlack);
  c.Line(11, 7, 11, 12, kSilver);
  // The spark.
  c.Line(1, 3, 5, 3, kYellow);
  c.Line(3, 1, 3, 5, kYellow);
  c.Set(3, 3, kWhite);
  return c;
}

}  // namespace

// At 4 bits only the 16 classic colours are returned; otherwise 216 cube entries with channels
// r*51 are appended in the r, g, b order of Cube's 16 + 36r + 6g + b, then 24 greys, for 256 in
// all.
std::vector<Rgb> Palette(int bits) {
  static const Rgb classic[16] = {
      {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
      {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::vector<Rgb> p(classic, classic + 16);
  if (bits == 4) return p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)});
  for (int i = 0; i < 24; ++i) {
    // The greys run 8, 18, and so on up to 8 + 23*10 = 238.
    const auto v = static_cast<uint8_t>(8 + i * 10);
    p.push_back({v, v, v});
  }
  return p;
}

// Each entry pairs an output name with a bit depth and a freshly drawn canvas; only the two 16 x
// 16 glyphs use 4 bits, and Door and Printer each serve two names.
std::vector<Glyph> AllGlyphs() {
  return {
      {"EINCLUIR", 8, Plus()},
      {"EALTERAR", 8, Pencil()},
      {"ECANCELAR", 8, Cross()},
      {"EGRAVAR", 8, Disk()},
      {"EEXCLUIR", 8, Bin()},
      {"EPRIMEIRO", 8, LeftArrow(true)},
      {"EANTERIOR", 8, LeftArrow(false)},
      {"EPROXIMO", 8, RightArrow(false)},
      {"EULTIMO", 8, RightArrow(true)},
      {"EPESQUISAR", 8, Magnifier()},
      {"EATUALIZAR", 8, Refresh()},
      {"EFECHAR", 8, Door()},
      {"EVOLTAR", 8, Door()},
      {"ECONFIRMA", 8, Tick()},
      {"ESAIR", 4, SmallDoor()},
      {"EIMPRIMIR", 8, Printer()},
      {"EVISUALIZA", 8, Eye()},
      {"EPREVIEW", 8, Printer()},
      {"EGRAFICO", 8, Chart()},
      {"ECONFIG_IMPRESSORA", 8, PrinterSetup()},
      {"ECALCULADORA", 8, Calculator()},
      {"ECALC_FITA", 8, CalculatorWithTape()},
      {"ECD", 8, CompactDisc()},
      {"ENOVO", 4, NewPage()},
  };
}

}  // namespace glyphs
