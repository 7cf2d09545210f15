object Form1: TForm1
  Left = 192
  Top = 114
  BorderIcons = []
  ClientHeight = 253
  ClientWidth = 448
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object Bevel1: TBevel
    Left = 8
    Top = 190
    Width = 432
    Height = 56
  end
  object Bevel2: TBevel
    Left = 8
    Top = 48
    Width = 432
    Height = 92
  end
  object Bevel3: TBevel
    Left = 112
    Top = 146
    Width = 224
    Height = 38
  end
  object Bevel4: TBevel
    Left = 96
    Top = 8
    Width = 256
    Height = 34
  end
  object eConfirma: TeBitBtn
    Left = 24
    Top = 198
    Width = 84
    Height = 40
    TabOrder = 0
    OnClick = eConfirmaClick
    KindPersonalizado = eConfirmar
  end
  object eFechar: TeBitBtn
    Left = 340
    Top = 198
    Width = 84
    Height = 40
    TabOrder = 1
    OnClick = eFecharClick
    KindPersonalizado = eVoltar
  end
  object StaticText1: TStaticText
    Left = 16
    Top = 60
    Width = 108
    Height = 17
    Caption = 'Tempo para Cadastro:'
    TabOrder = 2
  end
  object tInicio: TDateTimePicker
    Left = 8
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 3
    Visible = False
  end
  object tFinal: TDateTimePicker
    Left = 80
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 4
    Visible = False
  end
  object eCadastro: TEdit
    Left = 128
    Top = 56
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 5
    Text = '0'
  end
  object StaticText2: TStaticText
    Left = 16
    Top = 86
    Width = 108
    Height = 17
    Caption = 'Tempo para pesquisa:'
    TabOrder = 6
  end
  object eSoma: TEdit
    Left = 128
    Top = 82
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 7
    Text = '0'
  end
  object StaticText3: TStaticText
    Left = 16
    Top = 112
    Width = 31
    Height = 17
    Caption = 'Total:'
    TabOrder = 8
  end
  object eTotal: TEdit
    Left = 128
    Top = 108
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 9
    Text = '0'
  end
  object eTotalIni: TDateTimePicker
    Left = 152
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 10
    Visible = False
  end
  object eTotalFim: TDateTimePicker
    Left = 224
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 11
    Visible = False
  end
  object StaticText4: TStaticText
    Left = 112
    Top = 18
    Width = 104
    Height = 17
    Caption = 'Numero de registros:'
    TabOrder = 12
  end
  object mRegistros: TMaskEdit
    Left = 232
    Top = 14
    Width = 105
    Height = 21
    BiDiMode = bdRightToLeftReadingOnly
    CharCase = ecUpperCase
    ParentBiDiMode = False
    TabOrder = 13
    Text = '100000'
  end
  object StaticText5: TStaticText
    Left = 240
    Top = 86
    Width = 32
    Height = 17
    Caption = 'Memo'
    TabOrder = 14
  end
  object editMemoria: TEdit
    Left = 336
    Top = 56
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 15
    Text = '0'
  end
  object EditMemo: TEdit
    Left = 336
    Top = 82
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 16
    Text = '0'
  end
  object StaticText7: TStaticText
    Left = 240
    Top = 112
    Width = 31
    Height = 17
    Caption = 'Total:'
    TabOrder = 17
  end
  object TotMemo: TEdit
    Left = 336
    Top = 108
    Width = 89
    Height = 21
    Enabled = False
    TabOrder = 18
    Text = '0'
  end
  object StaticText8: TStaticText
    Left = 240
    Top = 60
    Width = 48
    Height = 17
    Caption = 'Memoria:'
    TabOrder = 19
  end
  object StaticText6: TStaticText
    Left = 128
    Top = 158
    Width = 62
    Height = 17
    Caption = 'Total Geral:'
    TabOrder = 20
  end
  object mGeral: TMaskEdit
    Left = 216
    Top = 154
    Width = 105
    Height = 21
    BiDiMode = bdRightToLeftReadingOnly
    CharCase = ecUpperCase
    Enabled = False
    ParentBiDiMode = False
    TabOrder = 21
    Text = '0'
  end
  object tGeralIni: TDateTimePicker
    Left = 296
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 22
    Visible = False
  end
  object tGeralFim: TDateTimePicker
    Left = 368
    Top = 228
    Width = 65
    Height = 21
    Kind = dtkTime
    Enabled = False
    TabOrder = 23
    Visible = False
  end
end
