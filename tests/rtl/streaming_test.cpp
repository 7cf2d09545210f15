/*
 * Reads stored form descriptions into the test components and writes them back, checking values,
 * owners and parents, references, handlers, Loaded order, error messages, inherited descriptions
 * and the class registry. Reading takes two steps: ParseStoredObject turns text into a tree, and
 * ReadComponent applies that tree to an existing root, creating children by registered class name.
 * WriteComponentText must reproduce kForm exactly, so kForm lists properties in the writer's
 * order. The namespace-scope initializer registers the classes before any test runs.
 */
#include "rtl/streaming.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "qt_print.h"
#include "test_components.h"

namespace {

// The comma expression yields a bool so that registration can run in a namespace-scope initializer
// during static initialization.
const bool registered = (RegisterClasses<TTestControl, TTestForm, TTestFormChild>(), true);

// Every kind of value, in the writer's order, so that it reads back to the same text.
const char* const kForm = R"(object Form1: TTestForm
  Left = -8
  Ratio = 0.25
  Caption = 'Teste de Desempenho '#231#227'o ''x'''
  Font.Name = 'Tahoma'
  Font.Height = -13
  Font.Style = [fsBold, fsItalic]
  object Panel1: TTestControl
    Left = 5
    Align = alTop
    Font.Name = 'MS Sans Serif'
    Font.Height = -11
    Font.Style = []
    Buddy = Button1
    Data = {
      00FF10}
    object Button1: TTestControl
      Left = 10
      Caption = '&Confirma'
      Enabled = False
      Align = alClient
      Font.Name = 'MS Sans Serif'
      Font.Height = -11
      Font.Style = []
      Lines.Strings = (
        'select *'
        'from teste'
        '')
      Columns = <
        item
          Caption = 'CODIGO'
          Width = 40
        end
        item
          Caption = ''
          Width = 64
        end>
      Buddy = Form1
      OnClick = Button1Click
    end
  end
  object TTestControl
    Left = 3
    Font.Name = 'MS Sans Serif'
    Font.Height = -11
    Font.Style = []
  end
end
)";

// Creates a fresh root with no owner and fills it from text; 'test.dfm' is the source name the
// error messages cite. If reading throws, the unique_ptr frees the partly read form.
std::unique_ptr<TTestForm> ReadForm(const QString& text) {
  auto form = std::make_unique<TTestForm>(nullptr);
  ReadComponent(form.get(), ParseStoredObject(text, "test.dfm"), "test.dfm");
  return form;
}

TEST(StoredForm, ReadsEveryKindOfValueAndWritesBackTheSameText) {
  (void)registered;
  auto form = ReadForm(kForm);
  ASSERT_NE(form->Button1, nullptr);
  ASSERT_NE(form->Panel1, nullptr);
  EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
  // Quoted parts are joined with #nnn character codes, and a doubled quote inside quotes stands
  // for one quote.
  EXPECT_EQ(form->caption, QString::fromUtf8("Teste de Desempenho ção 'x'"));
  EXPECT_EQ(form->left, -8);
  EXPECT_DOUBLE_EQ(form->ratio, 0.25);
  EXPECT_EQ(form->Font()->name, QStringLiteral("Tahoma"));
  EXPECT_EQ(form->Font()->style, TTestFont::fsBold | TTestFont::fsItalic);

  TTestControl* b = form->Button1;
  EXPECT_EQ(b->Owner(), form.get());
  EXPECT_EQ(b->parent, form->Panel1);  // parent: the enclosing object; owner: the root
  EXPECT_EQ(form->Panel1->parent, form.get());
  EXPECT_FALSE(b->enabled);
  EXPECT_EQ(b->align, TTestControl::alClient);
  EXPECT_EQ(b->Lines()->Text(), QStringLiteral("select *\nfrom teste\n"));
  ASSERT_EQ(b->Columns()->Count(), 2);
  EXPECT_EQ(static_cast<TTestColumn*>(b->Columns()->Items(0))->caption, QStringLiteral("CODIGO"));
  EXPECT_EQ(b->buddy, form.get());
  // A reference to a component further down the text is resolved once the whole form is read.
  EXPECT_EQ(form->Panel1->buddy, b);
  EXPECT_EQ(form->Panel1->data, QByteArray::fromHex("00FF10"));
  // The root owns Panel1, Button1 and the unnamed TTestControl, which sits at index 2 with an
  // empty name.
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(form->Components(2)->Name(), QString());

  ASSERT_TRUE(b->on_click);
  // OnClick was bound by name to the form's Button1Click, so calling it must reach the form with
  // Button1 as sender.
  b->on_click(b);
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->last_sender, b);

  // The round trip must match to the character, including the re-encoded Caption and the hex Data
  // block.
  EXPECT_EQ(WriteComponentText(form.get()), QString::fromUtf8(kForm));
}

