// Writes the tests' own skin pictures into FOLDER/img, for the real-window test of the play
// screen.
#include <cstdio>

#include "test_skin.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_test_skin FOLDER\n");
    return 2;
  }
  kb::test::WriteTestSkin(argv[1]);
  return 0;
}
