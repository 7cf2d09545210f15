inherited Form1: TForm1Apollo
  Caption = 'Teste de Desempenho APOLLO'
  inherited mRegistros: TMaskEdit
    EditMask = '999999'
    MaxLength = 6
  end
  object ibdTabela: TApolloTable
    OEMTranslate = False
    TableName = 'teste'
  end
end