TEST(StoredForm, LoadedRunsOnceForEveryComponentAfterAllReferencesAreSet) {
  auto form = std::make_unique<TTestForm>(nullptr);
  QStringList log;
  form->load_log = &log;
  // The log pointer of the children is set through the form's own Loaded order: root first.
  ReadComponent(form.get(), ParseStoredObject(kForm, "test.dfm"), "test.dfm");
  // Each component's loaded counter must be exactly one, and Loading() must be false again once
  // ReadComponent returns.
  EXPECT_EQ(form->loaded, 1);
  EXPECT_EQ(form->Button1->loaded, 1);
  EXPECT_EQ(form->Panel1->loaded, 1);
  EXPECT_FALSE(form->Loading());
  EXPECT_FALSE(form->Button1->Loading());
  EXPECT_EQ(log, QStringList{"Form1"});
}

TEST(StoredForm, AReferenceIsDroppedWhenItsComponentIsFreed) {
  auto form = ReadForm(kForm);
  TTestControl* panel = form->Panel1;
  delete form->Button1;
  // Freeing Button1 clears Panel1's Buddy instead of leaving it pointing at freed memory.
  EXPECT_EQ(panel->buddy, nullptr);
}

TEST(StoredForm, StringsWithCodesAndContinuations) {
  // '+' joins string parts across lines, #13#10 are decimal codes, #$41 is a hexadecimal code
  // giving 'A', and '''' is one quote.
  auto form = ReadForm("object F: TTestForm\n  Caption = 'a'#13#10'b' +\n    'c'#$41''''\nend\n");
  EXPECT_EQ(form->caption, QStringLiteral("a\r\nbcA'"));
  // The writer stores the caption on one line, control characters as codes and the printable rest
  // in quotes, and writes Left and Font even though the text did not set them.
  EXPECT_EQ(WriteComponentText(form.get()),
            QStringLiteral("object F: TTestForm\n  Left = 0\n  Caption = 'a'#13#10'bcA'''\n"
                           "  Font.Name = 'MS Sans Serif'\n  Font.Height = -11\n"
                           "  Font.Style = []\nend\n"));
}

TEST(StoredForm, ErrorsNameTheSourceTheLineAndTheName) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"object F: TTestForm\n  object B: TNoSuchClass\n  end\nend\n",
       "test.dfm, line 2: unknown class 'TNoSuchClass'"},
      {"object F: TTestForm\n  Left = 1\n  Colour = 3\nend\n",
       "test.dfm, line 3: unknown property 'Colour' of F (TTestForm)"},
      {"object F: TTestForm\n  object Button1: TTestControl\n    Font.Size = 3\n  end\nend\n",
       "test.dfm, line 3: unknown property 'Size' of Button1 (TTestControl).Font"},
      {"object F: TTestForm\n  Align = alMiddle\nend\n",
       "test.dfm, line 2: invalid value 'alMiddle' for property 'Align' of F (TTestForm)"},
      {"object F: TTestForm\n  Left = 'x'\nend\n",
       "test.dfm, line 2: invalid value 'x' for property 'Left' of F (TTestForm)"},
      {"object F: TTestForm\n  Left = 99999999999\nend\n",
       "test.dfm, line 2: invalid value '99999999999' for property 'Left' of F (TTestForm)"},
      {"object F: TTestForm\n  Font.Style = [fsBold, fsHuge]\nend\n",
       "test.dfm, line 2: invalid value 'fsHuge' for property 'Style' of F (TTestForm).Font"},
      {"object F: TTestForm\n  OnClick = NoSuchHandler\nend\n",
       "test.dfm, line 2: unknown handler 'NoSuchHandler' for OnClick in TTestForm"},
      {"object F: TTestForm\n  OnClick = WrongShape\nend\n",
       "test.dfm, line 2: handler 'WrongShape' of TTestForm does not have the parameters of OnClick"},
      {"object F: TTestForm\n\n  Buddy = Nobody\nend\n",
       "test.dfm, line 3: unknown component 'Nobody' for property 'Buddy'"},
      {"object F: TTestForm\n  Secret = 'x'\nend\n", nullptr},  // not stored, but it may be read
      {"object F: TTestForm\n  Left = 1\n", "test.dfm, line 3: 'end' expected"},
      {"object F: TTestForm\n  Caption = 'open\nend\n", "test.dfm, line 2: unterminated string"},
      {"object F: TTestForm\n  Data = {0F0}\nend\n", "test.dfm, line 2: odd number of hexadecimal digits"},
      {"object F: TOther\nend\n", "test.dfm, line 1: the description is of class 'TOther', not of TTestForm"},
      {"object F: TTestForm\n  object A: TTestControl\n  end\n  object a: TTestControl\n  end\nend\n",
       "test.dfm, line 4: duplicate component name 'a'"},
      {"object F: TTestForm\n  inherited Z: TTestControl\n  end\nend\n",
       "test.dfm, line 2: unknown inherited component 'Z'"},
      {"object F: TTestForm\nend\ngarbage", "test.dfm, line 3: text after the final 'end'"},
      {"object F: TTestForm\n  Lines.Strings = (", "test.dfm, line 2: ')' expected"},
  };
  // Each case either reads without error (message null) or throws EReadError whose message starts
  // with the source and the line of the offending text; nested properties are named as 'Button1
  // (TTestControl).Font'.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadForm(c.text);
      EXPECT_EQ(c.message, nullptr);
    } catch (const EReadError& e) {
      ASSERT_NE(c.message, nullptr) << qPrintable(e.Message());
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
    }
  }
}

