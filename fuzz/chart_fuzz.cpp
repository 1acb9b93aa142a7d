// The chart reader on arbitrary bytes. The first byte picks players, courses and format; the
// rest is the chart file. Any inconsistency in the result aborts. The JSON dump, which costs
// more than the read, has a target of its own (chart_dump_fuzz).
#include <cstddef>
#include <cstdint>

#include "chart_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kb::fuzz::ChartInput input;
  input.Read(data, size);
  return 0;
}
