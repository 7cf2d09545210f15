// Files that only their owner may read: written whole into a temporary file beside the target and
// renamed over it, so a reader never sees half a file and the target ends with mode 600.
#pragma once

#include <QByteArray>
#include <QString>

namespace crash {

// Replaces `path` by `data`. Returns false and sets *error on failure; the old file then stays.
bool WritePrivateFile(const QString& path, const QByteArray& data, QString* error);

// Holds an exclusive lock on a folder while alive, so that two programs reporting into the same
// folder at the same moment do not lose each other's reports. Locking is best effort.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace crash
