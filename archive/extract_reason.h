// Why an extraction ended as it did: one value per cause, each with a short text for the
// tools' messages. The debug log keeps its own, more detailed entries.
#pragma once
#include <cstdint>

namespace rarextract {

enum class ExtractReason : std::uint8_t {
    Ok,
    NoRequest,        // no member or archive name, or nowhere to put the result
    NameTooLong,      // member name over 259 or archive name over 255 characters
    PasswordTooLong,  // over 255 characters
    CannotOpen,
    NotAnArchive,     // too short for a marker and main header
    OldFormat,
    UnknownFormat,    // any other marker
    OutOfMemory,
    SubBlock,         // a sub-block before the member ends the scan
    UnknownMethod,    // version needed to unpack outside 13 to 20
    ImplausibleSize,  // an unpacked size the packed data cannot make
    DamagedHeader,    // the block chain breaks before the member
    MemberMissing,
    NoPassword,       // encrypted member, no password given
    WrongPassword,    // encrypted member whose check failed with the password given
    DataCutShort,     // the packed data ends before the member is complete
    Overrun,          // decoding produced more than the member's size
    CrcMismatch,
};

const char* reasonText(ExtractReason reason);

}  // namespace rarextract
