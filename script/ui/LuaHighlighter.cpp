/*
 * Colours a line in two passes over one colour vector. A word pass gives each run of ASCII letters
 * and digits the colour of the first word set that holds it. A quote-aware scan then paints
 * everything from an unquoted "--" to the line's end in the comment colour, over what the word
 * pass wrote. Both passes step over double-byte characters whole.
 */
#include "script/ui/LuaHighlighter.h"

namespace wirelisk::script {
namespace {

const char* const kKeywords[] = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if",
    "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};

const char* const kApiNames[] = {"Logput", "SetTimer", "KillTimer", "Disconnect", "GetEditorData", "SetEditorData",
    "SendData", "FileRead", "FileWrite", "BitOr", "BitAnd", "BitOff", "StringToTable", "TableCat"};

// Indexed by WordSet, so the order must stay Keywords, Api, ModuleFunctions.
constexpr std::uint32_t kSetColours[] = {LuaHighlighter::kKeywordColour, LuaHighlighter::kApiColour,
    LuaHighlighter::kModuleColour};

bool isLeadByte(unsigned char b)
{
    // Bytes treated as the first of a two-byte character; both scans skip the byte after one along
    // with it.
    return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

bool isWordByte(unsigned char b)
{
    // No underscore, so "Set_Timer" splits into the runs "Set" and "Timer", each matched on its
    // own.
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

} // namespace

LuaHighlighter::LuaHighlighter()
{
    for (const char* word : kKeywords)
        addWord(Keywords, word);
    for (const char* word : kApiNames)
        addWord(Api, word);
}

void LuaHighlighter::addWord(WordSet set, const std::string& word)
{
    sets_[static_cast<std::size_t>(set)].insert(word);
}

void LuaHighlighter::addModules(const LuaModules& modules)
{
    for (const LuaModule& module : modules.modules())
        for (const LuaModuleFunction& function : module.functions)
            addWord(ModuleFunctions, function.name);
}

std::vector<std::uint32_t> LuaHighlighter::colourLine(std::string_view line) const
{
    const std::size_t n = line.size();
    std::vector<std::uint32_t> colours(n, 0);
    if (n == 0)
        return colours;
    // A line starting with "--" is all comment, so neither the word pass nor the quote scan is
    // needed.
    if (n >= 2 && line[0] == '-' && line[1] == '-') {
        colours.assign(n, kCommentColour);
        return colours;
    }

    // Words. A double-byte character separates words as a whole, so that its second byte, which
    // may be an ASCII letter, never starts one.
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (!isWordByte(b)) {
            i += isLeadByte(b) ? 2 : 1;
            continue;
        }
        std::size_t end = i;
        while (end < n && isWordByte(static_cast<unsigned char>(line[end])))
            ++end;
        const std::string word(line.substr(i, end - i));
        // Sets are tried in WordSet order and the break stops at the first hit, so a word held by
        // two sets takes the earlier set's colour.
        for (std::size_t set = 0; set < sets_.size(); ++set) {
            if (sets_[set].count(word)) {
                for (std::size_t k = i; k < end; ++k)
                    colours[k] = kSetColours[set];
                break;
            }
        }
        i = end;
    }

    // Comments. Escaped quotes are blanked out first so they neither open nor close a string.
    std::string copy(line);
    // Only the copy changes, so the word colours already set stay; a backslash followed by a quote
    // becomes "aa", plain text to the scan.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (copy[i] == '\\' && (copy[i + 1] == '\'' || copy[i + 1] == '"')) {
            copy[i] = 'a';
            copy[i + 1] = 'a';
            ++i;
        }
    }
    enum class State { Normal, Single, Double, Comment } state = State::Normal;
    std::size_t pos = 0;
    // Stops one byte short so copy[pos + 1] stays inside the line; the last byte is coloured after
    // the loop. For "x --c" (n = 5) the comment starts at 2, bytes 2 and 3 are painted here and
    // byte 4 below.
    while (pos < n - 1) {
        if (state == State::Comment) {
            colours[pos++] = kCommentColour;
            continue;
        }
        const auto b = static_cast<unsigned char>(copy[pos]);
        // The whole character is skipped, so its second byte never opens a quote or a comment.
        if (isLeadByte(b)) {
            pos += 2;
            continue;
        }
        if (state == State::Normal) {
            if (b == '\'') {
                state = State::Single;
            } else if (b == '"') {
                state = State::Double;
            } else if (b == '-' && copy[pos + 1] == '-') {
                state = State::Comment;
                continue; // the first hyphen is coloured on the next turn
            }
        } else if ((state == State::Single && b == '\'') || (state == State::Double && b == '"')) {
            state = State::Normal;
        }
        ++pos;
    }
    if (state == State::Comment)
        colours[n - 1] = kCommentColour;
    return colours;
}

std::shared_ptr<LuaHighlighter> LuaHighlighter::shared()
{
    // Built on the first call; a local static is initialised once even when threads race to it.
    static const std::shared_ptr<LuaHighlighter> highlighter = std::make_shared<LuaHighlighter>();
    return highlighter;
}

} // namespace wirelisk::script
