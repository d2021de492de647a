// vraxhost: the host program of the stand-in machine.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "vraxhost: not ready\n");
  return 2;
}
