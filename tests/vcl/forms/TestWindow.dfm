object Form1: TTestWindow
  Left = 0
  Top = 0
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Caption = 'Teste de Desempenho ADS'
  ClientWidth = 448
  ClientHeight = 253
  BorderIcons = []
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  OnShow = FormShow
  OnClose = FormClose
  object Bevel1: TBevel
    Left = 8
    Top = 200
    Width = 432
    Height = 49
  end
  object StaticText1: TStaticText
    Left = 16
    Top = 16
    Width = 105
    Height = 17
    TabOrder = 3
    Caption = 'Numero de registros:'
    AutoSize = False
  end
  object mRegistros: TMaskEdit
    Left = 128
    Top = 12
    Width = 73
    Height = 21
    BiDiMode = bdRightToLeftReadingOnly
    ParentBiDiMode = False
    TabOrder = 2
    Text = '100000'
    MaxLength = 6
    CharCase = ecUpperCase
    EditMask = '999999'
  end
  object eCadastro: TEdit
    Left = 128
    Top = 40
    Width = 121
    Height = 21
    Enabled = False
    TabOrder = 4
    Text = '0'
  end
  object tInicio: TDateTimePicker
    Left = 8
    Top = 230
    Width = 186
    Height = 21
    Enabled = False
    Visible = False
    TabOrder = 5
    Kind = dtkTime
    Date = 45000.0
    Time = 0.5
  end
  object RadioGroup1: TRadioGroup
    Left = 260
    Top = 8
    Width = 180
    Height = 80
    Visible = False
    TabOrder = 6
    Caption = 'Modo'
    Columns = 2
    ItemIndex = 1
    Items.Strings = (
      'Append'
      'Insert'
      'SQL')
  end
  object TabControl1: TTabControl
    Left = 260
    Top = 96
    Width = 180
    Height = 96
    TabOrder = 7
  end
  object eConfirma: TBitBtn
    Left = 40
    Top = 204
    Width = 84
    Height = 40
    Hint = 'Confirma a sele'#231#227'o.'
    OnClick = eConfirmaClick
    TabOrder = 0
    Caption = '&Confirma'
    Spacing = -6
  end
  object eFechar: TBitBtn
    Left = 320
    Top = 204
    Width = 84
    Height = 40
    OnClick = eFecharClick
    TabOrder = 1
    Caption = '&Fechar'
    Cancel = True
    ModalResult = 2
    Layout = blGlyphTop
    NumGlyphs = 2
    object Memo1: TMemo
      Left = 2
      Top = 2
      Width = 20
      Height = 20
      TabOrder = 0
      Lines.Strings = (
        'first'
        'second')
      ScrollBars = ssVertical
    end
  end
end
