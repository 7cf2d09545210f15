// String helpers shared by the benchmark builds.
#pragma once

#include <QString>

// Replaces each one-character piece of `S` that equals `Old` by `New`.
//
// The scan runs over the positions 1 .. L, where L is the length of S before the scan; at each
// position the piece is taken from S as it stands at that moment. `Old` is compared as a whole
// string with a one-character piece, so an `Old` of any other length never matches and S comes
// back unchanged. With a one-character `New` every occurrence is replaced and the length stays.
QString TrocaCaractere(QString S, const QString& Old, const QString& New);
