// The whole extraction on arbitrary bytes: probes, load, size check, key and
// list decoding, output. A run that prints the digit key must succeed; any
// other must fail, having printed an "ERROR: " line or nothing at all (a
// file of no known kind).
#include "FuzzInput.h"
#include "app/Driver.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzing::PcxTooBig(data, size))
        return -1;  // see kMaxPcxCost; -1 keeps it out of the corpus
    fuzzing::StartCapturingOutput();
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    const int exitCode = ExtractGrfidsFromStream(input.file);  // closes the file
    fuzzing::FreeInput(input);
    const std::string output = fuzzing::CapturedOutput();

    const bool printedKey = output.find("-------- Palette indexes: --------\n") != std::string::npos;
    const bool refused = output.empty() || output.find("ERROR: ") != std::string::npos;
    if (exitCode != (printedKey ? kExitSuccess : kExitFailure) || (!printedKey && !refused))
        std::abort();
    return 0;
}
