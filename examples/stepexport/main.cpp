#include <cstdio>
int main() {
  std::fprintf(stderr, "stepexport: no export task has landed yet; nothing written\n");
  return 0;
}
