#include "private_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace crash {

namespace {
QString ErrnoText(const QString& what, const QString& path) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}
}  // namespace

bool WritePrivateFile(const QString& path, const QByteArray& data, QString* error) {
  const QFileInfo info(path);
  QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                      QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText(QStringLiteral("cannot create a file beside"), path);
    return false;
  }
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  const char* p = data.constData();
  qint64 left = data.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= n;
  }
  if (ok) ok = ::fsync(fd) == 0;
  if (!ok) *error = ErrnoText(QStringLiteral("cannot write"), path);
  if (::close(fd) != 0 && ok) {
    ok = false;
    *error = ErrnoText(QStringLiteral("cannot write"), path);
  }
  if (ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
    ok = false;
    *error = ErrnoText(QStringLiteral("cannot replace"), path);
  }
  if (!ok) ::unlink(temp.constData());
  return ok;
}

FolderLock::FolderLock(const QString& folder) {
  fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace crash
