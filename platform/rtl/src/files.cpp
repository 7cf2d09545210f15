/*
 * Provides the running program's path and its command-line arguments, which are read once from
 * /proc. Paths are split at '/'. FileExists, DirectoryExists and DeleteFile all look up through
 * FindFileCaseInsensitive and then check what kind of entry was found.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fstream>
#include <mutex>

#include "rtl/sysutils.h"

namespace {

QString& ProgramOverride() {
  static QString path;
  return path;
}

QStringList& Arguments() {
  static QStringList args = [] {
    QStringList out;
    // The file holds the arguments separated by NUL bytes, and the first one is the name the
    // program was started with; that is why ParamCount subtracts one.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) out << QString::fromLocal8Bit(arg.c_str());
    return out;
  }();
  return args;
}

}  // namespace

QString ProgramFileName() {
  if (!ProgramOverride().isEmpty()) return ProgramOverride();
  static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return path;
}

QString ProgramFolder() { return ExtractFilePath(ProgramFileName()); }

void SetProgramFileName(const QString& path) {
  ProgramOverride() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString ParamStr(int index) {
  if (index == 0) return ProgramFileName();
  const QStringList& args = Arguments();
  return index > 0 && index < args.size() ? args.at(index) : QString();
}

int ParamCount() { return static_cast<int>(std::max<qsizetype>(0, Arguments().size() - 1)); }

QString ExtractFilePath(const QString& path) {
  const auto slash = path.lastIndexOf(QLatin1Char('/'));
  return slash >= 0 ? path.left(slash + 1) : QString();
}

QString ExtractFileName(const QString& path) {
  const auto slash = path.lastIndexOf(QLatin1Char('/'));
  return slash >= 0 ? path.mid(slash + 1) : path;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString FindFileCaseInsensitive(const QString& path) {
  if (path.isEmpty()) return {};
  // An exact match wins without listing the folder. It is also the only way a path ending in '/'
  // can be found, because such a path has an empty name part.
  if (QFileInfo::exists(path)) return path;
  const QString folder = ExtractFilePath(path);
  const QString name = ExtractFileName(path);
  if (name.isEmpty()) return {};
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return folder + e;
  return {};
}

bool FileExists(const QString& path) {
  const QString found = FindFileCaseInsensitive(path);
  return !found.isEmpty() && QFileInfo(found).isFile();
}

bool DirectoryExists(const QString& path) {
  // One trailing separator is removed so that the folder's own name is the part that gets matched.
  const QString found = FindFileCaseInsensitive(path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path);
  return !found.isEmpty() && QFileInfo(found).isDir();
}

bool DeleteFile(const QString& path) {
  const QString found = FindFileCaseInsensitive(path);
  if (found.isEmpty() || !QFileInfo(found).isFile()) return false;
  return QFile::remove(found);
}
