// The PCX reader on arbitrary bytes: load, read every line, release.
#include "TouchLines.h"
#include "image/CPCX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzing::PcxTooBig(data, size))
        return -1;  // see kMaxPcxCost; -1 keeps it out of the corpus
    fuzzing::LoadAndTouch<CPCX>(data, size);
    return 0;
}
