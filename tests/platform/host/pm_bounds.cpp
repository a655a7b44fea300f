// A property file of many sibling nodes, each with a property, read and
// looked up: CTest runs it under a CPU-time limit that a reader walking the
// siblings for every new name would pass by far.
//
//   zv_pm_bounds N   N nodes under the root
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pm.h"

int main(int argc, char** argv) {
  const int n = argc == 2 ? std::atoi(argv[1]) : 0;
  if (n <= 0) {
    std::fprintf(stderr, "usage: zv_pm_bounds N\n");
    return 2;
  }
  PM_Drc_Writer w;
  for (int i = 0; i < n; ++i) w.begin_node("n" + std::to_string(i)).int_property("v", i).end_node();
  PM_Object tree{HT_Smart_Pointer<HT_Error_Handler>()};
  try {
    tree.load_text(w.text(), u"many.drc", u"\\");
  } catch (PM_Error* e) {
    std::fprintf(stderr, "%s\n", e->what());
    delete e;
    return 1;
  }
  if (tree.child_nodes(u"\\").size() != static_cast<std::size_t>(n)) return 1;
  long last = -1;
  const std::string path = "\\n" + std::to_string(n - 1) + "\\v";
  const std::u16string wide(path.begin(), path.end());
  if (!tree.get_int(wide.c_str(), last) || last != n - 1) return 1;
  std::printf("%d nodes read\n", n);
  return 0;
}
