/*
 * Checks which request readCommandLine finds in a list of arguments, and that the usage text
 * agrees with the options really recognised. The second test feeds each documented option back to
 * readCommandLine or sessionCommand, so the help and the parsing cannot drift apart unnoticed for
 * those options.
 */
#include "host/program/command_line.h"
#include "host/program/session_command.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin::host {
namespace {

struct Case {
    std::vector<std::string> arguments;
    CommandLineRequest request;
};

class ReadCommandLine : public testing::TestWithParam<Case> {};

TEST_P(ReadCommandLine, FindsTheRequest)
{
    EXPECT_EQ(readCommandLine(GetParam().arguments), GetParam().request);
}

// Options match only as a whole and in the given case: "-hv" is not split into -h and -v, and an
// empty argument is passed over like any other unknown one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLine,
    testing::Values(Case{{}, CommandLineRequest::Run}, Case{{"--help"}, CommandLineRequest::Help},
                    Case{{"-h"}, CommandLineRequest::Help}, Case{{"--version"}, CommandLineRequest::Version},
                    Case{{"-v"}, CommandLineRequest::Version},
                    // Anything else is the logic's, unknown options and file names alike.
                    Case{{"--helpful", "-hv", "-V", "help", "--Help", ""}, CommandLineRequest::Run},
                    Case{{"some file", "--version"}, CommandLineRequest::Version},
                    // The first of the two decides.
                    Case{{"--version", "--help"}, CommandLineRequest::Version},
                    Case{{"-h", "-v"}, CommandLineRequest::Help},
                    // After "--" every argument is the logic's.
                    Case{{"--", "--help"}, CommandLineRequest::Run},
                    Case{{"-v", "--", "--help"}, CommandLineRequest::Version}));

TEST(UsageText, NamesEveryOptionThatIsRead)
{
    const std::string usage = usageText();
    for (const char* option : {"-h", "--help", "-v", "--version"}) {
        EXPECT_NE(readCommandLine({option}), CommandLineRequest::Run) << option;
        // The leading space keeps a short option from being found inside a long one: "-h" also
        // occurs in "--help", but there a dash precedes it. A comma or a space may follow the
        // name.
        const bool listed = usage.find(' ' + std::string(option) + ',') != std::string::npos
                            || usage.find(' ' + std::string(option) + ' ') != std::string::npos;
        EXPECT_TRUE(listed) << option << " in\n" << usage;
    }
    // The session commands go to the running program rather than to this request.
    for (const char* option : {"--toggle", "--start", "--stop"}) {
        EXPECT_EQ(readCommandLine({option}), CommandLineRequest::Run) << option;
        EXPECT_TRUE(sessionCommand(QStringList{QString::fromLatin1(option)}).has_value()) << option;
        // Two spaces on both sides mean the command stands in a column of its own, not merely
        // within a sentence.
        EXPECT_NE(usage.find("  " + std::string(option) + "  "), std::string::npos) << option << " in\n" << usage;
    }
}

} // namespace
} // namespace quorlin::host
