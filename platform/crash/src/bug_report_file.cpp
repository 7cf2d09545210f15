// The capped report file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <deque>

#include "crash/crash_reporter.h"
#include "private_file.h"
#include "report_text.h"

namespace {

// The old file cut into reports at the marker lines; text before the first marker counts as one
// report, the oldest.
std::deque<QByteArray> SplitReports(const QByteArray& file) {
  std::deque<QByteArray> reports;
  const QByteArray lineMarker = '\n' + crash::ReportMarker();
  qsizetype start = 0;
  while (start < file.size()) {
    const qsizetype next = file.indexOf(lineMarker, start);
    const qsizetype end = next < 0 ? file.size() : next + 1;
    reports.push_back(file.mid(start, end - start));
    start = end;
  }
  // A file that did not end in a line end gets one, so the next marker starts a line.
  if (!reports.empty() && !reports.back().endsWith('\n')) reports.back() += '\n';
  return reports;
}

// Cuts `report` to at most `cap` bytes at a character boundary, ending in a note that says so.
QByteArray CutReport(const QByteArray& report, qint64 cap) {
  const QByteArray note = "\n[relatório cortado]\n";
  if (cap <= note.size()) return {};
  qsizetype keep = static_cast<qsizetype>(cap) - note.size();
  // Do not end inside a UTF-8 sequence.
  while (keep > 0 && (static_cast<unsigned char>(report.at(keep)) & 0xC0) == 0x80) --keep;
  return report.left(keep) + note;
}

// The part of the old file that can survive: at most its last `cap` bytes, starting at a report.
// A link or anything but a plain file counts as no file; it is replaced by one.
bool ReadTail(const QString& path, qint64 cap, QByteArray* out, QString* error) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return true;
    *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return true;
  }
  const qint64 start = st.st_size > cap ? st.st_size - cap : 0;
  QFile file;
  bool ok = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && file.seek(start);
  if (ok) {
    *out = file.read(cap);
    ok = file.error() == QFileDevice::NoError;
  }
  if (!ok) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  if (start > 0) {
    // The cut fell inside a report: drop that fragment.
    const qsizetype next = out->indexOf('\n' + crash::ReportMarker());
    *out = next < 0 ? QByteArray() : out->mid(next + 1);
  }
  return true;
}

}  // namespace

bool AppendBugReport(const QString& path, const QByteArray& report, qint64 cap, QString* error) {
  QString ignored;
  if (error == nullptr) error = &ignored;
  const crash::FolderLock lock(QFileInfo(path).absolutePath());

  QByteArray old;
  if (!ReadTail(path, cap, &old, error)) return false;

  QByteArray fresh = report;
  if (fresh.size() > cap) fresh = CutReport(fresh, cap);

  std::deque<QByteArray> reports = SplitReports(old);
  qint64 total = fresh.size();
  for (const QByteArray& r : reports) total += r.size();
  while (!reports.empty() && total > cap) {
    total -= reports.front().size();
    reports.pop_front();
  }

  QByteArray out;
  out.reserve(static_cast<qsizetype>(total));
  for (const QByteArray& r : reports) out += r;
  out += fresh;
  return crash::WritePrivateFile(path, out, error);
}
