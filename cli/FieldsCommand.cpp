/*
 * Feeds shell completion: it prints a set's field names, or the value words of one field, one per
 * line.
 */
#include "cli/FieldsCommand.h"

#include "cli/Output.h"
#include "commset/CommSetFields.h"

#include <cstdio>

namespace wirelisk::cli {

std::vector<std::string> fieldNames()
{
    std::vector<std::string> names;
    for (const commset::Field& field : commset::commSetFields())
        names.push_back(field.name);
    return names;
}

std::vector<std::string> fieldValueWords(std::string_view name)
{
    const commset::Field* field = commset::findField(name);
    if (field == nullptr)
        return {};
    switch (field->type) {
    case commset::FieldType::Integer: {
        std::vector<std::string> words;
        // Empty entries among an integer field's choices give no word, so only named values are
        // offered.
        for (const std::string& choice : field->choices)
            if (!choice.empty())
                words.push_back(choice);
        return words;
    }
    case commset::FieldType::Boolean:
        return {"true", "false"};
    case commset::FieldType::SocketOption:
        return {"off"};
    default:
        return {};
    }
}

int runSetFieldsCommand(const std::vector<std::string>& args)
{
    // More than one word is a usage error (exit 2). An unknown field prints nothing and still
    // exits 0.
    if (args.size() > 1) {
        printError("usage: set fields [FIELD]");
        return 2;
    }
    const std::vector<std::string> words = args.empty() ? fieldNames() : fieldValueWords(args[0]);
    for (const std::string& word : words)
        std::printf("%s\n", word.c_str());
    return 0;
}

} // namespace wirelisk::cli
