// Prints the raw Henke (1993) tables that libcctbx embeds, one table per symbol
// given on the command line: a line "<symbol> <rows>", then one line
// "<energy eV> <f1> <f2>" per row, each float written with %.9g.
// cctbx's own interface only interpolates, so the arrays are taken from the
// library's exported symbols cctbx::eltbx::henke::table_data::<symbol>.
#include <cctbx/eltbx/fp_fdp.h>
#include <cstdio>
#include <dlfcn.h>
#include <string>

int main(int argc, char** argv)
{
  using cctbx::eltbx::anomalous::e_fp_fdp;
  for (int i = 1; i < argc; ++i) {
    const std::string symbol = argv[i];
    const std::string mangled = "_ZN5cctbx5eltbx5henke10table_data" +
                                std::to_string(symbol.size()) + symbol + "E";
    const auto* rows = static_cast<const e_fp_fdp*>(dlsym(RTLD_DEFAULT, mangled.c_str()));
    if (rows == nullptr) {
      std::fprintf(stderr, "no Henke table for %s\n", symbol.c_str());
      return 1;
    }
    int count = 0;
    while (rows[count].e != 0) ++count;
    std::printf("%s %d\n", symbol.c_str(), count);
    for (int r = 0; r < count; ++r)
      std::printf("%.9g %.9g %.9g\n", rows[r].e, rows[r].fp, rows[r].fdp);
  }
  return 0;
}
