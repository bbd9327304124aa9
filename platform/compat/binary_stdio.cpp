// Windows programs: the standard streams carry bytes as they are (no CR LF for LF), as on
// Linux, so that `demo-rar x -o -` writes the member itself and the tools print the same text.
#include <fcntl.h>
#include <io.h>

namespace {

struct BinaryStandardStreams {
    BinaryStandardStreams() {
        _setmode(0, _O_BINARY);
        _setmode(1, _O_BINARY);
        _setmode(2, _O_BINARY);
    }
} g_binaryStandardStreams;

}  // namespace
