#pragma once
// FilterEditing: the rules of the filter list's editors, kept apart from their widgets: the
// "Setting" column's text, moving an entry, reading the port and hexadecimal fields as typed, and
// the checks the entry and byte condition dialogs make before they take what was typed.
// Plain values and free functions; any thread.
#include "capture/PacketFilter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wirelisk::capture {

// What an entry requires, joined with ",": "SourceIP=a.b.c.d", "DestIP=...", "Protcol=TCP" (UDP,
// ICMP, IGMP, or "Unknown" for an index out of range), "SourcePort=n", "DestPort=n" and
// "FreeByte" when it has a byte condition; only the parts that are set. ASCII.
std::string filterSettingText(const FilterEntry& entry);

// "%08X:%02X": a byte condition as its delete question names it.
std::string byteConditionText(const ByteCondition& condition);

// Moves items[index] one place up (step -1) or down (step +1); false, and nothing moved, at either
// end or for an index outside the list.
template <class T>
bool moveListItem(std::vector<T>& items, std::size_t index, int step)
{
    if (index >= items.size() || (step != -1 && step != 1))
        return false;
    if (step < 0 ? index == 0 : index + 1 == items.size())
        return false;
    const std::size_t other = step < 0 ? index - 1 : index + 1;
    std::swap(items[index], items[other]);
    return true;
}

// A port field read as a decimal number: empty is 0 (any port); nullopt for a value above 65535
// or a character that is not a digit.
std::optional<std::uint16_t> parsePortText(std::string_view text);

// A hexadecimal field: 0-9, A-F and a-f add four bits each (the highest bits drop off past eight
// digits); any other character makes the whole value 0.
std::uint32_t parseHexText(std::string_view text);

// Whether another condition than conditions[except] already uses `offset`.
bool byteOffsetTaken(const std::vector<ByteCondition>& conditions, std::uint32_t offset,
                     std::optional<std::size_t> except = std::nullopt);

// Why a dialog refuses what was typed; messageId() gives the catalog text to show.
enum class FilterEditProblem : std::int32_t {
    None = 0,
    BadPort = 1,     // a port above 65535
    NoSetting = 2,   // an entry without any condition, or an empty byte condition field
    DuplicateOffset = 3, // a byte condition on an offset the entry already tests
};
int filterEditProblemMessageId(FilterEditProblem problem);

// The entry dialog's OK: reads the two port fields into `entry` and checks, in this order, that
// both ports lie in 0..65535 and that the entry has at least one condition. `entry` is changed
// only when None is returned.
FilterEditProblem finishFilterEntry(FilterEntry& entry, std::string_view sourcePortText, std::string_view destPortText);

// The byte condition dialog's OK: both fields non-empty, then the offset free among `conditions`
// (the one at `editing` excepted). `out` is set only when None is returned.
FilterEditProblem readByteCondition(std::string_view offsetText, std::string_view valueText,
                                    const std::vector<ByteCondition>& conditions, std::optional<std::size_t> editing,
                                    ByteCondition& out);

} // namespace wirelisk::capture
