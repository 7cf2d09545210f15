/*
 * Ties the Apollo table and environment components to the engine library "sde7", which LoadEngine
 * loads by name and shares across the process. The property setters refuse real changes while the
 * table is open. Both components' Loaded preload the engine for local access, leaving any load
 * failure to surface at the first operation that needs it. Making a table takes three steps:
 * CreateNew checks the target and arms creating_, CreateField queues checked definitions, and
 * CreateExec turns them into engine definitions for one pd_table_create call. Opening goes through
 * CreateCursor, which hands an EngineTableCursor the engine path, the display name, the open flags
 * and RaiseApollo as its error path.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "apollo/apollo.h"
#include "apollo/engine_link.h"

using pendrel::packs::Engine;
using pendrel::packs::LoadEngine;

namespace {

// LoadEngine turns this into lib<name>.so; every engine use in this file goes through the same
// name, so they all share one load.
const char kEngineName[] = "sde7";

// Has the RaiseFn shape, so the engine cursor raises EApolloError for this component through it.
void RaiseApollo(const QString& message, const TComponent* component) {
  throw EApolloError(DatabaseErrorText(message, component));
}

// Checks field names: an empty name, or one that begins with a digit or an underscore, is refused.
bool StartsWithLetter(const QString& name) { return !name.isEmpty() && name.at(0).isLetter(); }

}  // namespace

TApolloTable::TApolloTable(TComponent* owner) : TDataSet(owner) {}

TApolloTable::~TApolloTable() { Close(); }

// Leaves empty FieldDefs and IndexDefs out of the stored properties, so a table without
// definitions writes neither.
bool TApolloTable::IsStoredProperty(const QMetaProperty& property) const {
  const QByteArray name = property.name();
  if (name == "FieldDefs") return field_defs_.Count() > 0;
  if (name == "IndexDefs") return index_defs_.Count() > 0;
  return TDataSet::IsStoredProperty(property);
}

// Shared guard of the setters below; `what` names the property in the message, as in "Cannot
// change TableName of an open table".
void TApolloTable::CheckClosed(const char* what) const {
  if (Active())
    RaiseApollo(QStringLiteral("Cannot change %1 of an open table").arg(QString::fromLatin1(what)), this);
}

// Each setter returns first on an unchanged value, so assigning the current value to an open table
// does not raise; only a real change does.
void TApolloTable::SetDatabaseName(const QString& name) {
  if (name == database_name_) return;
  CheckClosed("DatabaseName");
  database_name_ = name;
}
void TApolloTable::SetTableName(const QString& name) {
  if (name == table_name_) return;
  CheckClosed("TableName");
  table_name_ = name;
}
void TApolloTable::SetTableType(TApolloTableType type) {
  if (type == table_type_) return;
  CheckClosed("TableType");
  table_type_ = type;
}
void TApolloTable::SetAccessMethod(TApolloAccessMethod method) {
  if (method == access_method_) return;
  CheckClosed("AccessMethod");
  access_method_ = method;
}
void TApolloTable::SetOEMTranslate(bool value) {
  if (value == oem_translate_) return;
  CheckClosed("OEMTranslate");
  oem_translate_ = value;
}
void TApolloTable::SetExclusive(bool value) {
  if (value == exclusive_) return;
  CheckClosed("Exclusive");
  exclusive_ = value;
}
void TApolloTable::SetReadOnly(bool value) {
  if (value == read_only_) return;
  CheckClosed("ReadOnly");
  read_only_ = value;
}

void TApolloTable::Loaded() {
  // A table for local access brings the engine in while its window is built. Whether that worked
  // is told by the first operation that needs the engine.
  if (access_method_ == amLocal) LoadEngine(kEngineName);
  TDataSet::Loaded();
}

// A TableName without an extension gets ".DBF", so "cust" names cust.DBF in the DatabaseName
// folder.
QString TApolloTable::TableFileName() const {
  return pendrel::packs::TableFileName(database_name_, table_name_);
}

// --- Making a table ------------------------------------------------------------------------------

bool TApolloTable::CreateNew(const QString& path, int table_type, int field_slots) {
  // Goes through the 8-bit ANSI form so both overloads share one path; characters CP1252 cannot
  // hold become '?' before the checks see them.
  return CreateNew(pendrel::packs::StringToAnsi(path), table_type, field_slots);
}

// Every call first drops an unfinished definition, so after a false return CreateExec has nothing
// to run. Failures return false rather than raise: no engine, a type other than ttSXFOX, an empty
// path or one with a NUL, or a path without a file name.
bool TApolloTable::CreateNew(const QByteArray& path, int table_type, int field_slots) {
  (void)field_slots;  // the engine sizes its definition itself
  creating_ = false;
  create_fields_.clear();
  create_path_.clear();
  if (!LoadEngine(kEngineName)->loaded) return false;
  if (table_type != ttSXFOX) return false;
  const QString decoded = pendrel::packs::AnsiToString(path);
  if (decoded.isEmpty() || decoded.contains(QChar(0))) return false;
  const QFileInfo info(decoded);
  if (info.fileName().isEmpty()) return false;
  // The folder must be there and take new files; the file itself is written by CreateExec.
  const QString folder = info.absolutePath();
  // The folder must exist and be writable and searchable by this process.
  if (!QFileInfo(folder).isDir() || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
    return false;
  create_path_ = decoded;
  creating_ = true;
  return true;
}

void TApolloTable::CreateField(const QString& name, const QString& type, int length, int decimals) {
  CreateField(pendrel::packs::StringToAnsi(name), pendrel::packs::StringToAnsi(type), length, decimals);
}

void TApolloTable::CreateField(const QByteArray& name, const QByteArray& type, int length, int decimals) {
  // Fields may only follow a CreateNew that returned true; CreateExec or a new CreateNew disarms
  // it again.
  if (!creating_) RaiseApollo(QStringLiteral("CreateField without a successful CreateNew"), this);
  const QString decoded = pendrel::packs::AnsiToString(name);
  if (!StartsWithLetter(decoded))
    RaiseApollo(QStringLiteral("Invalid field name '%1': it must begin with a letter").arg(decoded), this);
  if (type.isEmpty()) RaiseApollo(QStringLiteral("Field '%1' has no type").arg(decoded), this);
  if (length <= 0)
    RaiseApollo(QStringLiteral("Field '%1' has an invalid length %2").arg(decoded).arg(length), this);
  // Only the first byte of the type is kept, and CreateExec upper-cases it. Decimals pass through
  // unchecked.
  create_fields_.push_back(PendingField{name, type.at(0), length, decimals});
}

// Disarms before anything can fail, so every attempt needs a fresh CreateNew. Returns 1 on success
// and 0 otherwise, never raising.
int TApolloTable::CreateExec() {
  if (!creating_) return 0;
  creating_ = false;
  std::vector<PendingField> fields;
  fields.swap(create_fields_);
  const Engine* engine = LoadEngine(kEngineName);
  if (!engine->loaded) return 0;

  // Each d.name points into these strings. The reserve keeps push_back from reallocating, which
  // would move short strings and leave the earlier pointers dangling.
  std::vector<std::string> names;  // UTF-8, kept alive for the definitions
  names.reserve(fields.size());
  std::vector<pd_field_def> defs;
  defs.reserve(fields.size());
  for (const PendingField& f : fields) {
    names.push_back(pendrel::packs::AnsiToString(f.name).toStdString());
    pd_field_def d{};
    d.name = names.back().c_str();
    // Lower-case types are accepted, for example 'n' becomes 'N'.
    d.type = static_cast<char>(QChar::fromLatin1(f.type).toUpper().toLatin1());
    d.width = f.length;
    d.decimals = f.decimals;
    defs.push_back(d);
  }
  pd_text_options text{};
  text.oem_translate = oem_translate_ ? 1 : 0;
  const std::string path = create_path_.toStdString();
  create_path_.clear();
  // The table is always written in the VFP format, the only one CreateNew accepts.
  const int rc = engine->api.pd_table_create(path.c_str(), PD_TABLE_VFP, defs.data(),
                                             static_cast<int>(defs.size()), &text);
  return rc == PD_OK ? 1 : 0;
}

// --- Removing a table ----------------------------------------------------------------------------

void TApolloTable::DeleteTable() {
  // Closes this component's own table first, so its handle is not on the file being removed.
  Close();
  const Engine* engine = LoadEngine(kEngineName);
  // Unlike the Create methods, deleting reports a missing engine by raising, with the loader's
  // reason as the message.
  if (!engine->loaded) RaiseApollo(QString::fromStdString(engine->error), this);
  const std::string path = pendrel::packs::TablePath(database_name_, table_name_);
  if (engine->api.pd_table_delete(path.c_str()) != PD_OK)
    RaiseApollo(QStringLiteral("Cannot delete table %1: %2")
                    .arg(TableFileName(), QString::fromUtf8(engine->api.pd_last_error())),
                this);
}

// --- Opening -------------------------------------------------------------------------------------

std::unique_ptr<TField> TApolloTable::CreateField(int index, const TFieldDef& def) {
  // CreateEngineField returns nullptr for kinds other than text, which then get the dataset's
  // default field.
  if (auto field = pendrel::packs::CreateEngineField(this, index, def)) return field;
  return TDataSet::CreateField(index, def);
}

// Checks the name, then the access method, then the engine, raising on the first that fails. The
// cursor made here opens the file only at its own Open.
std::unique_ptr<TDataCursor> TApolloTable::CreateCursor() {
  if (table_name_.isEmpty()) RaiseApollo(QStringLiteral("No table name"), this);
  if (access_method_ != amLocal)
    RaiseApollo(QStringLiteral("Cannot open table %1: server access is not available").arg(TableFileName()),
                this);
  const Engine* engine = LoadEngine(kEngineName);
  if (!engine->loaded)
    RaiseApollo(QStringLiteral("Cannot open table %1: %2")
                    .arg(TableFileName(), QString::fromStdString(engine->error)),
                this);
  pendrel::packs::TableOpenSettings s;
  s.engine = engine;
  s.path = pendrel::packs::TablePath(database_name_, table_name_);
  s.display_path = TableFileName();
  // Deleted records stay visible, as the environment's default has it.
  s.flags = PD_OPEN_SHOW_DELETED;
  if (oem_translate_) s.flags |= PD_OPEN_OEM_TRANSLATE;
  // The cursor may also fall back to reading only on its own, when the table's index cannot be
  // kept up to date.
  if (read_only_) s.flags |= PD_OPEN_READONLY;
  s.component = this;
  s.raise = &RaiseApollo;
  return std::make_unique<pendrel::packs::EngineTableCursor>(std::move(s));
}

// --- The environment ------------------------------------------------------------------------------

TApolloEnv::TApolloEnv(TComponent* owner) : TComponent(owner) {}

void TApolloEnv::Loaded() {
  TComponent::Loaded();
  // Compares the whole set, so the engine is preloaded only when atLocal is the single member.
  if (apply_to_ == TApolloApplyToSet(atLocal)) LoadEngine(kEngineName);
}

void RegisterApolloClasses() { RegisterClasses<TApolloTable, TApolloEnv, TApolloDatabase>(); }

namespace {
// The comma expression runs the registration during static initialisation and yields a bool to
// initialise this constant.
const bool registered = (RegisterApolloClasses(), true);
}
