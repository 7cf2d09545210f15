/*
 * Tests controls backed by Qt widgets: typing into masked edits, memo lines kept in the editor's
 * document, date pickers whose time part is written alone, glyph loading and placement on bitmap
 * buttons, bitmap validation, font face mapping, aligned layout, radio groups, freeing children on
 * delete, and form-text streaming of a subclass's properties. Input is simulated with QTest key
 * and mouse events. The last test's button and form types sit outside the anonymous namespace and
 * are registered so the form reader can create them by class name. The moc include at the end
 * supplies their meta-object code.
 */
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "qt_print.h"
#include "rtl/streaming.h"
#include "test_window.h"

namespace {

TEST(TMaskEdit, TextIsWhatWasTyped) {
  struct Case {
    const char* mask;
    int max_length;
    TEditCharCase char_case;
    const char* typed;
    const char* text;
  };
  // In these cases, 9 and 0 are digit positions. A trailing ;1;_ keeps literal characters such as
  // "/" in Text, while ;0;_ drops them. A leading > upper-cases the letters that follow. A
  // max_length of 0 with no mask cuts nothing, so nine typed digits come back whole.
  const Case cases[] = {
      {"999999", 6, ecUpperCase, "100000", "100000"},
      {"999999", 6, ecUpperCase, "5000", "5000"},  // unfilled positions are not part of the text
      {"999999", 6, ecUpperCase, "1234567", "123456"},
      {"999999", 6, ecUpperCase, "12a45", "1245"},  // a letter does not fit a digit position
      {"999999", 6, ecUpperCase, "", ""},
      {"999999", 0, ecNormal, "-5", "5"},
      {"", 6, ecUpperCase, "abc1234", "ABC123"},  // no mask: MaxLength and CharCase
      {"", 0, ecNormal, "100000000", "100000000"},
      {"00/00;1;_", 0, ecNormal, "1231", "12/31"},  // literals kept
      {"00/00;0;_", 0, ecNormal, "1231", "1231"},   // literals dropped
      {">LL", 0, ecNormal, "ab", "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.typed);
    TMaskEdit edit(nullptr);
    edit.SetMaxLength(c.max_length);
    edit.SetCharCase(c.char_case);
    edit.SetEditMask(c.mask);
    // The text is cleared and the cursor put at 0 so the typed characters fill positions from the
    // left.
    edit.SetText("");
    edit.Edit()->setCursorPosition(0);
    QTest::keyClicks(edit.Widget(), c.typed);
    EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text));
  }
}

TEST(TMaskEdit, SetTextFillsThePositionsFromTheLeft) {
  TMaskEdit edit(nullptr);
  edit.SetEditMask("999999");
  edit.SetText("5000");
  EXPECT_EQ(edit.Text(), QStringLiteral("5000"));
  // EditText shows unfilled positions as '_', while Text leaves them out. So "5000" in six digit
  // positions reads back as "5000" and "5000__".
  EXPECT_EQ(edit.EditText(), QStringLiteral("5000__"));
  EXPECT_EQ(StrToInt(edit.Text()), 5000);
  edit.SetText("");
  // An empty masked field gives empty text, which StrToInt rejects by throwing EConvertError.
  EXPECT_THROW(StrToInt(edit.Text()), EConvertError);
  edit.SetEditMask("");  // the text stays when the mask goes
  edit.SetText("77");
  EXPECT_EQ(edit.Text(), QStringLiteral("77"));
}

TEST(TMemo, LinesLiveInTheDocument) {
  TMemo memo(nullptr);
  TStrings* l = memo.Lines();
  EXPECT_EQ(l->Count(), 0);
  l->Add("");
  EXPECT_EQ(l->Count(), 1);
  l->Add("b");
  l->Insert(0, "a");
  EXPECT_EQ(l->ToStringList(), QStringList({"a", "", "b"}));
  l->Put(1, "x");
  l->Delete(2);
  EXPECT_EQ(memo.Editor()->toPlainText(), QStringLiteral("a\nx"));
  l->Delete(0);
  l->Delete(0);
  EXPECT_EQ(l->Count(), 0);
  l->SetText("one\ntwo\n");
  EXPECT_EQ(l->Count(), 2);
  EXPECT_THROW(l->Get(2), EListError);
  l->Clear();
  for (int i = 0; i < 3000; ++i) l->Add(QString::number(i));  // one line at a time, hidden
  EXPECT_EQ(l->Count(), 3000);
  EXPECT_EQ(l->Get(2999), QStringLiteral("2999"));
}

