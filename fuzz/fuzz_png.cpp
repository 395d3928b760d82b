// The PNG reader on arbitrary bytes: load, read every line, release.
#include "TouchLines.h"
#include "image/CPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::LoadAndTouch<CPNG>(data, size);
    return 0;
}
