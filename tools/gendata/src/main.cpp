// gendata DIR [SCALE] [SEED]: writes the sample DBF tables into DIR.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gendata/gendata.h"

// Only DIR is required; SCALE and SEED are optional, so two to four argv entries are accepted, and
// anything else prints usage and exits with 2.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s DIR [SCALE=1] [SEED=1]\n", argv[0]);
    return 2;
  }
  double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  unsigned long long seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  // Written as !(scale > 0) so NaN is rejected too; atof returns 0 for non-numeric text, which
  // this check also rejects.
  if (!(scale > 0) || scale > 1000) {
    std::fprintf(stderr, "scale must be above 0 and at most 1000\n");
    return 2;
  }
  auto st = pendrel::gendata::WriteSample(argv[1], scale, seed);
  if (!st.ok()) {
    std::fprintf(stderr, "%s\n", st.ToString().c_str());
    return 1;
  }
  return 0;
}