TEST(TDateTimePicker, TheTimePartIsReadAndWrittenAlone) {
  TDateTimePicker p(nullptr);
  p.SetKind(dtkTime);
  // 45000.25 holds whole days in its integer part and a fraction of a day after the point. SetTime
  // replaces only the fraction, so the date part 45000 survives.
  p.SetDateTime(45000.25);
  p.SetTime(EncodeTime(13, 5, 9, 123));
  EXPECT_DOUBLE_EQ(p.Date(), 45000.0);
  EXPECT_NEAR(p.Time(), EncodeTime(13, 5, 9, 123), 1e-12);
  EXPECT_EQ(p.Editor()->time(), QTime(13, 5, 9, 123));
  p.SetTime(1.75);  // the date part of the value written is ignored
  EXPECT_DOUBLE_EQ(p.Date(), 45000.0);
  EXPECT_NEAR(p.Time(), 0.75, 1e-12);
  // The current time of day, written alone, must stay a fraction below one day.
  p.SetTime(Time());
  EXPECT_LT(p.Time(), 1.0);
}

// Counts Invalidate calls so the tests can check that loading or replacing a glyph asks for a
// repaint.
class TCountingBitBtn : public TBitBtn {
 public:
  using TBitBtn::TBitBtn;
  void Invalidate() override {
    ++repaints;
    TBitBtn::Invalidate();
  }
  int repaints = 0;
};

TEST(TBitBtn, GlyphsComeFromResourcesByNameWithoutRegardToCase) {
  TCountingBitBtn b(nullptr);
  EXPECT_TRUE(b.Glyph()->LoadFromResourceName("eConfirma"));  // a bare 40-byte-header DIB
  EXPECT_EQ(b.Glyph()->Width(), 18);
  EXPECT_EQ(b.Glyph()->Height(), 19);
  EXPECT_GE(b.repaints, 1);
  EXPECT_TRUE(b.Glyph()->LoadFromResourceName("EVOLTAR"));  // a BMP file
  EXPECT_EQ(b.Glyph()->Width(), 16);
  EXPECT_FALSE(b.Glyph()->LoadFromResourceName("eNada"));  // missing: empty, no error
  EXPECT_TRUE(b.Glyph()->Empty());

  b.Glyph()->LoadFromResourceName("eConfirma");
  const QImage img = b.GlyphImage(true, false);
  // (0, 18) is the bottom-left pixel of the 18x19 glyph. Its colour is treated as transparent, so
  // alpha is 0 there, while the centre pixel stays opaque.
  EXPECT_EQ(qAlpha(img.pixel(0, 18)), 0);  // the bottom-left colour is transparent
  EXPECT_EQ(qAlpha(img.pixel(9, 9)), 255);

  TBitmap copy;
  copy.Assign(b.Glyph());
  const int before = b.repaints;
  // Assigning an equal copy still counts as a change and must trigger at least one more repaint.
  b.SetGlyph(&copy);
  EXPECT_GT(b.repaints, before);
}

TEST(TBitBtn, GlyphAndCaptionArePlacedByLayoutAndSpacing) {
  TBitBtn b(nullptr);
  struct Case {
    TButtonLayout layout;
    int spacing;
    QSize button, glyph, text;
    QRect glyph_at, text_at;
  };
  // In the first case, glyph 18 + spacing 4 + text 50 = 72 in an 84-wide button leaves a margin of
  // 6, so the text starts at 6+18+4=28. The glyph's y is (40-19)/2=10 and the text's is
  // (40-13)/2=13. With glyph on top and spacing -5, the height is 32-5+13=40, so the top is
  // (44-40)/2=2 and the text sits at 2+32-5=29. Without a glyph, the text is centred at
  // (84-50)/2=17.
  const Case cases[] = {
      {blGlyphLeft, 4, {84, 40}, {18, 19}, {50, 13}, {6, 10, 18, 19}, {28, 13, 50, 13}},
      {blGlyphTop, -5, {44, 44}, {32, 32}, {40, 13}, {6, 2, 32, 32}, {2, 29, 40, 13}},
      {blGlyphTop, -8, {44, 44}, {32, 32}, {40, 13}, {6, 3, 32, 32}, {2, 27, 40, 13}},
      {blGlyphLeft, 4, {84, 40}, {0, 0}, {50, 13}, {0, 0, 0, 0}, {17, 13, 50, 13}},  // no glyph, no gap
  };
  for (const Case& c : cases) {
    b.SetLayout(c.layout);
    b.SetSpacing(c.spacing);
    const TBitBtn::Placement p = b.Arrange(c.button, c.glyph, c.text);
    // With an empty glyph size, only the caption's position is compared.
    if (!c.glyph.isEmpty()) {
      EXPECT_EQ(p.glyph, c.glyph_at);
    }
    EXPECT_EQ(p.text, c.text_at);
  }
}

