inherited Form1: TForm1Firebird
  Caption = 'Teste de Desempenho FireBird'
  ClientWidth = 457
  inherited Bevel4: TBevel
    Left = 8
  end
  inherited StaticText4: TStaticText
    Left = 24
  end
  inherited mRegistros: TMaskEdit
    Left = 144
  end
  object radioTipo: TRadioGroup
    Left = 272
    Top = 2
    Width = 177
    Height = 40
    Caption = 'Tipo'
    Columns = 2
    ItemIndex = 1
    Items.Strings = (
      'Update'
      'ClienteDataSet')
    TabOrder = 24
    Visible = False
  end
  object connection1: TSQLConnection
    ConnectionName = 'FBConnection'
    DriverName = 'InterXpress for Firebird'
    LoginPrompt = False
    Params.Strings = (
      'DriverName=InterXpress for Firebird'
      'BlobSize=-1'
      'Database=teste.fdb'
      'ErrorResourceFile='
      'HostName=localhost'
      'LocaleCode=0000'
      'Password='
      'User_Name=SYSDBA'
      'Compressed=False'
      'Encrypted=False')
  end
  object sqlTabela: TSQLDataSet
    CommandText = 'NEW_TABLE'
    CommandType = ctTable
    DbxCommandType = 'Dbx.Table'
    MaxBlobSize = -1
    SQLConnection = connection1
  end
  object sqlAtualiza: TSQLQuery
    MaxBlobSize = -1
    SQLConnection = connection1
  end
  object dstTabela: TDataSetProvider
    DataSet = sqlTabela
  end
  object cdstabela: TClientDataSet
    ProviderName = 'dstTabela'
  end
end
