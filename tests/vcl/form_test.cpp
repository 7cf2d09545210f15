/*
 * Exercises a form read from its stored description: that every component is built with its stored
 * values and its parent and owner links, that writing it back gives the same text, how showing,
 * clicking, Escape and closing reach the window's handlers, how tab order is kept, and which error
 * a broken description raises. Each test builds its own TTestWindow and reads the counters and
 * switches that the window's handlers keep. CaughtExceptions replaces the global
 * unhandled-exception hook with one that records messages, and clears it again when destroyed. It
 * must therefore be declared before any window whose events it should catch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "qt_print.h"
#include "rtl/streaming.h"
#include "test_window.h"

namespace {

// Collects what reaches the unhandled-exception hook while it lives.
struct CaughtExceptions {
  // The lambda keeps this, so the hook must be cleared before the object goes away, as the
  // destructor does; otherwise a later exception would write into a dead list.
  CaughtExceptions() {
    SetUnhandledExceptionHandler([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const Exception& x) {
        // Library exceptions are recorded as "ClassName: Message", the exact form the exception
        // test compares against.
        messages << x.ClassName() + ": " + x.Message();
      } catch (...) {
        // Anything else still adds one entry, a "?", so the count of reports stays right.
        messages << "?";
      }
    });
  }
  ~CaughtExceptions() { SetUnhandledExceptionHandler(nullptr); }
  QStringList messages;
};

// Reads a whole file or Qt resource as UTF-8. If it cannot be opened, the failure is recorded and
// the test goes on with empty text, since readAll on an unopened file gives nothing.
QString ResourceText(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

TEST(StoredWindow, CreatesEveryComponentWithItsStoredValues) {
  TTestWindow form(nullptr);
  ASSERT_NE(form.eConfirma, nullptr);
  ASSERT_NE(form.Memo1, nullptr);
  // Ten, one per component field of TTestWindow; Memo1 is among them although its parent is a
  // button, since its owner is the form.
  EXPECT_EQ(form.ComponentCount(), 10);
  EXPECT_EQ(form.Caption(), QStringLiteral("Teste de Desempenho ADS"));
  // The caption must reach the Qt widget's title as well as the stored property.
  EXPECT_EQ(form.Widget()->windowTitle(), QStringLiteral("Teste de Desempenho ADS"));
  EXPECT_EQ(form.ClientWidth(), 448);
  EXPECT_EQ(form.Widget()->size(), QSize(448, 253));

  EXPECT_EQ(form.eConfirma->Caption(), QStringLiteral("&Confirma"));
  EXPECT_EQ(form.eConfirma->Button()->text(), QStringLiteral("&Confirma"));
  EXPECT_EQ(form.eConfirma->Hint(), QString::fromUtf8("Confirma a seleção."));
  EXPECT_EQ(form.eConfirma->Widget()->toolTip(), QString());  // the form does not switch hints on
  EXPECT_EQ(form.eConfirma->Spacing(), -6);
  EXPECT_EQ(form.eConfirma->Widget()->geometry(), QRect(40, 204, 84, 40));
  EXPECT_EQ(form.eFechar->ModalResult(), mrCancel);
  EXPECT_EQ(form.eFechar->Layout(), blGlyphTop);
  EXPECT_TRUE(form.eFechar->Cancel());

  EXPECT_FALSE(form.eCadastro->Enabled());
  // A disabled control is checked both in its property and on the widget it wraps.
  EXPECT_FALSE(form.eCadastro->Widget()->isEnabled());
  EXPECT_EQ(form.eCadastro->Text(), QStringLiteral("0"));
  EXPECT_EQ(form.mRegistros->Text(), QStringLiteral("100000"));
  EXPECT_EQ(form.mRegistros->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(form.tInicio->Kind(), dtkTime);
  EXPECT_DOUBLE_EQ(form.tInicio->Time(), 0.5);
  EXPECT_FALSE(form.tInicio->Visible());
  // The stored index picks the second of the three items, and the matching radio button must be
  // checked.
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(form.RadioGroup1->Items()->Count(), 3);
  ASSERT_NE(form.RadioGroup1->Button(1), nullptr);
  EXPECT_TRUE(form.RadioGroup1->Button(1)->isChecked());

  // A memo whose parent is a button; its owner is still the form.
  EXPECT_EQ(form.Memo1->Parent(), form.eFechar);
  EXPECT_EQ(form.Memo1->Owner(), &form);
  EXPECT_EQ(form.Memo1->Widget()->parentWidget(), form.eFechar->Widget());
  EXPECT_EQ(form.Memo1->Lines()->Text(), QStringLiteral("first\nsecond"));

  // The 8-point "MS Sans Serif" of the description is drawn as DejaVu Sans (condensed, which runs
  // as wide) of the same pixel height.
  const QFont f = form.StaticText1->Widget()->font();
  EXPECT_EQ(f.family(), QStringLiteral("DejaVu Sans Condensed"));
  EXPECT_EQ(f.pixelSize(), 11);
  // Not a tab stop, so TheTabKeyFollowsTabOrder expects it outside the tab chain.
  EXPECT_FALSE(form.StaticText1->TabStop());
}

TEST(StoredWindow, WritesBackExactlyWhatIsStored) {
  TTestWindow form(nullptr);
  // Loading and then writing must give back the resource text exactly, so any property the writer
  // adds, drops, reorders or reformats fails here.
  EXPECT_EQ(WriteComponentText(&form), ResourceText(":/forms/TestWindow.dfm"));
}

TEST(StoredWindow, ShowsCentredWithoutSystemMenuOrCloseBox) {
  TTestWindow form(nullptr);
  form.Show();
  const Qt::WindowFlags flags = form.Widget()->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // OnShow is FormShow, which counts, so one Show gives exactly one call.
  EXPECT_EQ(form.shows, 1);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint centre = form.Widget()->geometry().center();
  // The window's centre must lie within 16 pixels across and 40 pixels up or down of the primary
  // screen's centre.
  EXPECT_NEAR(centre.x(), screen.center().x(), 16);
  EXPECT_NEAR(centre.y(), screen.center().y(), 40);
  EXPECT_TRUE(form.eConfirma->Widget()->isVisible());
  // A control stored as not visible stays hidden when its form is shown.
  EXPECT_FALSE(form.tInicio->Widget()->isVisible());
}

TEST(StoredWindow, AClickOnAButtonRunsItsHandler) {
  TTestWindow form(nullptr);
  form.Show();
  // A real mouse click through Qt runs eConfirmaClick, which halves mRegistros: 100000 / 2 =
  // 50000.
  QTest::mouseClick(form.eConfirma->Widget(), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(form.eCadastro->Text(), QStringLiteral("50000"));
}

TEST(StoredWindow, AnExceptionLeavingAHandlerReachesTheReporterAndTheProgramGoesOn) {
  CaughtExceptions caught;
  TTestWindow form(nullptr);
  form.Show();
  form.fail_in_click = true;
  // The handler throws while Qt is handling the click; the report must arrive through the hook and
  // the window must keep working.
  QTest::mouseClick(form.eConfirma->Widget(), Qt::LeftButton);
  ASSERT_EQ(caught.messages.size(), 1);
  EXPECT_EQ(caught.messages[0], QStringLiteral("EConvertError: 'abc' is not a valid integer value"));
  form.fail_in_click = false;
  QTest::mouseClick(form.eConfirma->Widget(), Qt::LeftButton);
  // The count is 2 because eConfirmaClick counts before it throws, so the failing click was the
  // first.
  EXPECT_EQ(form.clicks, 2);
  EXPECT_EQ(caught.messages.size(), 1);
  // Called from code, the exception passes to the caller.
  form.fail_in_click = true;
  EXPECT_THROW(form.eConfirma->Click(), EConvertError);
}

TEST(StoredWindow, EscapePressesTheCancelButtonAndCloseRunsOnClose) {
  TTestWindow form(nullptr);
  form.Show();
  form.Widget()->activateWindow();
  // Key events go to the active window, so the test waits for activation before sending Escape.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  form.close_action = caNone;  // OnClose keeps the window
  QTest::keyClick(form.Widget(), Qt::Key_Escape);
  // Escape pressed the Cancel button eFechar, whose handler calls Close, and Close ran FormClose
  // once.
  EXPECT_EQ(form.closes, 1);
  EXPECT_TRUE(form.Widget()->isVisible());
  EXPECT_EQ(form.ModalResult(), mrCancel);
  form.close_action = caHide;
  QTest::keyClick(form.Widget(), Qt::Key_Escape);
  EXPECT_EQ(form.closes, 2);
  EXPECT_FALSE(form.Widget()->isVisible());
}

TEST(StoredWindow, CloseWithCaFreeFreesTheWindowAfterTheHandlerReturns) {
  // Created with new and no owner; the QPointer turns null once the window is deleted, which is
  // how the test sees the deferred free.
  QPointer<TTestWindow> form = new TTestWindow(nullptr);
  form->Show();
  form->close_action = caFree;
  QTest::mouseClick(form->eFechar->Widget(), Qt::LeftButton);  // eFecharClick -> Close
  // The deletion is only posted, so the window outlives the click that closed it.
  ASSERT_FALSE(form.isNull());                                  // still there inside the click
  EXPECT_FALSE(form->Widget()->isVisible());
  // Delivering the posted deferred deletions is what destroys the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST(StoredWindow, TheTabKeyFollowsTabOrder) {
  TTestWindow form(nullptr);
  const std::vector<TWinControl*> chain = form.TabChain();
  ASSERT_GE(chain.size(), 4u);
  EXPECT_EQ(chain[0], form.eConfirma);
  EXPECT_EQ(chain[1], form.eFechar);
  EXPECT_EQ(chain[2], form.Memo1);
  EXPECT_EQ(chain[3], form.mRegistros);
  EXPECT_EQ(form.mRegistros->TabOrder(), 2);
  // StaticText1 has TabStop false, so it never appears in the chain.
  EXPECT_EQ(std::count(chain.begin(), chain.end(), static_cast<TWinControl*>(form.StaticText1)), 0);
  // The Qt focus chain must follow the same order.
  EXPECT_EQ(form.eConfirma->Widget()->nextInFocusChain(), form.eFechar->Widget());
  // Moving mRegistros to 0 pushes the controls ahead of it up by one: eConfirma goes from 0 to 1.
  form.mRegistros->SetTabOrder(0);
  EXPECT_EQ(form.TabChain()[0], form.mRegistros);
  EXPECT_EQ(form.eConfirma->TabOrder(), 1);
}

TEST(StoredWindow, ErrorsNameTheResourceTheLineAndTheNameAndNoWindowIsMade) {
  QTemporaryDir dir;
  struct Case {
    const char* change_from;
    const char* change_to;
    const char* message;
  };
  const Case cases[] = {
      {"OnClick = eConfirmaClick", "OnClick = eConfirmaClik",
       "line 96: unknown handler 'eConfirmaClik' for OnClick in TTestWindow"},
      {"object Bevel1: TBevel", "object Bevel1: TBevil", "line 19: unknown class 'TBevil'"},
      {"Kind = dtkTime", "Kind = dtkHora",
       "line 64: invalid value 'dtkHora' for property 'Kind' of tInicio (TDateTimePicker)"},
      {"    CharCase = ecUpperCase", "    CharCas = ecUpperCase",
       "line 44: unknown property 'CharCas' of mRegistros (TMaskEdit)"},
      {"OnShow = FormShow", "OnShow = FormClose",
       "line 17: handler 'FormClose' of TTestWindow does not have the parameters of OnShow"},
      {"    object Memo1: TMemo", "    object Memo1: TEdit",
       "line 113: field 'Memo1' of TTestWindow is a TMemo, not a TEdit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change_to);
    QString text = ResourceText(":/forms/TestWindow.dfm");
    // Asserting that the original piece is present keeps a case from passing on an unchanged
    // resource.
    ASSERT_TRUE(text.contains(c.change_from));
    text.replace(c.change_from, c.change_to);
    // One file serves every case; Truncate drops the text of the previous case.
    const QString path = dir.path() + "/broken.dfm";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    try {
      // The constructor reads the broken file and must throw, so no window object is left behind.
      TTestWindow form(nullptr, path);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      // The message begins with the file path, then a comma, then the position and the name at
      // fault.
      EXPECT_EQ(e.Message(), path + ", " + c.message);
    }
  }
}

}  // namespace
