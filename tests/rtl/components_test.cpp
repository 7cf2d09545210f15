#include <gtest/gtest.h>

#include <QStringList>

#include "qt_print.h"
#include "rtl/classes.h"
#include "rtl/sysutils.h"

namespace {

// Logs its own destruction.
class TLogged : public TComponent {
 public:
  TLogged(TComponent* owner, const QString& name, QStringList* log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  ~TLogged() override { *log_ << Name(); }

 private:
  QStringList* log_;
};

TEST(TComponent, AnOwnerFreesWhatItOwnsLastInsertedFirst) {
  QStringList freed;
  {
    TComponent form(nullptr);
    new TLogged(&form, "a", &freed);
    auto* b = new TLogged(&form, "b", &freed);
    new TLogged(b, "b1", &freed);  // owned by b, freed with it
    new TLogged(&form, "c", &freed);
    ASSERT_EQ(form.ComponentCount(), 3);
    EXPECT_EQ(form.FindComponent("B"), b);  // names compare without regard to case
    EXPECT_EQ(b->Owner(), &form);

    delete form.FindComponent("a");  // freed on its own: it leaves its owner's list
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(form.FindComponent("a"), nullptr);
    EXPECT_EQ(freed, QStringList{"a"});
  }
  // b logs before its base class frees what b owns.
  EXPECT_EQ(freed, QStringList({"a", "c", "b", "b1"}));
}

TEST(TComponent, NamesAreUniqueAmongTheComponentsOfOneOwner) {
  QStringList freed;
  TComponent form(nullptr);
  new TLogged(&form, "Table1", &freed);
  auto* other = new TLogged(&form, "Table2", &freed);
  EXPECT_THROW(other->SetName("TABLE1"), EComponentError);
  EXPECT_EQ(other->Name(), QStringLiteral("Table2"));
  other->SetName("Table3");
  EXPECT_EQ(form.FindComponent("table3"), other);
  TComponent elsewhere(nullptr);
  EXPECT_NO_THROW(TLogged(&elsewhere, "Table1", &freed));  // another owner's names do not count
}

}  // namespace
