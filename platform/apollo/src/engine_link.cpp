/*
 * Links the program to table engines loaded from libraries and converts text between engine bytes
 * and QString. LoadEngine keeps one Engine per resolved library file in a process-wide map. That
 * map shares one mutex with the override table, so a name redirected by SetEngineLibraryOverride
 * and a direct request for the same file get the same Engine. TableFileName and TablePath join a
 * folder and a table name. AnsiToString and StringToAnsi map single bytes to and from UTF-16
 * through the CP1252 table, and AssignUtf8 fills a string from engine text.
 */
#include "apollo/engine_link.h"

#include "db/db_errors.h"

#include <QByteArray>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace pendrel::packs {

namespace {

std::mutex& EngineMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::unique_ptr<Engine>>& Engines() {
  static std::map<std::string, std::unique_ptr<Engine>> engines;
  return engines;
}
std::map<std::string, std::string>& Overrides() {
  static std::map<std::string, std::string> overrides;
  return overrides;
}

// CP1252's 0x80..0x9F; 0 marks the five codes it leaves undefined (decoded as themselves).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Pure ASCII input is widened byte by byte into the existing buffer, which is resized only when
// the length differs. The first byte of 0x80 or above sends the whole text through the UTF-8
// decoder instead.
void AssignUtf8(QString& dst, const char* p, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (static_cast<unsigned char>(p[k]) >= 0x80) {
      dst = QString::fromUtf8(p, static_cast<qsizetype>(n));
      return;
    }
  }
  const qsizetype len = static_cast<qsizetype>(n);
  if (dst.size() != len) dst.resize(len);
  QChar* d = dst.data();
  for (qsizetype k = 0; k < len; ++k) d[k] = QChar(static_cast<char16_t>(static_cast<unsigned char>(p[k])));
}

void RaiseEngineFailure(const QString& what, const char* engine_error, RaiseFn raise,
                        const TComponent* component) {
  // A null engine error counts as empty, so the message is just `what`; otherwise it reads "what:
  // detail".
  const QString detail = QString::fromUtf8(engine_error ? engine_error : "");
  raise(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail, component);
  // The raise function does not return; keep the compiler sure of it.
  throw EDatabaseError(what);
}

const Engine* LoadEngine(const std::string& name) {
  std::lock_guard<std::mutex> lock(EngineMutex());
  std::string file = name;
  if (auto it = Overrides().find(name); it != Overrides().end()) file = it->second;
  // Engines are keyed by the resolved file, not the requested name. The slot is never erased, so
  // the returned pointer stays valid.
  std::unique_ptr<Engine>& slot = Engines()[file];
  if (!slot) slot = std::make_unique<Engine>();
  Engine* engine = slot.get();
  // A failed load leaves loaded false and only records the error, so the next call tries to open
  // the library again.
  if (engine->loaded) return engine;

  // The library stays loaded for the life of the process, so the object may go once resolved.
  capi::EngineLibrary library;
  std::string error;
  capi::TableApi api;
  if (library.Open(file, &error) && capi::LoadTableApi(library, &api, &error)) {
    engine->api = api;
    std::string sql_error;
    // The SQL entry points are optional: their absence only clears has_sql, and their error text
    // is dropped.
    engine->has_sql = capi::LoadSqlApi(library, &engine->sql, &sql_error);
    engine->loaded = true;
    engine->error.clear();
  } else {
    engine->error = error;
  }
  return engine;
}

void SetEngineLibraryOverride(const std::string& name, const std::string& replacement) {
  std::lock_guard<std::mutex> lock(EngineMutex());
  // An empty replacement removes the override. An engine already loaded under the old file stays
  // cached.
  if (replacement.empty())
    Overrides().erase(name);
  else
    Overrides()[name] = replacement;
}

QString TableFileName(const QString& folder, const QString& table) {
  QString path = folder;
  if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\')) path += u'/';
  path += table;
  // Only the last path component is checked for a dot: folder "data.v2" with "clients" gives
  // "data.v2/clients.DBF", while "clients.dbf" is kept as is. With no separator, slash is -1 and
  // the search starts at 0.
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  if (path.indexOf(u'.', slash + 1) < 0) path += QStringLiteral(".DBF");
  return path;
}

std::string TablePath(const QString& folder, const QString& table) {
  QString path = folder;
  if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\')) path += u'/';
  path += table;
  return path.toStdString();
}

QString AnsiToString(const QByteArray& bytes) {
  QString out;
  out.resize(bytes.size());
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    char16_t u = c;
    // Bytes 0x80 to 0x9F take their table entry unless it is 0; every other byte keeps its value
    // as the code point.
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) u = kCp1252High[c - 0x80];
    d[i] = QChar(u);
  }
  return out;
}

QByteArray StringToAnsi(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    // These code points are written as that single byte: below 0x80, from 0xA0 to 0xFF, or from
    // 0x80 to 0x9F with a table entry of 0. Any other is searched in the table and becomes 0x80
    // plus its index, or '?' when absent.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u < 0xA0 && kCp1252High[u - 0x80] == 0)) {
      out.append(static_cast<char>(u));
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k) {
      if (kCp1252High[k] == u) {
        b = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.append(b);
  }
  return out;
}

}  // namespace pendrel::packs
