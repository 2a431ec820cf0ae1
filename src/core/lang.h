// Header texts are stored in German; this gives the form shown in the running language.
#pragma once

#include <string>
#include <string_view>

namespace orvel {

// In English the German words of header texts become English ones; in German only the
// older spelling "Daenemark" is mended. The stored text itself is never changed.
std::string localize_info_text(std::string_view text);

}  // namespace orvel
