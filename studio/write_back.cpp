#include "studio/write_back.h"

namespace studio {

WriteBack planWriteBack(const ShowModel&) { return {false, {}, {}, "not implemented yet"}; }
WriteBack saveEdits(const ShowModel&) { return {false, {}, {}, "not implemented yet"}; }

}  // namespace studio
