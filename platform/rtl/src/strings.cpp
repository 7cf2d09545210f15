/*
 * TStrings gives a list of lines put, add, text, `name=value` and persistence operations, all
 * built on the virtual Get, Insert, Delete, Clear and Count. TStringList supplies those operations
 * over the QStringList `lines_`, and each edit that changes it calls Changed. Changed raises
 * OnChange at once unless a BeginUpdate bracket is open. Inside a bracket it only records the
 * change, and the outermost EndUpdate raises OnChange a single time. Bulk operations wrap their
 * edits in such a bracket, so listeners see one notification per call.
 */
#include "rtl/strings.h"

#include "rtl/streaming.h"
#include "rtl/sysutils.h"

// Replacing runs as a Delete followed by an Insert, bracketed so the two edits produce one
// OnChange. The index is checked first so that a bad index throws before anything is removed.
void TStrings::Put(int index, const QString& s) {
  CheckIndex(index, Count());
  BeginUpdate();
  Delete(index);
  Insert(index, s);
  EndUpdate();
}

int TStrings::Add(const QString& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

// A null source adds nothing and raises no change.
void TStrings::AddStrings(const TStrings* other) {
  if (!other) return;
  BeginUpdate();
  for (int i = 0; i < other->Count(); ++i) Add(other->Get(i));
  EndUpdate();
}

void TStrings::AddStrings(const QStringList& lines) {
  BeginUpdate();
  for (const QString& l : lines) Add(l);
  EndUpdate();
}

QString TStrings::Text() const { return ToStringList().join(QLatin1Char('\n')); }

QStringList TStrings::ToStringList() const {
  QStringList out;
  const int n = Count();
  out.reserve(n);
  for (int i = 0; i < n; ++i) out << Get(i);
  return out;
}

// A line ends at LF, CR or CRLF, and the separator itself is never stored. For example,
// "a\r\n\nb\n" gives "a", "" and "b". A final line break adds no empty line, and empty text leaves
// the list empty.
void TStrings::SetText(const QString& text) {
  BeginUpdate();
  Clear();
  int start = 0;
  const int n = static_cast<int>(text.size());
  while (start < n) {
    int end = start;
    while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
    Add(text.mid(start, end - start));
    // When CR is directly followed by LF, the LF is skipped so the pair counts as a single break.
    if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ++end;
    start = end + 1;
  }
  EndUpdate();
}

// Matching ignores case and returns the first hit. Equals, by contrast, compares case-sensitively.
int TStrings::IndexOf(const QString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i).compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The name is the text before the first '='. "Key=a=b" has the name "Key" and the value "a=b".
// Lines without '=' never match.
int TStrings::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString line = Get(i);
    const auto eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString TStrings::Names(int index) const {
  const QString line = Get(index);
  const auto eq = line.indexOf(QLatin1Char('='));
  return eq >= 0 ? line.left(eq) : QString();
}

QString TStrings::ValueFromIndex(int index) const {
  const QString line = Get(index);
  const auto eq = line.indexOf(QLatin1Char('='));
  return eq >= 0 ? line.mid(eq + 1) : QString();
}

QString TStrings::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : QString();
}

// An empty value removes the pair, or does nothing if the name is absent. Otherwise the first
// matching line is replaced, or a new line is appended.
void TStrings::SetValues(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const QString line = name + QLatin1Char('=') + value;
  if (i >= 0)
    Put(i, line);
  else
    Add(line);
}

void TStrings::Assign(const TStrings* source) {
  // Assigning to itself would clear the source before copying it, so it returns early.
  if (source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(source);
  EndUpdate();
}

bool TStrings::Equals(const TStrings* other) const {
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other->Get(i)) return false;
  return true;
}

void TStrings::EndUpdate() {
  // Only the EndUpdate that brings the counter to zero can notify, and only if Changed ran
  // meanwhile. An unmatched EndUpdate at zero does nothing.
  if (update_count_ > 0 && --update_count_ == 0 && changed_while_updating_) {
    changed_while_updating_ = false;
    if (OnChange) OnChange();
  }
}

void TStrings::Changed() {
  if (update_count_ > 0) {
    changed_while_updating_ = true;
    return;
  }
  if (OnChange) OnChange();
}

void TStrings::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStrings::DefineProperties(TFiler* filer) {
  filer->DefineProperty(
      QStringLiteral("Strings"),
      [this](const TStoredValue& v) {
        if (v.kind != TStoredValue::Kind::List)
          throw EReadError(QStringLiteral("a list of strings is expected"));
        BeginUpdate();
        Clear();
        for (const TStoredValue& item : v.list) {
          if (item.kind != TStoredValue::Kind::String) {
            // The bracket is closed before throwing so the counter stays balanced. The strings
            // already read stay in the list.
            EndUpdate();
            throw EReadError(QStringLiteral("a string is expected"));
          }
          Add(item.text);
        }
        EndUpdate();
      },
      [this]() {
        TStoredValue v;
        v.kind = TStoredValue::Kind::List;
        for (int i = 0; i < Count(); ++i) v.list.push_back(TStoredValue::String(Get(i)));
        return v;
      },
      Count() > 0);
}

QString TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return lines_.at(index);
}

void TStringList::Put(int index, const QString& s) {
  CheckIndex(index, Count());
  lines_[index] = s;
  Changed();
}

void TStringList::Insert(int index, const QString& s) {
  // The limit is Count() + 1 because inserting at Count() appends.
  CheckIndex(index, Count() + 1);
  lines_.insert(index, s);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.removeAt(index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an already empty list raises no change.
  if (lines_.isEmpty()) return;
  lines_.clear();
  Changed();
}
