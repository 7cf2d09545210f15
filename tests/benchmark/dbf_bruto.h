// Reads a DBF file's bytes directly, to check what the benchmark wrote without going through the
// components that wrote it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <vector>

struct DbfBruto {
  struct Campo {
    QString nome;
    char tipo = 0;
    int tamanho = 0, decimais = 0, posicao = 0;
  };
  bool ok = false;
  int registros = 0;
  int tamanho_registro = 0;
  std::vector<Campo> campos;
  std::vector<QByteArray> linhas;

  static DbfBruto Le(const QString& path) {
    DbfBruto d;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return d;
    const QByteArray b = f.readAll();
    if (b.size() < 32) return d;
    const auto* u = reinterpret_cast<const uchar*>(b.constData());
    d.registros = static_cast<int>(qFromLittleEndian<quint32>(u + 4));
    const int cabecalho = qFromLittleEndian<quint16>(u + 8);
    d.tamanho_registro = qFromLittleEndian<quint16>(u + 10);
    int posicao = 1;  // after the deletion flag
    for (int at = 32; at + 32 <= cabecalho && u[at] != 0x0D; at += 32) {
      Campo c;
      c.nome = QString::fromLatin1(b.mid(at, 11).constData());
      c.tipo = static_cast<char>(u[at + 11]);
      c.tamanho = u[at + 16];
      c.decimais = u[at + 17];
      c.posicao = posicao;
      posicao += c.tamanho;
      d.campos.push_back(c);
    }
    for (int i = 0; i < d.registros; ++i) {
      const qsizetype inicio = cabecalho + static_cast<qsizetype>(i) * d.tamanho_registro;
      if (inicio + d.tamanho_registro > b.size()) return d;
      d.linhas.push_back(b.mid(inicio, d.tamanho_registro));
    }
    d.ok = true;
    return d;
  }

  // The raw text of field `nome` (any case) in record `i` (from 0), blanks included.
  QString Texto(int i, const QString& nome) const {
    for (const Campo& c : campos)
      if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(linhas.at(static_cast<size_t>(i)).mid(c.posicao, c.tamanho));
    return QStringLiteral("<no field %1>").arg(nome);
  }
};
