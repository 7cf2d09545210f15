/*
 * Lets a connection's parameter lines be stored the way a string list stores them. Writing goes
 * through a filer wrapper that empties the value of each line named Password, while reading passes
 * through unchanged.
 */
#include "connection_params.h"

#include "rtl/streaming.h"

namespace {

// Passes every property on, blanking the value of Password lines in what the writer gets.
class PasswordMaskingFiler : public TFiler {
 public:
  explicit PasswordMaskingFiler(TFiler* inner) : inner_(inner) {}
  void DefineProperty(const QString& name, ReadProc read, WriteProc write, bool has_data) override {
    inner_->DefineProperty(
        name, std::move(read),
        [write = std::move(write)] {
          // The wrapper calls the list's own writer first, then edits the lines it produced before
          // the real filer stores them.
          TStoredValue value = write();
          for (TStoredValue& line : value.list) {
            const qsizetype eq = line.text.indexOf(QLatin1Char('='));
            // Names match after trimming and ignoring case, so " password =x" is stored as "
            // password =". A line without '=' is left as it is.
            if (eq >= 0 && line.text.left(eq).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
              line.text.truncate(eq + 1);
          }
          return value;
        },
        has_data);
  }

 private:
  TFiler* inner_;
};

}  // namespace

void TConnectionParams::DefineProperties(TFiler* filer) {
  PasswordMaskingFiler masking(filer);
  TStringList::DefineProperties(&masking);
}
