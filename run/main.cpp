#include <cstdio>

int main() {
  std::fputs("ruxa: not yet built\n", stderr);
  return 1;
}
