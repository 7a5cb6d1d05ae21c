/*
 * Implements the "set" subcommand. runSetCommand checks the verb and argument count. It then
 * starts from a default CommSet for "new" or loads the file for the other verbs, and either prints
 * the set, applies field=value assignments, or writes it under another name. Assignments go
 * through applyAssignments, which stops at the first rejected one. Saving goes through save, which
 * warns about what the chosen form would lose before writing. Status is 0 on success, 1 when
 * loading or saving fails, and 2 for usage or assignment errors.
 */
#include "cli/SetCommand.h"

#include "cli/Output.h"
#include "commset/CommSetFields.h"
#include "commset/TextSetFile.h"

#include <cstdio>

namespace wirelisk::cli {
namespace {

// Applies args[first..] in order. The first assignment that setFieldAssignment rejects is printed
// and ends the loop, leaving set partly changed; callers then return 2 without saving, so the file
// is not written.
bool applyAssignments(commset::CommSet& set, const std::vector<std::string>& args, std::size_t first)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string error = commset::setFieldAssignment(set, args[i]);
        if (!error.empty()) {
            printError(error);
            return false;
        }
    }
    return true;
}

// Either form, as the file name asks.
bool save(const commset::CommSet& set, const std::string& path)
{
    // The loss report is only a warning: the save below still runs.
    if (const std::string losses = commset::binaryFormLosses(set, path); !losses.empty())
        printError("warning: " + losses);
    if (const std::string error = commset::saveAnySet(set, path); !error.empty()) {
        printError(error);
        return false;
    }
    return true;
}

void show(const commset::CommSet& set)
{
    for (const commset::Field& field : commset::commSetFields()) {
        std::string line = field.name + " = " + commset::fieldValueText(set, field);
        if (field.type == commset::FieldType::Integer) {
            // field.integer takes a non-const CommSet, hence the const_cast on the set this
            // function only prints.
            const auto value = static_cast<std::size_t>(field.integer(const_cast<commset::CommSet&>(set)));
            // Only an integer that indexes choices gets a name in parentheses; a field with no
            // choices, or a value past them, prints the bare value.
            if (value < field.choices.size())
                line += "  (" + field.choices[value] + ")";
        }
        std::printf("%s\n", line.c_str());
    }
    // Rules are printed with 1-based port and rule numbers: the first rule of ports[0] shows as
    // port1.rules[1].
    for (std::size_t port = 0; port < set.ports.size(); ++port) {
        const auto& rules = set.ports[port].rules;
        for (std::size_t i = 0; i < rules.size(); ++i)
            std::printf("port%zu.rules[%zu] = %s\n", port + 1, i + 1, commset::ruleInlineTable(rules[i]).c_str());
    }
}

} // namespace

int runSetCommand(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        printError("usage: set new|show|edit FILE [field=value ...] | set convert FROM TO");
        return 2;
    }
    const std::string& verb = args[0];
    const std::string& path = args[1];
    commset::CommSet set;
    // A field that does not exist or a value out of its range is a usage error, as for run.
    if (verb == "new") {
        if (!applyAssignments(set, args, 2))
            return 2;
        return save(set, path) ? 0 : 1;
    }
    if (verb != "show" && verb != "edit" && verb != "convert") {
        printError("unknown set command '" + verb + "' (new, show, edit or convert)");
        return 2;
    }
    if (verb == "convert" && args.size() != 3) {
        printError("usage: set convert FROM TO (each a .wkx or a .wkt file)");
        return 2;
    }
    // show, edit and convert all load first; a file that does not load is status 1, not a usage
    // error.
    if (const std::string error = commset::loadAnySet(set, path); !error.empty()) {
        printError(error);
        return 1;
    }
    if (verb == "convert")
        return save(set, args[2]) ? 0 : 1;
    if (verb == "show") {
        if (args.size() > 2) {
            printError("show takes no assignments; use edit");
            return 2;
        }
        show(set);
        return 0;
    }
    // edit with nothing to assign is refused instead of rewriting the file unchanged.
    if (args.size() < 3) {
        printError("edit needs at least one field=value");
        return 2;
    }
    if (!applyAssignments(set, args, 2))
        return 2;
    return save(set, path) ? 0 : 1;
}

} // namespace wirelisk::cli
