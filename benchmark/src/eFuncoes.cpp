#include "benchmark/eFuncoes.h"

QString TrocaCaractere(QString S, const QString& Old, const QString& New) {
  const qsizetype length = S.size();
  for (qsizetype p = 0; p < length; ++p) {
    // Past the end of a shortened S the piece is empty, and so never equals a non-empty Old.
    if (S.mid(p, 1) == Old) {
      S.remove(p, 1);
      S.insert(p, New);
    }
  }
  return S;
}
