// doctest's own main: it prints the counts and fails the run on any failure.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
