/*
 * Supplies the button, single-line edit, memo and static-text controls, each wrapping a Qt widget
 * created in its constructor and passed to TWinControl. Setters keep their own copy of a property
 * beside the widget state and push it to the widget. IsStoredProperty on each class decides, by
 * property name, which values are written out, falling back to TWinControl for the rest.
 * TMemoStrings presents the memo's QTextDocument as a list of lines and tracks the one case the
 * document cannot show by itself: a single empty line. StripAccelChars and CaseValidator are
 * helpers for the static text and the edit.
 */
#include "vcl/stdctrls.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include "vcl/forms.h"

namespace {

// Turns typed and set text to one case.
class CaseValidator : public QValidator {
 public:
  // Parented to the line edit, so Qt deletes it with the widget if SetCharCase does not delete it
  // first.
  CaseValidator(QObject* parent, TEditCharCase c) : QValidator(parent), case_(c) {}
  // Rewrites the input in place and always accepts it, so typed text is converted rather than
  // refused.
  State validate(QString& input, int&) const override {
    input = case_ == ecUpperCase ? input.toUpper() : input.toLower();
    return Acceptable;
  }

 private:
  TEditCharCase case_;
};

}  // namespace

// Removes accelerator marks for display: a single '&' is dropped and '&&' becomes one literal '&'.
// For example "&Save && Exit" gives "Save & Exit", and a trailing lone '&' is dropped.
QString StripAccelChars(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      // Skip the second '&' of a pair so it is not read again as a mark of its own.
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TButton(owner, new QPushButton) {}

TButton::TButton(TComponent* owner, QPushButton* widget) : TWinControl(owner, widget) {
  // The button fixes its starting size to 75 by 25 and takes focus policy from the tab-stop state.
  InitDefaults(clBtnFace, true);
  TControl::SetBounds(0, 0, 75, 25);
  ApplyFocusPolicy();
  // Wires the widget's clicked signal once; both constructors end here, so a subclass that passes
  // its own QPushButton gets the same wiring.
  Connect();
}

TButton::~TButton() = default;

void TButton::Connect() {
  QObject::connect(Button(), &QPushButton::clicked, this, [this] { CallHandler([this] { Click(); }); });
}

void TButton::SetCaption(const QString& c) {
  caption_ = c;
  Button()->setText(c);
  Invalidate();
}

// The Escape shortcut is created on the first SetCancel(true) and only enabled or disabled
// afterwards, so turning Cancel on and off repeatedly never adds a second shortcut.
void TButton::SetCancel(bool v) {
  cancel_ = v;
  if (v && !escape_) {
    // Active while the button's window is: the Escape key presses the button.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), Button(), nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(escape_, &QShortcut::activated, this, [this] {
      // A hidden or disabled button ignores Escape even though the shortcut stays enabled.
      if (Enabled() && Button()->isVisible()) CallHandler([this] { Click(); });
    });
  }
  if (escape_) escape_->setEnabled(v);
}

void TButton::Click() {
  // The modal result is handed to the parent form before the base Click runs, so the form already
  // holds it when the OnClick handler executes; with no parent form only the base Click happens.
  if (modal_result_ != mrNone)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modal_result_);
  TWinControl::Click();
}

// Only non-default values are written: Cancel when true, ModalResult when set. Color and
// ParentColor are never written for a button.
bool TButton::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Cancel") return cancel_;
  if (n == "ModalResult") return modal_result_ != mrNone;
  if (n == "Color" || n == "ParentColor") return false;
  return TWinControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
  InitDefaults(clWindow, false);
  TControl::SetBounds(0, 0, 121, 21);
  ApplyFocusPolicy();
}

QString TCustomEdit::Text() const { return Edit()->text(); }

// Applies CharCase here as well, so text set from code follows the same case as typed text.
void TCustomEdit::SetText(const QString& t) {
  QString s = t;
  if (char_case_ == ecUpperCase) s = s.toUpper();
  if (char_case_ == ecLowerCase) s = s.toLower();
  Edit()->setText(s);
}

void TCustomEdit::SetMaxLength(int n) {
  // Negative lengths become 0, which means no limit; the widget then gets 32767, QLineEdit's own
  // default maximum.
  max_length_ = std::max(0, n);
  Edit()->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
}

bool TCustomEdit::ReadOnly() const { return Edit()->isReadOnly(); }
void TCustomEdit::SetReadOnly(bool v) { Edit()->setReadOnly(v); }

void TCustomEdit::SetCharCase(TEditCharCase c) {
  char_case_ = c;
  // Deletes the previous validator before installing a new one, so switching case repeatedly does
  // not pile up validators on the widget.
  delete Edit()->validator();
  Edit()->setValidator(c == ecNormal ? nullptr : new CaseValidator(Edit(), c));
  // Existing text is converted at once; switching back to ecNormal leaves the text as it is.
  if (c != ecNormal) SetText(Edit()->text());
}

bool TCustomEdit::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Text") return !Text().isEmpty();
  if (n == "MaxLength") return max_length_ != 0;
  if (n == "ReadOnly") return ReadOnly();
  if (n == "CharCase") return char_case_ != ecNormal;
  return TWinControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

int TMemoStrings::Count() const {
  // An empty QTextDocument still has one block, so blockCount cannot tell no lines from one empty
  // line. one_empty_line_ decides that case: an empty document counts as 1 line when the flag is
  // set and as 0 otherwise.
  const QTextDocument* doc = edit_->document();
  if (doc->isEmpty()) return one_empty_line_ ? 1 : 0;
  return doc->blockCount();
}

QString TMemoStrings::Get(int index) const {
  CheckIndex(index, Count());
  return edit_->document()->findBlockByNumber(index).text();
}

