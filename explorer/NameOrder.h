#pragma once
// NameOrder: the order in which the send-data explorer lists the names of one folder: ascending,
// ignoring the case of the ASCII letters. File names on Linux are bytes (UTF-8 by convention); only
// the bytes A-Z are folded, which never touches a multibyte sequence because UTF-8 continuation
// and lead bytes all lie above 0x7F. Pure functions; any thread.
#include <string_view>

namespace wirelisk::explorer {

class NameOrder {
public:
    // Negative, zero or positive as `a` sorts before, with or after `b` with case ignored.
    static int compareIgnoringCase(std::string_view a, std::string_view b);

    // The strict order used for sorting: case-insensitive first; names equal but for case fall
    // back to their bytes, so "A" and "a" always come out in the same order.
    static bool less(std::string_view a, std::string_view b);
};

} // namespace wirelisk::explorer
