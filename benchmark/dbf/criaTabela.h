// The DBF test table of the Apollo and Advantage builds, made through an Apollo table.
#pragma once

#include <QString>

class TApolloTable;

// When <pasta><TableName>.DBF is missing, creates it with the test layout, TOTAL N(<tamanhoTotal>,4).
// Returns false only when the creation could not start ("Erro na criação do arquivo ..." was shown):
// the caller's test then ends. A table that could not be written shows "Erro na criação da tabela ..."
// and returns true, so the test goes on to its open.
bool CriaTabelaTeste(TApolloTable* tabela, const QString& pasta, int tamanhoTotal);