TEST(StoredForm, ComponentsWithoutAPositionKeepTheirDesignerPlace) {
  const QString text =
      "object F: TTestForm\n  Left = 0\n  Font.Name = 'MS Sans Serif'\n  Font.Height = -11\n"
      "  Font.Style = []\n  object C: TComponent\n    Left = 24\n    Top = 8\n  end\nend\n";
  // TComponent is registered so the text can create one; its Left and Top are read into DesignInfo
  // and written back unchanged.
  RegisterClass<TComponent>();
  auto form = ReadForm(text);
  ASSERT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Components(0)->DesignInfo(), QPoint(24, 8));
  EXPECT_EQ(WriteComponentText(form.get()), text);
}

TEST(StoredForm, DeepNestingIsAnErrorNotACrash) {
  // 100000 open parentheses must end in EParserError from the parser rather than exhaust the
  // stack.
  const QString deep = "object F: TTestForm\n  Lines.Strings = " + QString(100000, '(') + "\nend\n";
  EXPECT_THROW(ParseStoredObject(deep, "deep.dfm"), EParserError);
}

TEST(StoredForm, AnErrorOfASetterKeepsItsClassAndGetsThePlace) {
  try {
    ReadForm("object F: TTestForm\n\n  Count = -1\nend\n");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("test.dfm, line 3: negative count"));
  }
}

TEST(StoredForm, AFailedReadFreesWhatItCreated) {
  auto form = std::make_unique<TTestForm>(nullptr);
  EXPECT_THROW(ReadComponent(form.get(),
                             ParseStoredObject("object F: TTestForm\n  object Button1: TTestControl\n  end\n"
                                               "  object X: TNoSuchClass\n  end\nend\n",
                                               "t"),
                             "t"),
               EReadError);
  EXPECT_EQ(form->ComponentCount(), 1);  // still owned by the root, freed with it
}

TEST(StoredForm, InheritedDescriptionsChangeWhatTheAncestorCreated) {
  QTemporaryDir dir;
  const QString base = dir.path() + "/base.dfm";
  const QString child = dir.path() + "/child.dfm";
  auto write = [](const QString& path, const char* text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(base,
        "object Form1: TTestForm\n  Left = 1\n  object Button1: TTestControl\n    Left = 2\n  end\nend\n");
  write(child,
        "inherited Form1: TTestFormChild\n  Ratio = 2.0\n  inherited Button1: TTestControl\n    Left = 7\n  "
        "end\n"
        "  object Panel1: TTestControl\n  end\nend\n");
  // Registers base.dfm as the description of TTestForm; reading child.dfm, whose root is
  // 'inherited', applies that ancestor first and then the child's changes.
  RegisterClassDescription("TTestForm", base);
  TTestFormChild form(nullptr);
  ReadComponentRes(&form, child);
  // Left = 1 comes from the ancestor, Ratio from the child, Button1's Left of 2 is overridden to
  // 7, and Panel1 is added, giving two components.
  EXPECT_EQ(form.left, 1);
  EXPECT_DOUBLE_EQ(form.ratio, 2.0);
  ASSERT_NE(form.Button1, nullptr);
  EXPECT_EQ(form.Button1->left, 7);
  EXPECT_NE(form.Panel1, nullptr);
  EXPECT_EQ(form.ComponentCount(), 2);

  TTestForm other(nullptr);
  // A missing description file is reported as EReadError.
  EXPECT_THROW(ReadComponentRes(&other, dir.path() + "/missing.dfm"), EReadError);
}

TEST(ClassRegistry, FindsClassesByNameWithoutRegardToCase) {
  EXPECT_NE(FindClass("ttestcontrol"), nullptr);
  EXPECT_EQ(FindClass("TNothing"), nullptr);
  TTestForm owner(nullptr);
  // Creates by registered name with the given owner.
  TComponent* c = CreateComponentByClassName("TTestControl", &owner);
  EXPECT_EQ(c->Owner(), &owner);
  EXPECT_EQ(c->ClassName(), QStringLiteral("TTestControl"));
  EXPECT_THROW(CreateComponentByClassName("TNothing", &owner), EClassNotFound);
  RegisterClass<TTestControl>();  // again: harmless
}

}  // namespace
