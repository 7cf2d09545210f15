// The Apollo table components: TApolloTable over the Apollo engine library (libsde7.so), with the
// environment and database components the stored forms hold.
//
// The engine library is loaded when a local table is created (the window holding it is being
// built); a failure to load it is not reported then. The first operation that needs the engine
// reports it: CreateNew and CreateExec answer false/0, Open and DeleteTable raise EApolloError.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <vector>

#include "db/dataset.h"
#include "db/db_errors.h"

namespace Apollo {
Q_NAMESPACE

// Table families; only the FoxPro-compatible DBF family (with FPT memos and CDX indexes) exists
// here.
enum TApolloTableType : int { ttSXFOX = 2 };
Q_ENUM_NS(TApolloTableType)

// Where a component works: on the files through the engine library in this process, or through an
// Apollo database server.
enum TApolloAccessMethod : int { amLocal, amServer };
Q_ENUM_NS(TApolloAccessMethod)

enum TApolloApplyTo : int { atLocal = 1, atServer = 2 };
Q_DECLARE_FLAGS(TApolloApplyToSet, TApolloApplyTo)
Q_FLAG_NS(TApolloApplyToSet)

}  // namespace Apollo
Q_DECLARE_OPERATORS_FOR_FLAGS(Apollo::TApolloApplyToSet)

using namespace Apollo;

RTL_DECLARE_EXCEPTION(EApolloError, EDatabaseError);

// An item of a table's stored field or index definitions. The definitions are kept as settings:
// a table takes its fields from its file.
class TApolloDefinition : public TCollectionItem {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)

 public:
  QString Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

 private:
  QString name_;
};

