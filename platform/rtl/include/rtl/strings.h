// TStrings and TStringList: ordered lists of text lines.
//
// TStrings is the abstract face that controls expose (a memo's Lines, a radio group's Items, a
// connection's Params); TStringList keeps its lines in memory. A property of type TStrings* is read
// and written through Assign: the owner keeps its own list, and SetX copies the lines into it.
//
// Lines of the form "Name=Value" are addressed by name through Values, IndexOfName, Names and
// ValueFromIndex; names compare without regard to case.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "rtl/persistent.h"

class TStrings : public TPersistent {
  Q_OBJECT

 public:
  TStrings() = default;
  ~TStrings() override = default;

  // --- The storage, supplied by subclasses. Indexes out of range raise EListError.
  virtual int Count() const = 0;
  virtual QString Get(int index) const = 0;
  virtual void Put(int index, const QString& s);
  virtual void Insert(int index, const QString& s) = 0;  // 0 <= index <= Count()
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // Appends a line and returns its index.
  virtual int Add(const QString& s);
  void AddStrings(const TStrings* other);
  void AddStrings(const QStringList& lines);
  QString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const QString& s) { Put(index, s); }
  QString operator[](int index) const { return Get(index); }

  // The lines joined by "\n" (no line break after the last one). SetText splits at "\r\n", "\n" or
  // "\r"; a final line break does not start another line.
  QString Text() const;
  void SetText(const QString& text);
  QStringList ToStringList() const;

  // -1 when absent. IndexOf compares whole lines without regard to case.
  int IndexOf(const QString& s) const;
  // Index of the first line "Name=..." whose name equals `name` (case-insensitive), or -1.
  int IndexOfName(const QString& name) const;
  // The name part of line `index` (before the first '='), empty for a line without '='.
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  // The value of the line named `name`, or an empty string when there is none.
  QString Values(const QString& name) const;
  // Replaces the value of the line named `name`, appends "name=value" when absent; an empty value
  // deletes the line.
  void SetValues(const QString& name, const QString& value);

  // Replaces every line by those of `source` (nullptr clears).
  virtual void Assign(const TStrings* source);
  bool Equals(const TStrings* other) const;

  // Change notification for the owner of the list; suspended between BeginUpdate and EndUpdate,
  // which nest. EndUpdate of the outermost pair reports one change.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  std::function<void()> OnChange;

  void DefineProperties(TFiler* filer) override;

 protected:
  void Changed();
  void CheckIndex(int index, int limit) const;

 private:
  int update_count_ = 0;
  bool changed_while_updating_ = false;
};

class TStringList : public TStrings {
  Q_OBJECT

 public:
  TStringList() = default;
  explicit TStringList(const QStringList& lines) : lines_(lines) {}
  ~TStringList() override = default;

  int Count() const override { return static_cast<int>(lines_.size()); }
  QString Get(int index) const override;
  void Put(int index, const QString& s) override;
  void Insert(int index, const QString& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  QStringList lines_;
};
