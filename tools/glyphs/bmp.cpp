/*
 * Serializes an indexed-colour Canvas into an uncompressed BMP byte stream: file header, 40-byte
 * info header, the palette as blue-green-red-zero quads, then the pixel rows from the last canvas
 * row to the first. Put16 and Put32 append integers low byte first.
 */
#include "bmp.h"

namespace glyphs {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Canvas& canvas, int bits, const std::vector<Rgb>& palette) {
  const uint32_t w = static_cast<uint32_t>(canvas.width());
  const uint32_t h = static_cast<uint32_t>(canvas.height());
  // Bits per row are rounded up to whole 32-bit words, e.g. width 25 at 4 bits is 100 bits, 4
  // words, 16 bytes; at 8 bits it is 200 bits, 7 words, 28 bytes.
  const uint32_t rowBytes = ((w * static_cast<uint32_t>(bits) + 31) / 32) * 4;
  const uint32_t pixelBytes = rowBytes * h;
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;

  std::vector<uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + pixelBytes);
  Put32(out, 0);
  Put32(out, offset);

  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(palette.size()));
  Put32(out, 0);

  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }

  // A positive height in the header means bottom-up storage.
  for (int y = canvas.height() - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < canvas.width(); ++x) {
      const uint8_t v = canvas.at(x, y);
      if (bits == 8) {
        row[static_cast<std::size_t>(x)] = v;
      } else {
        // At 4 bits two pixels share a byte, the even x in the high nibble; only the low four bits
        // of each index are kept.
        row[static_cast<std::size_t>(x / 2)] |= static_cast<uint8_t>(x % 2 == 0 ? (v & 0x0F) << 4 : (v & 0x0F));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace glyphs
