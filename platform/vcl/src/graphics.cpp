/*
 * Converts stored colours, font names and bitmap data into their Qt counterparts. Colours are
 * either packed RGB values or palette indexes resolved against the application palette, and common
 * Windows face names map to DejaVu families. TFont and TBitmap hold stored values and notify
 * through OnChange after setters, loads and Assign. Bitmaps load from whole BMP files or from bare
 * DIB data, which DibToBmpFile wraps in a file header, and keep the loaded bytes so saving writes
 * them back unchanged.
 */
#include "vcl/graphics.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QtEndian>
#include <cmath>

#include "rtl/streaming.h"
#include "rtl/sysutils.h"

QColor ColorToQColor(TColor c) {
  const auto v = static_cast<quint32>(c);
  // A value whose top byte is all set selects an application palette colour by its low byte;
  // unlisted indexes fall back to Window.
  if ((v & 0xFF000000u) == 0xFF000000u) {
    const QPalette pal = QApplication::palette();
    switch (v & 0xFFu) {
      case 0x05:
        return pal.color(QPalette::Base);
      case 0x08:
      case 0x07:
        return pal.color(QPalette::WindowText);
      case 0x0D:
        return pal.color(QPalette::Highlight);
      case 0x0E:
        return pal.color(QPalette::HighlightedText);
      case 0x0F:
      case 0x04:
        return pal.color(QPalette::Button);
      case 0x10:
        return pal.color(QPalette::Dark);
      case 0x11:
        return pal.color(QPalette::Disabled, QPalette::Text);
      case 0x12:
        return pal.color(QPalette::ButtonText);
      case 0x14:
        return pal.color(QPalette::Light);
      case 0x15:
        return pal.color(QPalette::Shadow);
      case 0x16:
        return pal.color(QPalette::Midlight);
      case 0x17:
        return pal.color(QPalette::ToolTipText);
      case 0x18:
        return pal.color(QPalette::ToolTipBase);
      default:
        return pal.color(QPalette::Window);
    }
  }
  // Otherwise red is the low byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

namespace {
// The condensed cut runs as wide as the Windows interface faces at the same pixel height, so stored
// layouts keep their room for the text; plain DejaVu Sans where it is not installed.
QString SansFamily() {
  static int condensed = -1;
  // The result is cached once found, but the answer given before a QGuiApplication exists is not
  // cached.
  if (condensed < 0) {
    if (!QGuiApplication::instance()) return QStringLiteral("DejaVu Sans");
    condensed = QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Condensed")) ? 1 : 0;
  }
  return condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans");
}
}  // namespace

QString MapFontFamily(const QString& name) {
  static const char* const sans[] = {
      "MS Sans Serif", "Microsoft Sans Serif", "Tahoma",         "Segoe UI", "Arial",
      "Verdana",       "MS Shell Dlg",         "MS Shell Dlg 2", "System"};
  static const char* const mono[] = {"Courier New", "Courier", "Consolas", "Lucida Console", "Fixedsys"};
  static const char* const serif[] = {"Times New Roman", "MS Serif", "Georgia"};
  // Names compare case-insensitively; a name in none of the lists is returned unchanged.
  for (const char* s : sans)
    if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return SansFamily();
  for (const char* s : mono)
    if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return QStringLiteral("DejaVu Sans Mono");
  for (const char* s : serif)
    if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return QStringLiteral("DejaVu Serif");
  return name;
}

void TFont::SetCharset(TFontCharset c) {
  charset_ = c;
  Changed();
}
void TFont::SetColor(TColor c) {
  color_ = c;
  Changed();
}
void TFont::SetHeight(int h) {
  height_ = h;
  Changed();
}
void TFont::SetName(const QString& n) {
  name_ = n;
  Changed();
}
void TFont::SetStyle(TFontStyles s) {
  style_ = s;
  Changed();
}
// Points come from the negative pixel height: -13 at 96 pixels per inch gives lround(9.75) = 10.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / PixelsPerInch())); }
void TFont::SetSize(int points) {
  // 8 points at 96 pixels per inch gives lround(10.67) = 11, stored as height -11.
  SetHeight(-static_cast<int>(std::lround(points * PixelsPerInch() / 72.0)));
}

// Copies all five fields and raises a single change notification rather than one per field.
void TFont::Assign(const TFont* o) {
  if (!o || o == this) return;
  charset_ = o->charset_;
  color_ = o->color_;
  height_ = o->height_;
  name_ = o->name_;
  style_ = o->style_;
  Changed();
}

bool TFont::Equals(const TFont* o) const {
  return o && charset_ == o->charset_ && color_ == o->color_ && height_ == o->height_ && name_ == o->name_ &&
         style_ == o->style_;
}

QFont TFont::ToQFont() const {
  QFont f(MapFontFamily(name_));
  // A negative height is the pixel size itself; zero leaves the family's default size.
  if (height_ < 0)
    f.setPixelSize(-height_);
  else if (height_ > 0)
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(height_ / 1.164))));  // cell height to em
  f.setBold(style_.testFlag(fsBold));
  f.setItalic(style_.testFlag(fsItalic));
  f.setUnderline(style_.testFlag(fsUnderline));
  f.setStrikeOut(style_.testFlag(fsStrikeOut));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------------------------------------