TEST(TBitmap, RejectsDataThatIsNoBitmap) {
  // Builds a minimal all-zero DIB: a 40-byte header for a 16x16 image with 1 plane and 4 bits per
  // pixel, a 16-entry palette of 4 bytes each, and 16 rows of 8 pixel bytes.
  QByteArray dib(40 + 4 * 16 + 8 * 16, '\0');
  auto* h = reinterpret_cast<uchar*>(dib.data());
  qToLittleEndian<quint32>(40, h);
  qToLittleEndian<qint32>(16, h + 4);
  qToLittleEndian<qint32>(16, h + 8);
  qToLittleEndian<quint16>(1, h + 12);
  qToLittleEndian<quint16>(4, h + 14);
  TBitmap bmp;
  EXPECT_TRUE(bmp.LoadFromData(dib));
  // The first 100 bytes hold the header and part of the palette but no pixels.
  EXPECT_FALSE(bmp.LoadFromData(dib.left(100)));  // pixels cut off
  EXPECT_TRUE(bmp.Empty());
  QByteArray huge = dib;
  // A width of 1<<20 at 4 bits per pixel declares far more pixel data than the buffer holds.
  qToLittleEndian<qint32>(1 << 20, reinterpret_cast<uchar*>(huge.data()) + 4);
  EXPECT_FALSE(bmp.LoadFromData(huge));
  QByteArray odd = dib;
  // 7 bits per pixel is not a depth the BMP format defines.
  qToLittleEndian<quint16>(7, reinterpret_cast<uchar*>(odd.data()) + 14);
  EXPECT_FALSE(bmp.LoadFromData(odd));
  // Starts with the "BM" file signature, but what follows is no valid header.
  EXPECT_FALSE(bmp.LoadFromData(QByteArray("BMnonsense")));
  EXPECT_FALSE(bmp.LoadFromData(QByteArray()));
}

TEST(Fonts, WindowsFacesMapToDejaVuAtTheSamePixelHeight) {
  struct Case {
    const char* name;
    int height;
    const char* family;
    int pixels;
  };
  // A negative height is a character height in pixels, and it must carry over unchanged as the Qt
  // font's pixel size.
  const Case cases[] = {
      {"MS Sans Serif", -11, "DejaVu Sans Condensed", 11},
      {"Tahoma", -13, "DejaVu Sans Condensed", 13},
      {"Courier New", -12, "DejaVu Sans Mono", 12},
      {"Times New Roman", -16, "DejaVu Serif", 16},
  };
  for (const Case& c : cases) {
    TFont f;
    f.SetName(c.name);
    f.SetHeight(c.height);
    EXPECT_EQ(f.ToQFont().family(), QString::fromLatin1(c.family));
    EXPECT_EQ(f.ToQFont().pixelSize(), c.pixels);
  }
  TFont f;
  // Setting a size in points must give the same negative pixel-height form that the cases above
  // use.
  f.SetSize(8);
  EXPECT_EQ(f.Height(), -11);
}

TEST(Align, AlignedControlsFillTheirParent) {
  TForm form(nullptr);
  form.SetClientWidth(1000);
  form.SetClientHeight(700);
  auto* top = new TTabControl(&form);
  top->SetParent(&form);
  top->SetHeight(345);
  top->SetAlign(alTop);
  auto* rest = new TMemo(&form);
  rest->SetParent(&form);
  rest->SetAlign(alClient);
  // alTop keeps its own height of 345 and takes the full width. alClient fills what is left:
  // 700-345=355. Changing the form's width relays both controls.
  EXPECT_EQ(top->Widget()->geometry(), QRect(0, 0, 1000, 345));
  EXPECT_EQ(rest->Widget()->geometry(), QRect(0, 345, 1000, 355));
  form.SetClientWidth(800);
  EXPECT_EQ(top->Width(), 800);
  EXPECT_EQ(rest->Width(), 800);
}

TEST(TRadioGroup, ItemsMakeButtonsAndAClickSelects) {
  TForm form(nullptr);
  auto* g = new TRadioGroup(&form);
  g->SetParent(&form);
  int clicks = 0;
  g->SetOnClick([&](TObject*) { ++clicks; });
  g->Items()->AddStrings(QStringList{"a", "b"});
  g->SetItemIndex(0);
  form.Show();
  ASSERT_NE(g->Button(1), nullptr);
  QStyleOptionButton opt;
  // The click targets the indicator's centre as the current style reports it, so it lands on the
  // button's clickable area whatever the style's geometry.
  opt.initFrom(g->Button(1));
  const QRect indicator =
      g->Button(1)->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, g->Button(1));
  QTest::mouseClick(g->Button(1), Qt::LeftButton, {}, indicator.center());
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // Adding an item must create a third button without losing the checked state of item 1.
  g->Items()->Add("c");
  EXPECT_NE(g->Button(2), nullptr);
  EXPECT_TRUE(g->Button(1)->isChecked());
}

