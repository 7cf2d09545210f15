/*
 * Wraps top-level Qt windows as forms and runs the application around them. A form keeps both its
 * client size and an outer size that adds fixed frame margins, and SetBounds, the client setters
 * and Qt resize events each update the other. Window flags, placement and fixed or free sizing are
 * reapplied from border style, icons and position when those change, on first show and after
 * loading. The global Application creates the Qt application, takes the first form as main form
 * and ends its event loop when that form closes.
 */
#include "vcl/forms.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <fstream>
#include <string>

#include "rtl/streaming.h"

namespace {

// Frame of a sizeable window on the desktop the programs were drawn for: Width and Height of a form
// are its client size plus these.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;

class TQtApplication : public QApplication {
 public:
  TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  // Whatever escapes an event handler ends here rather than in Qt's event loop.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      HandleUnhandledException(std::current_exception());
      return true;
    }
  }
};

}  // namespace

// Created during static initialisation; the Qt application itself only comes later, in Initialize.
TApplication* Application = new TApplication(nullptr);

// ---------------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner, new QWidget(nullptr, Qt::Window)) {
  InitDefaults(clBtnFace, false, false);
  TControl::SetVisible(false);
  Widget()->setAutoFillBackground(true);
  Widget()->installEventFilter(this);
  client_width_ = 0;
  client_height_ = 0;
  // The base SetBounds is called directly rather than the override, so the client fields are set
  // by hand around it.
  TControl::SetBounds(0, 0, kFrameWidth + 300, kFrameHeight + 200);
  client_width_ = 300;
  client_height_ = 200;
  UpdateGeometry();
  ApplyWindowFlags();
}

TCustomForm::~TCustomForm() {
  if (Widget()) Widget()->removeEventFilter(this);
}

void TCustomForm::SetCaption(const QString& c) {
  caption_ = c;
  if (Widget()) Widget()->setWindowTitle(c);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  client_width_ = std::max(0, width - kFrameWidth);
  client_height_ = std::max(0, height - kFrameHeight);
  TControl::SetBounds(left, top, width, height);
}

void TCustomForm::SetClientWidth(int w) {
  client_width_ = std::max(0, w);
  TControl::SetBounds(Left(), Top(), client_width_ + kFrameWidth, Height());
}

void TCustomForm::SetClientHeight(int h) {
  client_height_ = std::max(0, h);
  TControl::SetBounds(Left(), Top(), Width(), client_height_ + kFrameHeight);
}

