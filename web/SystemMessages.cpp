// The system's reasons in the words the Linux tool prints them. The wasm C
// library words a few errors differently ("I/O error", "Invalid seek"), and
// the node command must print exactly what the native tool prints; strerror
// is wrapped (-Wl,--wrap=strerror) to give glibc's texts for the errors a run
// can meet.
#include <cerrno>
#include <cstring>

extern "C" char* __real_strerror(int error);

extern "C" char* __wrap_strerror(int error)
{
    switch (error) {
    case EIO: return const_cast<char*>("Input/output error");
    case ESPIPE: return const_cast<char*>("Illegal seek");
    case ENAMETOOLONG: return const_cast<char*>("File name too long");
    case ELOOP: return const_cast<char*>("Too many levels of symbolic links");
    case ENXIO: return const_cast<char*>("No such device or address");
    case ETXTBSY: return const_cast<char*>("Text file busy");
    default: return __real_strerror(error);
    }
}
