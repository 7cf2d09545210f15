// GoogleTest main with the application object the window needs (offscreen under ctest).
#include <gtest/gtest.h>

#include "vcl/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize(argc, argv);
  return RUN_ALL_TESTS();
}