void TMemoStrings::Put(int index, const QString& s) {
  CheckIndex(index, Count());
  QTextCursor c(edit_->document()->findBlockByNumber(index));
  // Selects from the line start to its end, without the line break, so insertText replaces just
  // the line's text.
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(s);
  // Any non-empty text ends the state in which an empty document stands for one empty line.
  if (!s.isEmpty()) one_empty_line_ = false;
  Changed();
}

void TMemoStrings::Insert(int index, const QString& s) {
  const int n = Count();
  // index may equal Count(), which means appending after the last line.
  CheckIndex(index, n + 1);
  QTextDocument* doc = edit_->document();
  if (n == 0) {
    QTextCursor(doc).insertText(s);
    // Inserting "" into an empty memo makes one empty line, which only the flag can record.
    one_empty_line_ = s.isEmpty();
  } else if (index == n) {
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText(s);
    one_empty_line_ = false;
  } else {
    // Inserting the text and then a break at the start of line `index` pushes the old line down to
    // index + 1. For example, inserting "b" at 1 in "a\nc" gives "a\nb\nc".
    QTextCursor c(doc->findBlockByNumber(index));
    c.insertText(s);
    c.insertBlock();
    one_empty_line_ = false;
  }
  Changed();
}

void TMemoStrings::Delete(int index) {
  const int n = Count();
  CheckIndex(index, n);
  QTextDocument* doc = edit_->document();
  const QTextBlock block = doc->findBlockByNumber(index);
  QTextCursor c(doc);
  // The selection must take one line break with the line, or deleting would leave an empty line
  // behind.
  if (block.next().isValid()) {
    // the line and the line break after it
    c.setPosition(block.position());
    c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else if (block.previous().isValid()) {
    // the last line and the line break before it
    c.setPosition(block.position() - 1);
    // block.length() counts the block's separator, hence the -1; the selection starts one
    // character earlier to take the break before the last line.
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  } else {
    c.setPosition(block.position());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
  one_empty_line_ = n > 1 && doc->isEmpty();  // two lines left one empty line
  Changed();
}

void TMemoStrings::Clear() {
  edit_->clear();
  one_empty_line_ = false;
  Changed();
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit) {
  InitDefaults(clWindow, false);
  TControl::SetBounds(0, 0, 185, 89);
  // Undo is off so changes made through Lines cannot be undone from the keyboard.
  Editor()->setUndoRedoEnabled(false);
  // Both bars start off, matching the ssNone default that IsStoredProperty leaves unwritten.
  Editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Editor()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_ = std::make_unique<TMemoStrings>(Editor());
  ApplyFocusPolicy();
}

TMemo::~TMemo() = default;

bool TMemo::ReadOnly() const { return Editor()->isReadOnly(); }
void TMemo::SetReadOnly(bool v) { Editor()->setReadOnly(v); }

void TMemo::SetScrollBars(TScrollStyle s) {
  scroll_bars_ = s;
  const bool h = s == ssHorizontal || s == ssBoth;
  const bool v = s == ssVertical || s == ssBoth;
  Editor()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  Editor()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool v) {
  word_wrap_ = v;
  Editor()->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TMemo::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "ReadOnly") return ReadOnly();
  if (n == "ScrollBars") return scroll_bars_ != ssNone;
  if (n == "WordWrap") return !word_wrap_;
  return TWinControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner, new QLabel) {
  InitDefaults(clBtnFace, true);
  // Turned off both as the class default and as the current value, so a stored TabStop = False is
  // not written.
  default_tab_stop_ = false;
  SetTabStop(false);
  Label()->setTextFormat(Qt::PlainText);
  Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TControl::SetBounds(0, 0, 65, 17);
}

void TStaticText::SetCaption(const QString& c) {
  caption_ = c;
  UpdateLabel();
}

void TStaticText::SetAlignment(TAlignment a) {
  alignment_ = a;
  const Qt::Alignment h = a == taCenter         ? Qt::AlignHCenter
                          : a == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignLeft;
  Label()->setAlignment(h | Qt::AlignTop);
}

void TStaticText::SetAutoSize(bool v) {
  auto_size_ = v;
  AdjustSize();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle s) {
  border_style_ = s;
  Label()->setFrameStyle(s == sbsNone     ? QFrame::NoFrame
                         : s == sbsSingle ? (QFrame::Box | QFrame::Plain)
                                          : (QFrame::Panel | QFrame::Sunken));
  AdjustSize();
}

void TStaticText::SetShowAccelChar(bool v) {
  show_accel_char_ = v;
  UpdateLabel();
}

void TStaticText::UpdateLabel() {
  Label()->setText(show_accel_char_ ? StripAccelChars(caption_) : caption_);
  AdjustSize();
}

void TStaticText::AdjustSize() {
  // While a form is being read the size is left alone; Loaded runs AdjustSize once all properties
  // are set.
  if (!auto_size_ || Loading()) return;
  // The label's size hint follows the text, font and frame, so each of those setters calls this
  // method.
  const QSize s = Label()->sizeHint();
  SetBounds(Left(), Top(), s.width(), s.height());
}

void TStaticText::ApplyFont() {
  TWinControl::ApplyFont();
  AdjustSize();
}

void TStaticText::Loaded() {
  TWinControl::Loaded();
  AdjustSize();
}

bool TStaticText::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  if (n == "Alignment") return alignment_ != taLeftJustify;
  // Written only when off.
  if (n == "AutoSize") return !auto_size_;
  if (n == "BorderStyle") return border_style_ != sbsNone;
  // Written only when off.
  if (n == "ShowAccelChar") return !show_accel_char_;
  return TWinControl::IsStoredProperty(p);
}
