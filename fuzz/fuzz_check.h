#pragma once
// A broken invariant stops the fuzzer on the spot, so libFuzzer keeps the
// input that broke it. Invariants are what a crash-only run would miss.

#include <cstdio>

#define FUZZ_CHECK(condition, what)                                                             \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "invariant broken: %s\n  check: %s\n  at %s:%d\n", what, #condition, \
                   __FILE__, __LINE__);                                                         \
      __builtin_trap();                                                                         \
    }                                                                                           \
  } while (0)
