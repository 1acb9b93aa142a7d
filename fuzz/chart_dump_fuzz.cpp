// The chart dump on every chart the reader takes from arbitrary bytes (the input as for
// chart_fuzz): the dump never crashes and never comes out empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/chart_dump.h"
#include "chart_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kb::fuzz::ChartInput input;
  if (input.Read(data, size) && kb::ChartDumpJson(input.set, input.players, input.song).empty())
    std::abort();
  return 0;
}
