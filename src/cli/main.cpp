// kvtimg: the command-line front end over the create, restore and clone runs.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts(
      "usage: kvtimg create [--level low|medium|high|none|raw] [--virtual] "
      "[--valid-partitions] [--retries N] [--log] SOURCE IMAGE\n"
      "       kvtimg restore IMAGE TARGET\n"
      "       kvtimg clone [--log] SOURCE DEST\n"
      "       kvtimg info [--verify] IMAGE");
  return 2;
}
