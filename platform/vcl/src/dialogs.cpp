/*
 * Shows a plain-text message box titled with the application title and centred on the primary
 * screen, unless a hook installed through SetShowMessageHook takes the text instead.
 */
#include "vcl/dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "vcl/forms.h"

namespace {
TShowMessageHook& Hook() {
  static TShowMessageHook hook;
  return hook;
}
}  // namespace

void SetShowMessageHook(TShowMessageHook hook) { Hook() = std::move(hook); }

void ShowMessage(const QString& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, Application->Title(), text, QMessageBox::Ok);
  // Plain text, so markup in the message is shown literally.
  box.setTextFormat(Qt::PlainText);
  box.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    box.move(area.x() + (area.width() - box.width()) / 2, area.y() + (area.height() - box.height()) / 2);
  }
  box.exec();
}
