// The whole extraction on arbitrary bytes: probes, load, size check, key and
// list decoding, output.
#include "FuzzInput.h"
#include "TouchLines.h"
#include "app/Driver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzing::PcxTooBig(data, size))
        return -1;  // see kMaxPcxCost; -1 keeps it out of the corpus
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    const int exitCode = ExtractGrfidsFromStream(input.file);  // closes the file
    fuzzing::FreeInput(input);
    if (exitCode != kExitSuccess && exitCode != kExitFailure)
        std::abort();
    return 0;
}
