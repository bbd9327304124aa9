/*
 * Maps each extraction result to a fixed English text; the strings are literals, so callers
 * neither free them nor worry about their lifetime.
 */
#include "archive/extract_reason.h"

namespace rarextract {

const char* reasonText(ExtractReason reason) {
    // Without a default label, compilers that check enum switches can warn when a new
    // ExtractReason has no text here.
    switch (reason) {
    case ExtractReason::Ok: return "extracted";
    case ExtractReason::NoRequest: return "no member or archive named";
    case ExtractReason::NameTooLong: return "member or archive name too long";
    case ExtractReason::PasswordTooLong: return "password longer than 255 characters";
    case ExtractReason::CannotOpen: return "cannot open the archive";
    case ExtractReason::NotAnArchive: return "not an archive (too short)";
    case ExtractReason::OldFormat: return "old archive format, not supported";
    case ExtractReason::UnknownFormat: return "not an archive (unknown marker)";
    case ExtractReason::OutOfMemory: return "out of memory";
    case ExtractReason::SubBlock: return "a sub-block comes first, not supported";
    case ExtractReason::UnknownMethod: return "unknown compression method";
    case ExtractReason::ImplausibleSize: return "damaged header: unpacked size too large for its packed data";
    case ExtractReason::DamagedHeader: return "damaged header: the archive breaks off before the member";
    case ExtractReason::MemberMissing: return "member missing";
    case ExtractReason::NoPassword: return "encrypted member, no password given";
    // checkMember picks this for an encrypted member that fails its check with a password given,
    // so damaged packed data in such a member is reported the same way.
    case ExtractReason::WrongPassword: return "wrong password (CRC error)";
    case ExtractReason::DataCutShort: return "CRC error: the packed data ends before the member is complete";
    case ExtractReason::Overrun: return "CRC error: the data decodes to more than the member's size";
    case ExtractReason::CrcMismatch: return "CRC error";
    }
    // Reached only by a value outside the enumerators, such as a bad cast, so the result is never
    // null.
    return "unknown failure";
}

}  // namespace rarextract
