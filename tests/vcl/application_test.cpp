/*
 * Tests the application object and message boxes: form creation and the choice of main form, Run
 * ending when the main form closes, a form whose resource is missing being reported through the
 * unhandled-exception handler, the default title, and ShowMessage both through a hook and as a
 * real modal box. Calls that block are driven by zero-delay timers queued before the call, which
 * fire inside its event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "qt_print.h"
#include "test_window.h"
#include "vcl/dialogs.h"

namespace {

TEST(TApplication, RunsUntilTheMainFormCloses) {
  TApplication app(nullptr);
  app.Initialize();  // a Qt application exists already: nothing to do
  app.SetMainFormOnTaskBar(true);
  TTestWindow* form = nullptr;
  app.CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(app.MainForm(), form);
  TTestWindow* second = nullptr;
  app.CreateForm(second);
  EXPECT_EQ(app.MainForm(), form);  // the first form created stays the main form
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Name(), QStringLiteral("Form1_1"));  // a second window of the class is renamed

  bool shown = false;
  int closes = -1;
  // The timer fires only once Run's event loop is running, so the form is already visible and the
  // click is processed inside the loop. Run returns after the window closes.
  QTimer::singleShot(0, [&] {
    shown = form->Widget()->isVisible();
    QTest::mouseClick(form->eFechar->Widget(), Qt::LeftButton);  // eFecharClick closes the window
    closes = form->closes;
  });
  app.Run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.MainForm(), nullptr);  // Run freed the forms
  EXPECT_EQ(app.ComponentCount(), 0);
}

TEST(TApplication, AFormThatCannotBeCreatedIsReportedAndNotShown) {
  QStringList reported;
  SetUnhandledExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      reported << x.ClassName();
    }
  });
  struct TBrokenWindow : TTestWindow {
    explicit TBrokenWindow(TComponent* owner) : TTestWindow(owner, ":/forms/Missing.dfm") {}
  };
  TApplication app(nullptr);
  // Set to a non-null dummy value so the test can tell that CreateForm wrote nullptr on failure
  // rather than leaving the variable untouched.
  TBrokenWindow* form = reinterpret_cast<TBrokenWindow*>(1);
  app.CreateForm(form);
  // Reset at once because the handler captures the local list by reference, which must not be used
  // after this test ends.
  SetUnhandledExceptionHandler(nullptr);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(reported, QStringList{"EReadError"});
  EXPECT_EQ(app.MainForm(), nullptr);
  EXPECT_EQ(app.ComponentCount(), 0);
  app.Run();  // no main form: returns at once
}

TEST(TApplication, TitleDefaultsToTheProgramFileName) {
  TApplication app(nullptr);
  EXPECT_EQ(app.Title(), QStringLiteral("vcl_tests"));
  SetProgramFileName("/opt/pendrel/PendrelApollo");
  EXPECT_EQ(app.Title(), QStringLiteral("PendrelApollo"));
  SetProgramFileName(QString());
  app.SetTitle("x");
  EXPECT_EQ(app.Title(), QStringLiteral("x"));
}

TEST(ShowMessage, AHookAnswersInsteadOfAUser) {
  QStringList shown;
  SetShowMessageHook([&](const QString& text) { shown << text; });
  ShowMessage(QString::fromUtf8("Erro na criação do arquivo teste"));
  SetShowMessageHook(nullptr);
  EXPECT_EQ(shown, QStringList{QString::fromUtf8("Erro na criação do arquivo teste")});
}

TEST(ShowMessage, TheBoxHasTheTextAnOkButtonAndNoIcon) {
  QString text;
  int buttons = -1;
  bool icon = true;
  // ShowMessage blocks in the box's own loop. This timer runs inside that loop, reads the active
  // modal widget, and clicks Ok, which lets ShowMessage return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    icon = box->icon() != QMessageBox::NoIcon;
    box->button(QMessageBox::Ok)->click();
  });
  ShowMessage("Pronto");
  EXPECT_EQ(text, QStringLiteral("Pronto"));
  EXPECT_EQ(buttons, 1);
  EXPECT_FALSE(icon);
}

}  // namespace