QString FindBitmapResource(const QString& name) {
  // Returns the first entry in listing order whose name, with or without its extension, matches
  // ignoring case.
  if (name.isEmpty()) return {};
  const QDir dir(QStringLiteral(":/bitmaps"));
  for (const QString& entry : dir.entryList(QDir::Files)) {
    const auto dot = entry.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? entry.left(dot) : entry;
    if (base.compare(name, Qt::CaseInsensitive) == 0 || entry.compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(entry);
  }
  return {};
}

QByteArray DibToBmpFile(const QByteArray& dib) {
  if (dib.size() < 16) return {};
  const auto* p = reinterpret_cast<const uchar*>(dib.constData());
  const quint32 header = qFromLittleEndian<quint32>(p);
  // Only these header sizes are accepted, and the header must fit inside the data.
  if (header != 12 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
    return {};
  if (static_cast<qsizetype>(header) > dib.size()) return {};
  qint64 width, height;
  int bits;
  quint32 compression = 0, colors_used = 0;
  // The 12-byte header has 16-bit sizes and 3-byte palette entries; the others have 32-bit sizes,
  // a compression field and a colour count.
  if (header == 12) {
    width = qFromLittleEndian<quint16>(p + 4);
    height = qFromLittleEndian<qint16>(p + 6);
    bits = qFromLittleEndian<quint16>(p + 10);
  } else {
    width = qFromLittleEndian<qint32>(p + 4);
    height = qFromLittleEndian<qint32>(p + 8);
    bits = qFromLittleEndian<quint16>(p + 14);
    compression = qFromLittleEndian<quint32>(p + 16);
    colors_used = qFromLittleEndian<quint32>(p + 32);
  }
  // A negative height marks top-down rows, so only its magnitude is checked.
  height = std::llabs(height);
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  qint64 palette = 0;
  // Images of 8 bits or fewer carry a palette, sized by the colour count or else by 2^bits
  // entries.
  if (bits <= 8) palette = colors_used ? colors_used : (1u << bits);
  if (palette > 256) return {};
  const int entry = header == 12 ? 3 : 4;
  qint64 masks = (header == 40 && compression == 3) ? 12 : 0;  // BI_BITFIELDS after a short header
  // Example: a 40-byte header at 8 bits with no colour count gives 256 entries of 4 bytes, so
  // pixels start at 14 + 40 + 1024 = 1078.
  const qint64 offset = 14 + header + masks + palette * entry;
  // Rows pad to 4 bytes: width 10 at 8 bits needs ((80 + 31) / 32) * 4 = 12 bytes.
  const qint64 row = ((width * bits + 31) / 32) * 4;
  // Uncompressed data must hold every row; compressed data is only checked for reaching the pixel
  // offset.
  if (compression == 0 && 14 + dib.size() < offset + row * height) return {};
  if (14 + dib.size() < offset) return {};
  QByteArray file(14, '\0');
  auto* h = reinterpret_cast<uchar*>(file.data());
  h[0] = 'B';
  h[1] = 'M';
  // The 14-byte file header records the total size and the pixel offset; its reserved bytes stay
  // zero.
  qToLittleEndian<quint32>(static_cast<quint32>(14 + dib.size()), h + 2);
  qToLittleEndian<quint32>(static_cast<quint32>(offset), h + 10);
  return file + dib;
}

void TBitmap::SetImage(const QImage& image) {
  image_ = image;
  // Clears the kept bytes so SaveToData encodes the new image instead.
  data_.clear();
  if (OnChange) OnChange();
}

bool TBitmap::LoadFromData(const QByteArray& data) {
  // Data starting with BM is taken as a whole file, anything else as a bare DIB.
  QByteArray bmp = data.startsWith("BM") ? data : DibToBmpFile(data);
  QImage image;
  if (!bmp.isEmpty()) image.loadFromData(bmp, "BMP");
  image_ = image;
  data_ = image.isNull() ? QByteArray() : bmp;
  if (OnChange) OnChange();
  return !image.isNull();
}

bool TBitmap::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  return LoadFromData(f.readAll());
}

bool TBitmap::LoadFromResourceName(const QString& name) {
  const QString path = FindBitmapResource(name);
  if (path.isEmpty()) {
    Clear();
    return false;
  }
  return LoadFromFile(path);
}

QByteArray TBitmap::SaveToData() const {
  if (image_.isNull()) return {};
  // Returns the loaded bytes as they were; images without kept bytes, such as those from SetImage,
  // are re-encoded.
  if (!data_.isEmpty()) return data_;
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  image_.save(&buf, "BMP");
  return out;
}

void TBitmap::Assign(const TBitmap* other) {
  if (other == this) return;
  if (!other) {
    Clear();
    return;
  }
  image_ = other->image_;
  data_ = other->data_;
  if (OnChange) OnChange();
}

void TBitmap::DefineProperties(TFiler* filer) {
  filer->DefineProperty(
      QStringLiteral("Data"),
      [this](const TStoredValue& v) {
        if (v.kind != TStoredValue::Kind::Binary) throw EReadError(QStringLiteral("binary data expected"));
        QByteArray bytes = v.binary;
        // A leading 32-bit count equal to the rest of the data is a length prefix and is stripped;
        // data without one loads as is.
        if (bytes.size() >= 4 && !bytes.startsWith("BM")) {
          const quint32 n = qFromLittleEndian<quint32>(bytes.constData());
          if (n == static_cast<quint32>(bytes.size() - 4)) bytes = bytes.mid(4);
        }
        if (bytes.isEmpty()) {
          Clear();
          return;
        }
        if (!LoadFromData(bytes)) throw EReadError(QStringLiteral("invalid bitmap data"));
      },
      [this]() {
        // Writes the same prefix, so 1078 bitmap bytes are stored as 1082; the property is written
        // only while the bitmap is not Empty.
        const QByteArray bmp = SaveToData();
        QByteArray out(4, '\0');
        qToLittleEndian<quint32>(static_cast<quint32>(bmp.size()), out.data());
        return TStoredValue::Binary(out + bmp);
      },
      !Empty());
}
