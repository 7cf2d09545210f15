// Uncompressed device-independent bitmaps: a 14-byte file header, a 40-byte BITMAPINFOHEADER, the
// colour table, then the rows bottom-up, each padded to a multiple of 4 bytes.
//
//   file header  offset  0 "BM"        info header  offset 14 size (40)
//                offset  2 file size                 offset 18 width, 22 height (> 0: bottom-up)
//                offset  6 reserved (0)              offset 26 planes (1), 28 bits a pixel (4 or 8)
//                offset 10 offset of the pixels      offset 30 compression (0, none)
//                                                    offset 34 size of the pixels
//                                                    offset 38, 42 pixels a metre (0)
//                                                    offset 46 colours used, 50 colours important (0)
//   colour table at 54: blue, green, red, 0 for each entry.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"

namespace glyphs {

struct Rgb {
  uint8_t r, g, b;
};

// `bits` is 4 or 8; the palette has 16 or 256 entries to match.
std::vector<uint8_t> EncodeBmp(const Canvas& canvas, int bits, const std::vector<Rgb>& palette);

}  // namespace glyphs
