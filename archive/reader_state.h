// The reader's copy of one extraction's request.
#pragma once

namespace rarextract {

struct ReaderState {
    char memberName[260];
    char archiveName[256];
    char password[256];  // zeroed when the extraction ends
};

extern ReaderState reader;

}  // namespace rarextract
