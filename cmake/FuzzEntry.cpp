// libFuzzer's entry for a fuzz function shared with a test program: the test program calls the
// function over its fixtures, and a fuzzer built from it calls it over generated inputs.

#include <cstddef>
#include <cstdint>

int QX_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QX_FUZZ_ENTRY(data, size);
}
