// The pictograms of the preset-kind buttons. Each is drawn on the background colour (fuchsia),
// which a button treats as transparent: the colour of the bottom-left pixel.
#pragma once

#include <string>
#include <vector>

#include "bmp.h"
#include "canvas.h"

namespace glyphs {

struct Glyph {
  std::string name;  // the resource name, upper case ("EINCLUIR")
  int bits;          // 8 or 4
  Canvas canvas;
};

// The colour table for `bits` 8 (256 entries) or 4 (16 entries). The first 16 entries are the
// classic 16 colours in both.
std::vector<Rgb> Palette(int bits);

// All 24, in the order of the button kinds.
std::vector<Glyph> AllGlyphs();

}  // namespace glyphs
