// Every test leaves the process as it found it: the whole suite also runs as one process, in
// a shuffled order, so whatever one test leaves behind (a seam still pointing at its stand-in,
// a file in the shared home, a window still up, an event loop ended for good, a sound still
// playing) would change what a later test sees. This listener looks after each test and fails
// the test that left something, naming it, then puts it back so the next test starts clean.
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

void InstallIsolationCheck();

}  // namespace testsupport
