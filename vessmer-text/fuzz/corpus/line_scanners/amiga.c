#include <exec/types.h>
/* open
   still */ static ULONG __chip data[4];
int main(void) {
  STRPTR s = "a\"b"; // c
loop: return 0x1p-3 + 1e+5;
}
