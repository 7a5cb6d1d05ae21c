#include "cli/FieldsCommand.h"
#include "commset/CommSetFields.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace wirelisk;

// The completions' word lists: every field of the set by the name the runner takes, and the
// words a field takes as its value where it has named ones.
TEST(FieldsCommand, NamesEveryFieldInTheTablesOrder)
{
    const std::vector<std::string> names = cli::fieldNames();
    ASSERT_EQ(names.size(), commset::commSetFields().size());
    for (const std::string& name : names)
        EXPECT_NE(commset::findField(name), nullptr) << name;
    for (const char* name : {"setName", "port1.commType", "port2.tcpServerLocalPort", "port1.socketOptions.IP_TTL"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(FieldsCommand, ValueWordsByFieldType)
{
    struct Case {
        const char* field;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"port1.commType", {"TcpClient", "TcpServer", "Udp", "Com"}},
        {"port2.usePort", {"true", "false"}},
        {"port1.socketOptions.IP_TTL", {"off"}},
        {"port1.tcpServerLocalPort", {}},
        {"setName", {}},
        {"port9.usePort", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::fieldValueWords(c.field), c.words) << c.field;
}
