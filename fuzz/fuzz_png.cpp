// The PNG reader on arbitrary bytes: load, read every line, release.
#include "FuzzInput.h"
#include "TouchLines.h"
#include "image/CPNG.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::SilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    CPNG reader;
    if (reader.LoadFromStream(input.file))
        fuzzing::TouchLines(reader);
    reader.Release();
    fuzzing::FreeInput(input);
    return 0;
}
