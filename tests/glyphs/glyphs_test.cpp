/*
 * Checks the committed glyph bitmaps in four ways: their header fields and pixels against kGlyphs,
 * which pairs of files are identical, byte equality with what the generator writes into a
 * temporary folder, and loading through the Qt resources under ':/bitmaps/<name>'. The first test
 * parses each file by hand with ReadAll, U32 and U16 instead of QImage, so a file Qt would still
 * accept but with another layout fails. GLYPHS_DIR and GEN_GLYPHS are string-literal macros pasted
 * into the paths and the shell command.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// One row of kGlyphs: the file's base name, its width and height in pixels, and bits per pixel (8
// or 4 in the table), from which the colour table and row sizes are derived.
struct Expected {
  const char* name;
  int width, height, bits;
};

// Every preset kind's bitmap, with its size and colour depth.
const Expected kGlyphs[] = {
    {"EINCLUIR", 32, 32, 8},   {"EALTERAR", 32, 32, 8},    {"ECANCELAR", 32, 32, 8},  {"EGRAVAR", 32, 32, 8},
    {"EEXCLUIR", 32, 32, 8},   {"EPRIMEIRO", 32, 32, 8},   {"EANTERIOR", 32, 32, 8},  {"EPROXIMO", 32, 32, 8},
    {"EULTIMO", 32, 32, 8},    {"EPESQUISAR", 32, 32, 8},  {"EATUALIZAR", 25, 25, 8}, {"EFECHAR", 32, 32, 8},
    {"EVOLTAR", 32, 32, 8},    {"ECONFIRMA", 18, 19, 8},   {"ESAIR", 16, 16, 4},      {"EIMPRIMIR", 32, 32, 8},
    {"EVISUALIZA", 32, 32, 8}, {"EPREVIEW", 32, 32, 8},    {"EGRAFICO", 32, 32, 8},
    {"ECONFIG_IMPRESSORA", 32, 32, 8},                     {"ECALCULADORA", 32, 32, 8},
    {"ECALC_FITA", 32, 32, 8}, {"ECD", 32, 32, 8},         {"ENOVO", 16, 16, 4},
};

// Returns an empty array if the file cannot be opened, so a missing bitmap fails the 54-byte size
// assertion instead of reading out of range.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a little-endian 32-bit value; the top byte is widened to uint32_t before the shift, so a
// value of 128 or more there does not land in the sign bit of an int.
uint32_t U32(const QByteArray& b, int at) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const QByteArray& b, int at) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

QString Committed(const char* name) { return QStringLiteral(GLYPHS_DIR "/%1.bmp").arg(QLatin1String(name)); }

TEST(Glyphs, EveryBitmapIsAnUncompressedDibOfItsSizeAndDepth) {
  for (const Expected& e : kGlyphs) {
    SCOPED_TRACE(e.name);
    const QByteArray b = ReadAll(Committed(e.name));
    ASSERT_GE(b.size(), 54);
    const int colours = 1 << e.bits;
    // Rows are padded to a multiple of 4 bytes: a 25-pixel 8-bit row takes ((200+31)/32)*4 = 28
    // bytes, and a 16-pixel 4-bit row takes ((64+31)/32)*4 = 8.
    const int rowBytes = ((e.width * e.bits + 31) / 32) * 4;
    // Pixels start after the 14-byte and 40-byte headers and a full table of 2^bits four-byte
    // entries: 54 + 256*4 = 1078 at 8 bits, 54 + 16*4 = 118 at 4 bits.
    const int offset = 14 + 40 + colours * 4;
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(U32(b, 2), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), static_cast<uint32_t>(offset));
    EXPECT_EQ(U32(b, 14), 40u);                                 // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<int32_t>(U32(b, 18)), e.width);
    EXPECT_EQ(static_cast<int32_t>(U32(b, 22)), e.height);      // positive: bottom-up
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), e.bits);
    EXPECT_EQ(U32(b, 30), 0u);                                  // no compression
    EXPECT_EQ(U32(b, 34), static_cast<uint32_t>(rowBytes * e.height));
    EXPECT_EQ(U32(b, 46), static_cast<uint32_t>(colours));      // full colour table
    // The file must hold nothing beyond headers, table and rows: 18x19 at 8 bits is 1078 + 20*19 =
    // 1458 bytes. This is an ASSERT because the pixel reads below index by these sizes.
    ASSERT_EQ(b.size(), offset + rowBytes * e.height);

    // The pixels, bottom row first; padding bytes are zero.
    auto pixel = [&](int x, int yFromBottom) {
      // At 4 bits two pixels share a byte, high nibble first, so x*bits/8 is x/2 and an even x
      // takes the top four bits.
      const uint8_t byte = static_cast<uint8_t>(b[offset + yFromBottom * rowBytes + x * e.bits / 8]);
      return e.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    auto colour = [&](int index) {
      const int at = 54 + index * 4;
      // Table entries are stored blue, green, red, reserved, hence the reversed order into qRgb.
      return qRgb(static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]), static_cast<uint8_t>(b[at]));
    };
    // Bytes of a row that hold pixels; at 18 pixels and 8 bits that is 18 of 20, so bytes 18 and
    // 19 must be zero.
    const int used = (e.width * e.bits + 7) / 8;
    for (int y = 0; y < e.height; ++y)
      for (int i = used; i < rowBytes; ++i) EXPECT_EQ(b[offset + y * rowBytes + i], 0) << "row " << y;

    // Drawn on fuchsia, which is the bottom-left pixel (the colour a button leaves transparent),
    // with a picture of a few colours that covers a good part of the image.
    const int background = pixel(0, 0);
    EXPECT_EQ(colour(background), qRgb(255, 0, 255));
    QSet<int> drawn;
    int covered = 0;
    for (int y = 0; y < e.height; ++y) {
      for (int x = 0; x < e.width; ++x) {
        const int p = pixel(x, y);
        if (colour(p) == qRgb(255, 0, 255)) {
          EXPECT_EQ(p, background) << "fuchsia under two indices";
          continue;
        }
        EXPECT_NE(colour(p), qRgb(128, 128, 0)) << "olive at " << x << "," << y;
        drawn.insert(p);
        ++covered;
      }
    }
    EXPECT_GE(drawn.size(), 2);  // at least an outline and a fill
    // Multiplying avoids integer division: a 32x32 image needs at least 205 drawn pixels, since
    // 205*5 = 1025 >= 1024.
    EXPECT_GE(covered * 5, e.width * e.height) << "less than a fifth of the image drawn";
  }
}

// Two pairs are byte-identical and all other files differ, so the set of contents holds exactly
// two fewer entries than kGlyphs.
TEST(Glyphs, SharedImagesAreTheSameAndTheOthersDiffer) {
  EXPECT_EQ(ReadAll(Committed("EVOLTAR")), ReadAll(Committed("EFECHAR")));
  EXPECT_EQ(ReadAll(Committed("EPREVIEW")), ReadAll(Committed("EIMPRIMIR")));
  QSet<QByteArray> distinct;
  for (const Expected& e : kGlyphs) distinct.insert(ReadAll(Committed(e.name)));
  EXPECT_EQ(distinct.size(), static_cast<qsizetype>(std::size(kGlyphs)) - 2);
}

TEST(Glyphs, CommittedFilesAreWhatTheGeneratorWritesNow) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  // Each path is put in single quotes so spaces survive the shell; std::system must return zero.
  const QByteArray command = QByteArray("'" GEN_GLYPHS "' '") + QFile::encodeName(out.path()) + "'";
  ASSERT_EQ(std::system(command.constData()), 0);
  const QStringList written = QDir(out.path()).entryList(QDir::Files, QDir::Name);
  QStringList committed = QDir(QStringLiteral(GLYPHS_DIR)).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
  // Both lists are sorted by name, so an extra or missing file on either side fails here.
  EXPECT_EQ(written, committed);
  EXPECT_EQ(written.size(), static_cast<qsizetype>(std::size(kGlyphs)));
  for (const QString& name : written) {
    EXPECT_TRUE(ReadAll(out.filePath(name)) == ReadAll(QStringLiteral(GLYPHS_DIR "/") + name))
        << name.toStdString() << " differs: run gen_glyphs benchmark/glyphs and commit";
  }
}

TEST(Glyphs, TheResourceFileMakesEveryBitmapLoadableByName) {
  for (const Expected& e : kGlyphs) {
    const QImage image(QStringLiteral(":/bitmaps/%1").arg(QLatin1String(e.name)));
    ASSERT_FALSE(image.isNull()) << e.name;
    EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.name;
    // QImage rows run top-down, so the bitmap's bottom-left background pixel is at y = height - 1.
    EXPECT_EQ(image.pixel(0, e.height - 1), qRgb(255, 0, 255)) << e.name;
    EXPECT_EQ(image.pixel(0, e.height - 1), QImage(Committed(e.name)).pixel(0, e.height - 1)) << e.name;
  }
}

}  // namespace
