inherited Form1: TForm1Ads
  Caption = 'Teste de Desempenho ADS'
  inherited mRegistros: TMaskEdit
    EditMask = '999999'
    MaxLength = 6
  end
  object tblTabela: TAdsTable
    AdsConnection = AdsConnection1
    TableName = 'teste'
    TableType = ttAdsCDX
  end
  object AdsConnection1: TAdsConnection
    ConnectPath = '/opt/pendrel/'
    AdsServerTypes = [stADS_LOCAL]
  end
  object ibdCriaTabela: TApolloTable
    OEMTranslate = False
    TableName = 'teste'
  end
end
