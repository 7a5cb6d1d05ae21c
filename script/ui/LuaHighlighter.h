#pragma once
// LuaHighlighter: colours a line of a script. Three word sets (Lua keywords, the script API, the
// functions of the extension modules), each with its colour; a word is a run of ASCII letters and
// digits and takes the colour of the first set that holds it. Comments (from two hyphens outside
// a string to the end of the line) take the comment colour over everything. Each line stands
// alone: a long comment is coloured only where its hyphens are.
// Filled once when the script windows are made, read-only afterwards; any thread may colour.
#include "script/ui/LineHighlighter.h"
#include "script/LuaModules.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wirelisk::script {

class LuaHighlighter : public LineHighlighter {
public:
    static constexpr std::uint32_t kKeywordColour = 0xC80000;  // (0, 0, 200)
    static constexpr std::uint32_t kApiColour = 0x000080;      // (128, 0, 0)
    static constexpr std::uint32_t kModuleColour = 0xFF00FF;   // (255, 0, 255)
    static constexpr std::uint32_t kCommentColour = 0x009600;  // (0, 150, 0)

    enum WordSet { Keywords = 0, Api = 1, ModuleFunctions = 2 };

    // Starts with the keyword and API sets filled; the module set is empty.
    LuaHighlighter();

    // Adds a word (exact bytes, case counts); a word already in the set stays once.
    void addWord(WordSet set, const std::string& word);
    // Every function of every module, module by module, into the module set.
    void addModules(const LuaModules& modules);
    const std::set<std::string>& words(WordSet set) const { return sets_[static_cast<std::size_t>(set)]; }

    std::vector<std::uint32_t> colourLine(std::string_view line) const override;

    // The one highlighter both script windows share.
    static std::shared_ptr<LuaHighlighter> shared();

private:
    std::array<std::set<std::string>, 3> sets_;
};

} // namespace wirelisk::script
