// Fonts, colours and bitmaps.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

#include "rtl/classes.h"
#include "vcl/vcltypes.h"

// The colour `c` stands for: an RGB value, or the current palette's colour for a system colour.
QColor ColorToQColor(TColor c);

class TFont : public TPersistent {
  Q_OBJECT
  Q_PROPERTY(Vcl::TFontCharset Charset READ Charset WRITE SetCharset)
  Q_PROPERTY(Vcl::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(Vcl::TFontStyles Style READ Style WRITE SetStyle)
  Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)

 public:
  TFont() = default;
  ~TFont() override = default;

  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset c);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  // Negative: the character height in pixels; positive: the cell height (with internal leading).
  int Height() const { return height_; }
  void SetHeight(int h);
  QString Name() const { return name_; }
  void SetName(const QString& n);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s);
  // Points at PixelsPerInch (96): Size = -Height * 72 / 96.
  int Size() const;
  void SetSize(int points);
  int PixelsPerInch() const { return 96; }

  void Assign(const TFont* other);
  bool Equals(const TFont* other) const;
  // The font drawn here: Windows faces map to the DejaVu faces at the same pixel height
  // ("MS Sans Serif", "Tahoma", "Arial", ... -> "DejaVu Sans Condensed", or "DejaVu Sans" where the
  // condensed cut is missing; "Courier New" -> "DejaVu Sans Mono").
  QFont ToQFont() const;

  // Called after any change.
  std::function<void()> OnChange;

 private:
  void Changed();

  TFontCharset charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  int height_ = -11;
  QString name_ = QStringLiteral("Tahoma");
  TFontStyles style_;
};

// The program's own module, whose resources LoadFromResourceName searches.
constexpr quintptr HInstance = 0;

// The Qt font family drawn for a Windows face name.
QString MapFontFamily(const QString& windows_name);

// A bitmap image. Stored in a description as `Glyph.Data = { ... }`: four bytes of length (little
// endian) and then a BMP file.
class TBitmap : public TPersistent {
  Q_OBJECT

 public:
  TBitmap() = default;
  ~TBitmap() override = default;

  bool Empty() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);
  void Clear() { SetImage(QImage()); }

  // Loads the bitmap resource `name`: a Qt resource under ":/bitmaps/", found by its base name
  // without regard to case ("eConfirma" finds ":/bitmaps/ECONFIRMA.bmp"). A resource may be a BMP
  // file or a bare device-independent bitmap (a 40-byte header, the colour table, the pixels).
  // A missing or unreadable resource leaves the bitmap empty and returns false; it raises nothing.
  bool LoadFromResourceName(const QString& name);
  bool LoadFromResourceName(quintptr instance, const QString& name) {
    (void)instance;
    return LoadFromResourceName(name);
  }
  // Loads a BMP file or a bare DIB; false (and empty) when the data is not a valid bitmap.
  bool LoadFromData(const QByteArray& data);
  bool LoadFromFile(const QString& path);
  // The data read last when the image has not changed since, else the image as a BMP file.
  QByteArray SaveToData() const;

  void Assign(const TBitmap* other);

  std::function<void()> OnChange;

  void DefineProperties(TFiler* filer) override;

 private:
  QImage image_;
  QByteArray data_;  // the bytes the image came from, written back unchanged
};

// The path of bitmap resource `name` (see TBitmap::LoadFromResourceName), or "".
QString FindBitmapResource(const QString& name);
// A bare DIB turned into a BMP file; empty when the header does not describe a bitmap that the
// data holds.
QByteArray DibToBmpFile(const QByteArray& dib);
