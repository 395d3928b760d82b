// The PCX reader on arbitrary bytes: load, read every line, release.
#include "FuzzInput.h"
#include "TouchLines.h"
#include "image/CPCX.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::SilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzing::PcxTooBig(data, size))
        return -1;  // see kMaxPcxCost; -1 keeps it out of the corpus
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    CPCX reader;
    if (reader.LoadFromStream(input.file))
        fuzzing::TouchLines(reader);
    reader.Release();
    fuzzing::FreeInput(input);
    return 0;
}
