#include "platform/lua4/front/translate.h"

namespace lua4 {

Translation translate(std::string_view source, std::string_view) {
    Translation t;
    t.ok = true;
    t.code.assign(source);
    return t;
}

}  // namespace lua4
