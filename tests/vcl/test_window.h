// A window read from a stored description, with one control of each kind.
#pragma once

#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/stdctrls.h"

// Each Q_PROPERTY publishes a component field by name, so the reader can match an object of the
// description to its field and check its class. The handlers are Q_INVOKABLE so they can be found
// by the names the description gives.
class TTestWindow : public TForm {
  Q_OBJECT
  Q_PROPERTY(TBitBtn* eConfirma MEMBER eConfirma STORED false)
  Q_PROPERTY(TBitBtn* eFechar MEMBER eFechar STORED false)
  Q_PROPERTY(TEdit* eCadastro MEMBER eCadastro STORED false)
  Q_PROPERTY(TMaskEdit* mRegistros MEMBER mRegistros STORED false)
  Q_PROPERTY(TStaticText* StaticText1 MEMBER StaticText1 STORED false)
  Q_PROPERTY(TBevel* Bevel1 MEMBER Bevel1 STORED false)
  Q_PROPERTY(TDateTimePicker* tInicio MEMBER tInicio STORED false)
  Q_PROPERTY(TRadioGroup* RadioGroup1 MEMBER RadioGroup1 STORED false)
  Q_PROPERTY(TTabControl* TabControl1 MEMBER TabControl1 STORED false)
  Q_PROPERTY(TMemo* Memo1 MEMBER Memo1 STORED false)

 public:
  // Reading happens in the constructor, so a read error leaves it as an exception. Tests pass a
  // file path to read a broken copy instead of the built-in resource.
  explicit TTestWindow(TComponent* owner, const QString& resource = QStringLiteral(":/forms/TestWindow.dfm"))
      : TForm(owner) {
    ReadFormResource(resource);
  }

  TBitBtn* eConfirma = nullptr;
  TBitBtn* eFechar = nullptr;
  TEdit* eCadastro = nullptr;
  TMaskEdit* mRegistros = nullptr;
  TStaticText* StaticText1 = nullptr;
  TBevel* Bevel1 = nullptr;
  TDateTimePicker* tInicio = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  TTabControl* TabControl1 = nullptr;
  TMemo* Memo1 = nullptr;

  int clicks = 0;
  int shows = 0;
  int closes = 0;
  bool fail_in_click = false;
  // What FormClose hands back as the close action; caHide unless a test changes it.
  TCloseAction close_action = caHide;

  Q_INVOKABLE void eConfirmaClick(TObject* Sender) {
    (void)Sender;
    // Counted before the throw below, so a failing click still adds to clicks.
    ++clicks;
    if (fail_in_click) throw EConvertError(QStringLiteral("'abc' is not a valid integer value"));
    eCadastro->SetText(QString::number(StrToInt(mRegistros->Text()) / 2));
  }
  Q_INVOKABLE void eFecharClick(TObject* Sender) {
    (void)Sender;
    Close();
  }
  Q_INVOKABLE void FormShow(TObject* Sender) {
    (void)Sender;
    ++shows;
  }
  Q_INVOKABLE void FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    ++closes;
    Action = close_action;
  }
};