class TApolloTable : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
  Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
  Q_PROPERTY(Apollo::TApolloTableType TableType READ TableType WRITE SetTableType)
  Q_PROPERTY(Apollo::TApolloAccessMethod AccessMethod READ AccessMethod WRITE SetAccessMethod)
  Q_PROPERTY(bool OEMTranslate READ OEMTranslate WRITE SetOEMTranslate)
  Q_PROPERTY(bool Exclusive READ Exclusive WRITE SetExclusive)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(TCollection* FieldDefs READ StoredFieldDefs)
  Q_PROPERTY(TCollection* IndexDefs READ StoredIndexDefs)

 public:
  explicit TApolloTable(TComponent* owner = nullptr);
  ~TApolloTable() override;

  // --- Stored settings (changing one on an open table raises EApolloError) ----------------------
  // The table's folder ("" for the current directory); with or without a final separator.
  QString DatabaseName() const { return database_name_; }
  void SetDatabaseName(const QString& name);
  // The table's name, with or without extension (".DBF" is assumed), found without regard to case.
  QString TableName() const { return table_name_; }
  void SetTableName(const QString& name);
  TApolloTableType TableType() const { return table_type_; }
  void SetTableType(TApolloTableType type);
  // amLocal by default. Server access is not available: such a table cannot be opened.
  TApolloAccessMethod AccessMethod() const { return access_method_; }
  void SetAccessMethod(TApolloAccessMethod method);
  // True by default: text of a table without a code-page mark is OEM, translated to and from ANSI.
  bool OEMTranslate() const { return oem_translate_; }
  void SetOEMTranslate(bool value);
  // Shared (false) by default. An exclusive open is taken as a shared one.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  // Writable (false) by default.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);

  // The stored field and index definitions (empty in the programs' forms); FieldDefs() gives the
  // open table's fields.
  TCollection* StoredFieldDefs() { return &field_defs_; }
  TCollection* StoredIndexDefs() { return &index_defs_; }
  bool IsStoredProperty(const QMetaProperty& property) const override;

  // --- Making a table ---------------------------------------------------------------------------
  // Starts the definition of a new table at `path` (an 8-bit ANSI file name without extension; the
  // folder it names, not DatabaseName, holds the new table). `table_type` must be ttSXFOX;
  // `field_slots` is a hint the engine does not need. True when the definition has been started:
  // the engine is loaded, the type is known and the folder exists and can be written; false
  // otherwise. Never raises. Starting again drops an unfinished definition.
  bool CreateNew(const QByteArray& path, int table_type, int field_slots);
  bool CreateNew(const char* path, int table_type, int field_slots) {
    return CreateNew(QByteArray(path), table_type, field_slots);
  }
  bool CreateNew(const QString& path, int table_type, int field_slots);
  // Adds one field (name and type letter as 8-bit ANSI strings). Raises EApolloError for a name
  // that does not begin with a letter, an empty type, a length of 0 or less, or a call without a
  // started definition; anything else the engine refuses makes CreateExec fail.
  void CreateField(const QByteArray& name, const QByteArray& type, int length, int decimals);
  void CreateField(const char* name, const char* type, int length, int decimals) {
    CreateField(QByteArray(name), QByteArray(type), length, decimals);
  }
  void CreateField(const QString& name, const QString& type, int length, int decimals);
  // Writes the defined table as <path>.DBF (a FoxPro-type table) and closes it again; ends the
  // definition either way. Nonzero on success; 0 when nothing was started, a field is invalid or
  // duplicated, a table of that name exists, the file cannot be written or the engine is missing.
  // Never raises.
  int CreateExec();

  // --- Removing a table -------------------------------------------------------------------------
  // Closes the table, then deletes DatabaseName + TableName (+ ".DBF"), found without regard to
  // case; only when that deletion succeeded, the table's .FPT and .CDX where present. A missing
  // .DBF is no error. Raises EApolloError when a file that is there cannot be deleted or the
  // engine library is missing.
  void DeleteTable();

  // The table's file as it is opened and deleted: DatabaseName joined with TableName (+ ".DBF").
  QString TableFileName() const;

 protected:
  std::unique_ptr<TDataCursor> CreateCursor() override;
  std::unique_ptr<TField> CreateField(int index, const TFieldDef& def) override;
  void Loaded() override;

 private:
  struct PendingField {
    QByteArray name;
    char type;
    int length;
    int decimals;
  };
  void CheckClosed(const char* what) const;

  QString database_name_;
  QString table_name_;
  TApolloTableType table_type_ = ttSXFOX;
  TApolloAccessMethod access_method_ = amLocal;
  bool oem_translate_ = true;
  bool exclusive_ = false;
  bool read_only_ = false;

  TCollection field_defs_{[] { return new TApolloDefinition; }};
  TCollection index_defs_{[] { return new TApolloDefinition; }};

  bool creating_ = false;
  QString create_path_;  // the new table's path, decoded
  std::vector<PendingField> create_fields_;
};

// The program's Apollo environment. Only ApplyTo is kept; with atLocal in it the environment loads
// the engine library when it is created, as the local tables do.
class TApolloEnv : public TComponent {
  Q_OBJECT
  Q_PROPERTY(Apollo::TApolloApplyToSet ApplyTo READ ApplyTo WRITE SetApplyTo)

 public:
  explicit TApolloEnv(TComponent* owner = nullptr);
  TApolloApplyToSet ApplyTo() const { return apply_to_; }
  void SetApplyTo(TApolloApplyToSet value) { apply_to_ = value; }

 protected:
  void Loaded() override;

 private:
  TApolloApplyToSet apply_to_ = atLocal;
};

// Maps the alias DataPathAlias to the folder DataPath, read at every open of a query using it.
class TApolloDatabase : public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString DataPathAlias READ DataPathAlias WRITE SetDataPathAlias)
  Q_PROPERTY(QString DataPath READ DataPath WRITE SetDataPath)

 public:
  explicit TApolloDatabase(TComponent* owner = nullptr) : TComponent(owner) {}
  QString DataPathAlias() const { return alias_; }
  void SetDataPathAlias(const QString& alias) { alias_ = alias; }
  QString DataPath() const { return path_; }
  void SetDataPath(const QString& path) { path_ = path; }

 private:
  QString alias_;
  QString path_;
};

// Registers TApolloTable, TApolloEnv and TApolloDatabase with the form reader. The pack also does
// it when the program starts; calling it again is harmless.
void RegisterApolloClasses();
