// Forms and the application object.
//
// A window class derives from TForm and reads its stored description in its constructor; the
// description creates every component (owned by the form) and binds each handler by name:
//
//   class TForm1 : public TForm {
//     Q_OBJECT
//     Q_PROPERTY(TButton* Button1 MEMBER Button1 STORED false)   // a published field
//    public:
//     TButton* Button1 = nullptr;
//     explicit TForm1(TComponent* owner) : TForm(owner) { ReadFormResource(":/forms/Unit1.dfm"); }
//     Q_INVOKABLE void Button1Click(TObject* Sender);
//     Q_INVOKABLE void FormClose(TObject* Sender, TCloseAction& Action);
//   };
//
// The program's main block:
//
//   int main(int argc, char** argv) {
//     Application->Initialize(argc, argv);
//     Application->CreateForm(Form1);   // TForm1* Form1; the first form is the main form
//     Application->Run();               // until the main form closes
//   }
#pragma once

#include <QApplication>
#include <memory>

#include "vcl/controls.h"

class TCustomForm : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
  Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
  Q_PROPERTY(Vcl::TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
  Q_PROPERTY(Vcl::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(Vcl::TPosition Position READ Position WRITE SetPosition)
  Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
  Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
  Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
  Q_PROPERTY(TNotifyEvent OnShow READ OnShow WRITE SetOnShow)
  Q_PROPERTY(TCloseEvent OnClose READ OnClose WRITE SetOnClose)

 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  QString Caption() const override { return caption_; }
  void SetCaption(const QString& c) override;
  // Width and Height of a form include its frame; ClientWidth and ClientHeight are the inside.
  void SetBounds(int left, int top, int width, int height) override;
  QRect ClientRect() const override { return QRect(0, 0, client_width_, client_height_); }
  void SetClientWidth(int w);
  void SetClientHeight(int h);
  TBorderIcons BorderIcons() const { return border_icons_; }
  // No biSystemMenu: no system menu, and so no close, minimize or maximize box either.
  void SetBorderIcons(TBorderIcons icons);
  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle s);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(int v) { pixels_per_inch_ = v; }
  int TextHeight() const { return text_height_; }
  void SetTextHeight(int v) { text_height_ = v; }
  bool OldCreateOrder() const { return old_create_order_; }
  void SetOldCreateOrder(bool v) { old_create_order_ = v; }

  TNotifyEvent OnShow() const { return on_show_; }
  void SetOnShow(const TNotifyEvent& e) { on_show_ = e; }
  TCloseEvent OnClose() const { return on_close_; }
  void SetOnClose(const TCloseEvent& e) { on_close_ = e; }

  // Shows the window (placed per Position the first time); OnShow runs as it appears.
  void SetVisible(bool v) override;
  // Closes the window: OnClose gets the action caHide and may change it; caNone keeps the window.
  // Closing the main form ends the application's Run; caFree frees the form afterwards.
  void Close();
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult r) { modal_result_ = r; }

  // The form's controls in the order the Tab key visits them.
  std::vector<TWinControl*> TabChain() const;
  void UpdateTabChain();

  bool IsStoredProperty(const QMetaProperty& property) const override;

 protected:
  // Reads the stored description at `path` (a Qt resource, ":/forms/Unit1.dfm") into this form.
  // Errors raise EReadError naming the resource, the line and the name; the form is then unusable
  // and the constructor should let the exception pass.
  void ReadFormResource(const QString& path);
  void Loaded() override;
  void UpdateGeometry() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void DoShow();
  virtual void DoClose(TCloseAction& action);

 private:
  void ApplyWindowFlags();
  void PlaceOnScreen();

  int client_width_ = 0, client_height_ = 0;
  TBorderIcons border_icons_ = TBorderIcons(biSystemMenu | biMinimize | biMaximize);
  TFormBorderStyle border_style_ = bsSizeable;
  TPosition position_ = poDefaultPosOnly;
  int pixels_per_inch_ = 96;
  int text_height_ = 0;
  bool old_create_order_ = false;
  bool placed_ = false;
  TModalResult modal_result_ = mrNone;
  TNotifyEvent on_show_;
  TCloseEvent on_close_;
};

class TForm : public TCustomForm {
  Q_OBJECT
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

class TApplication : public TComponent {
  Q_OBJECT

 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Creates the Qt application from the program's command line when none exists yet. Unhandled
  // exceptions of any Qt event then reach HandleUnhandledException as well.
  void Initialize();
  void Initialize(int& argc, char** argv);

  // Creates a form owned by the application into `reference`. The first form created is the main
  // form. An exception while the form is created goes to HandleUnhandledException; `reference`
  // stays nullptr and the window does not open.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    Initialize();  // widgets need the Qt application
    try {
      reference = new T(this);
    } catch (...) {
      HandleUnhandledException(std::current_exception());
      return;
    }
    FormCreated(reference);
  }

  // Shows the main form and runs the event loop until it closes or Terminate is called; then frees
  // the forms. Returns at once without a main form.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles the events waiting in the queue and returns.
  void ProcessMessages();

  TCustomForm* MainForm() const { return main_form_; }
  bool MainFormOnTaskBar() const { return main_form_on_taskbar_; }
  void SetMainFormOnTaskBar(bool v) { main_form_on_taskbar_ = v; }
  // The program file's name without folder or extension unless set.
  QString Title() const;
  void SetTitle(const QString& t) { title_ = t; }
  QString ExeName() const { return ProgramFileName(); }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v) { show_hint_ = v; }

  // Called by forms: closing the main form ends Run.
  void MainFormClosed(TCustomForm* form);

 protected:
  void Notification(TComponent* c) override;

 private:
  void FormCreated(TCustomForm* form);

  TCustomForm* main_form_ = nullptr;
  bool main_form_on_taskbar_ = false;
  bool terminated_ = false;
  bool show_hint_ = true;
  QString title_;
  std::unique_ptr<QApplication> qt_app_;
};

// The program's application object.
extern TApplication* Application;
