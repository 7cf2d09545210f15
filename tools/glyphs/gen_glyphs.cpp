// gen_glyphs <folder>: writes the 24 glyph bitmaps of the preset-kind buttons as <NAME>.bmp.
#include <cstdio>
#include <fstream>
#include <string>

#include "bmp.h"
#include "pictograms.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (const glyphs::Glyph& g : glyphs::AllGlyphs()) {
    const glyphs::Canvas& c = g.canvas;
    // A button takes the bottom-left pixel's colour as transparent.
    if (c.at(0, c.height() - 1) != c.background()) {
      std::fprintf(stderr, "%s: the bottom-left pixel is not the background\n", g.name.c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes = glyphs::EncodeBmp(c, g.bits, glyphs::Palette(g.bits));
    const std::string path = folder + "/" + g.name + ".bmp";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