TEST(Controls, AWindowedControlFreesItsChildrenWhoeverOwnsThem) {
  TForm form(nullptr);
  TComponent other(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  // The memo's owner is other, but its parent is the button. Deleting the button must free the
  // memo, so other's count falls to 0, and must also remove the button from the form's controls.
  auto* memo = new TMemo(&other);  // owned elsewhere, shown on the button
  memo->SetParent(button);
  EXPECT_EQ(other.ComponentCount(), 1);
  delete button;
  EXPECT_EQ(other.ComponentCount(), 0);
  EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace

// A bitmap button whose preset kind sets caption, spacing and result, as the programs' buttons do.
class TKindButton : public TBitBtn {
  Q_OBJECT
 public:
  // Q_ENUM lets the Kind property be read and written by its enumerator name, as in "Kind = kOk"
  // in form text.
  enum TKind : quint8 { kCustom, kOk };
  Q_ENUM(TKind)

 private:
  // About is never written out. Kind is this class's own property, and the test expects it after
  // all inherited ones in written text.
  Q_PROPERTY(QString About MEMBER about STORED false)
  Q_PROPERTY(TKind Kind READ Kind WRITE SetKind)

 public:
  explicit TKindButton(TComponent* owner) : TBitBtn(owner) {}
  TKind Kind() const { return kind_; }
  // The base SetCaption is called directly because the override below would reset kind_ to
  // kCustom. A preset kind also sets the modal result to mrNone and the spacing to -5.
  void SetKind(TKind k) {
    kind_ = k;
    if (k == kCustom) return;
    TBitBtn::SetCaption("&Ok");
    SetModalResult(mrNone);
    SetSpacing(-5);
  }
  // Any caption set from outside, including one read from form text, turns the button back into a
  // custom one.
  void SetCaption(const QString& c) override {
    TBitBtn::SetCaption(c);
    kind_ = kCustom;
  }
  // For a preset kind, Caption, Hint and Glyph are not written, since SetKind rebuilds the
  // caption. Kind is always written.
  bool IsStoredProperty(const QMetaProperty& p) const override {
    const QByteArray n = p.name();
    if (n == "Caption" || n == "Hint" || n == "Glyph") return kind_ == kCustom;
    if (n == "Kind") return true;
    return TBitBtn::IsStoredProperty(p);
  }
  QString about;

 private:
  TKind kind_ = kCustom;
};

class TKindForm : public TForm {
  Q_OBJECT
  Q_PROPERTY(TKindButton* Button1 MEMBER Button1 STORED false)
 public:
  explicit TKindForm(TComponent* owner) : TForm(owner) {}
  // The test expects ReadComponent to fill this pointer from the child object named Button1.
  TKindButton* Button1 = nullptr;
};

// Registers the button type during static initialisation, before any test runs, so the reader can
// create a TKindButton by its class name.
const bool kind_registered = (RegisterClasses<TKindButton>(), true);

TEST(StoredProperties, ASubclassDecidesWhatIsStoredAndItsOwnPropertiesComeLast) {
  (void)kind_registered;
  const QString text =
      "object F: TKindForm\n  object Button1: TKindButton\n    Left = 1\n    Top = 2\n    Width = 84\n"
      "    Height = 40\n    TabOrder = 0\n    Caption = 'Stored'\n    ModalResult = 2\n    Spacing = -6\n"
      "    Kind = %1\n  end\nend\n";
  struct Case {
    const char* kind;
    const char* caption;
    int modal_result, spacing;
  };
  // The text is read top to bottom. Caption 'Stored', ModalResult 2 and Spacing -6 are set first,
  // then Kind. So kOk overwrites them with "&Ok", 0 and -5, while kCustom leaves them as stored.
  for (const Case& c : {Case{"kOk", "&Ok", 0, -5}, Case{"kCustom", "Stored", 2, -6}}) {
    SCOPED_TRACE(c.kind);
    TKindForm form(nullptr);
    ReadComponent(&form, ParseStoredObject(text.arg(c.kind), "kind.dfm"), "kind.dfm");
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Button1->Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(form.Button1->ModalResult(), c.modal_result);
    EXPECT_EQ(form.Button1->Spacing(), c.spacing);
    // The written text must end with the Kind line, showing that the subclass's own property comes
    // last. It must contain Caption only for kCustom.
    const QString written = WriteComponentText(&form);
    EXPECT_TRUE(written.endsWith(QStringLiteral("    Kind = %1\n  end\nend\n").arg(c.kind)))
        << qPrintable(written);
    EXPECT_EQ(written.contains("Caption"), QByteArray(c.kind) == "kCustom");
  }
}
#include "controls_test.moc"