void TCustomForm::UpdateGeometry() {
  QWidget* w = Widget();
  if (!w) return;
  // Left and Top are pushed to the window only for designed positions or once PlaceOnScreen has
  // placed it, leaving other windows to the window manager.
  if (position_ == poDesigned || placed_) w->move(Left(), Top());
  if (border_style_ == bsSingle || border_style_ == bsDialog || border_style_ == bsToolWindow) {
    w->setFixedSize(client_width_, client_height_);
  } else {
    // Clears limits that a fixed border style may have set earlier, so switching back to a
    // sizeable style frees the window again.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(client_width_, client_height_);
  }
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  border_icons_ = icons;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle s) {
  border_style_ = s;
  ApplyWindowFlags();
  UpdateGeometry();
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  if (!w) return;
  Qt::WindowFlags flags = border_style_ == bsDialog ? Qt::Dialog : Qt::Window;
  if (border_style_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (border_icons_.testFlag(biSystemMenu)) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      const bool sizes =
          border_style_ != bsDialog && border_style_ != bsToolWindow && border_style_ != bsSizeToolWin;
      // Minimize and maximize buttons appear only for styles that allow sizing, and only together
      // with the system menu.
      if (sizes && border_icons_.testFlag(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
      if (sizes && border_icons_.testFlag(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
      if (border_icons_.testFlag(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    }
  }
  // Unchanged flags return early, since setWindowFlags hides the widget and would make a visible
  // form flicker.
  if (w->windowFlags() == flags) return;
  const bool shown = w->isVisible();
  w->setWindowFlags(flags);
  if (shown) w->show();
}

void TCustomForm::PlaceOnScreen() {
  placed_ = true;
  QScreen* screen = QGuiApplication::primaryScreen();
  int left = Left(), top = Top();
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter: {
      QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      // Main-form and owner-form centring both use the application's main form, and only while it
      // is visible and is not this form.
      if ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && main && main != this &&
          main->Visible())
        area = main->Widget()->frameGeometry();
      // Example: a 1920x1080 screen and a 316x239 form give left (1920 - 316) / 2 = 802 and top
      // (1080 - 239) / 2 = 420.
      left = area.x() + (area.width() - Width()) / 2;
      top = area.y() + (area.height() - Height()) / 2;
      break;
    }
    case poDesigned:
      break;
    default:
      // placed_ is reset so the next SetVisible(true) asks again.
      placed_ = false;
      return;  // the window manager places it
  }
  TControl::SetBounds(left, top, Width(), Height());
}

void TCustomForm::SetVisible(bool v) {
  TControl::SetVisible(v);
  QWidget* w = Widget();
  if (!w) return;
  if (v) {
    // Placement runs on the first show only; later shows keep the form where it was.
    if (!placed_) PlaceOnScreen();
    UpdateGeometry();
    w->show();
  } else {
    w->hide();
  }
}

void TCustomForm::Close() {
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  TApplication* app = qobject_cast<TApplication*>(Owner());
  if (!app) app = Application;
  // Closing the main form hides it and ends the application, whatever action the handler chose,
  // unless that action is caNone.
  if (app && app->MainForm() == this) {
    Hide();
    app->MainFormClosed(this);
    return;
  }
  switch (action) {
    case caMinimize:
      if (Widget()) Widget()->showMinimized();
      break;
    case caFree:
      Hide();
      // Deletion is deferred so the form is not destroyed inside the event handler that closed it.
      deleteLater();
      break;
    default:
      Hide();
      break;
  }
}

void TCustomForm::DoShow() {
  // If nothing has focus yet, the first control in tab order that can take focus receives it.
  if (!Widget()->focusWidget()) {
    for (TWinControl* c : TabChain()) {
      if (c->CanFocus()) {
        c->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        break;
      }
    }
  }
  if (on_show_) on_show_(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (on_close_) on_close_(this, action);
}

bool TCustomForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Widget()) {
    switch (event->type()) {
      case QEvent::Show:
        CallHandler([this] { DoShow(); });
        break;
      case QEvent::Close:
        // Closing from the window manager goes through Close, which hides the window itself.
        event->ignore();
        CallHandler([this] { Close(); });
        return true;
      case QEvent::Resize: {
        const QSize s = Widget()->size();
        // Only a real difference updates the outer bounds, which become the new client size plus
        // the frame margins.
        if (s.width() != client_width_ || s.height() != client_height_) {
          client_width_ = s.width();
          client_height_ = s.height();
          TControl::SetBounds(Left(), Top(), client_width_ + kFrameWidth, client_height_ + kFrameHeight);
        }
        break;
      }
      default:
        break;
    }
  }
  return TWinControl::eventFilter(watched, event);
}

std::vector<TWinControl*> TCustomForm::TabChain() const {
  std::vector<TWinControl*> chain;
  CollectTabChain(chain);
  return chain;
}

void TCustomForm::UpdateTabChain() {
  const std::vector<TWinControl*> chain = TabChain();
  // Chains each control to the next, so Tab follows TabChain's order.
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    QWidget::setTabOrder(chain[i]->Widget(), chain[i + 1]->Widget());
}

void TCustomForm::ReadFormResource(const QString& path) { ReadComponentRes(this, path); }

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  ApplyWindowFlags();
  UpdateGeometry();
  UpdateTabChain();
}

bool TCustomForm::IsStoredProperty(const QMetaProperty& p) const {
  const QByteArray n = p.name();
  // Width and Height are never written while the client size always is, so a stored form records
  // its client area.
  if (n == "Width" || n == "Height" || n == "TabOrder" || n == "TabStop" || n == "Visible" ||
      n == "ParentFont")
    return false;
  if (n == "Color" || n == "Font" || n == "ClientWidth" || n == "ClientHeight" || n == "PixelsPerInch")
    return true;
  if (n == "BorderIcons") return border_icons_ != TBorderIcons(biSystemMenu | biMinimize | biMaximize);
  if (n == "BorderStyle") return border_style_ != bsSizeable;
  if (n == "Position") return position_ != poDefaultPosOnly;
  if (n == "TextHeight") return text_height_ != 0;
  if (n == "OldCreateOrder") return false;
  return TWinControl::IsStoredProperty(p);
}

// ---------------------------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  // Components are destroyed before the Qt application, so their widgets go while it still exists.
  DestroyComponents();
  qt_app_.reset();
}

void TApplication::Initialize() {
  if (QCoreApplication::instance()) return;
  // Static because QApplication keeps referring to argc and argv after construction.
  static std::vector<std::string> args;
  static std::vector<char*> argv;
  static int argc = 0;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  if (args.empty()) args.push_back(ProgramFileName().toStdString());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  argc = static_cast<int>(args.size());
  qt_app_ = std::make_unique<TQtApplication>(argc, argv.data());
}

void TApplication::Initialize(int& argc, char** argv) {
  if (QCoreApplication::instance()) return;
  qt_app_ = std::make_unique<TQtApplication>(argc, argv);
}

void TApplication::FormCreated(TCustomForm* form) {
  // The first form registered becomes the main form.
  if (!main_form_) main_form_ = form;
  // A form whose Visible flag is set but whose widget is still hidden is shown now.
  if (form->Visible() && form->Widget() && !form->Widget()->isVisible())
    CallHandler([form] { form->Show(); });
}

void TApplication::Run() {
  if (!QCoreApplication::instance()) Initialize();
  if (!main_form_ || terminated_) return;
  // Hiding windows does not end the loop, so it ends through Terminate rather than when the last
  // window disappears.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  CallHandler([this] { main_form_->Show(); });
  // A Terminate during the first Show skips the event loop altogether.
  if (!terminated_) QCoreApplication::exec();
  DestroyComponents();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

QString TApplication::Title() const {
  if (!title_.isEmpty()) return title_;
  QString name = ExtractFileName(ProgramFileName());
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  // dot > 0 keeps a name that starts with a dot whole: "prog.exe" gives "prog", while ".cfg" stays
  // ".cfg".
  if (dot > 0) name = name.left(dot);
  return name;
}

void TApplication::MainFormClosed(TCustomForm* form) {
  if (form == main_form_) Terminate();
}

void TApplication::Notification(TComponent* c) {
  // Forgets the main form when it is the component reported, so main_form_ does not keep pointing
  // at it.
  if (c == main_form_) main_form_ = nullptr;
}
