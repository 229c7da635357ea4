/*
 * Checks how the text of a batch file becomes a decision to quit, chain or refuse, and how the
 * file itself is vetted before its text counts. The parameterised cases hand bytes straight to
 * ParseChainBatch with a purely textual directory comparison, so the directories they name need
 * not exist. The ReadChainBatch tests put real files into a temporary directory and vary mode,
 * owner, file type and letter case. The last test covers the directory comparison that looks at
 * what two paths lead to instead of their spelling.
 */
#include "launcher/chain_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tallimo::launcher {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

const std::string kDirectory = "/home/ann/.local/share/tallimo";

// Compares without touching the file system: trailing slashes are dropped on both sides, so
// "/home/ann/x//" equals "/home/ann/x", but "/home/ann/x/../x" does not.
bool SameText(const std::string& a, const std::string& b) {
    auto trim = [](std::string s) {
        // The size check keeps a lone "/" from shrinking to nothing, so the root stays distinct
        // from an empty text.
        while (s.size() > 1 && s.ends_with('/')) {
            s.pop_back();
        }
        return s;
    };
    return trim(a) == trim(b);
}

struct BatchCase {
    const char* name;
    std::string bytes;
    BatchRequest request;
    const char* reasonPart = "";
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseChainBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ParseChainBatchTest, Decides) {
    const BatchCase& c = GetParam();
    const BatchDecision decision = ParseChainBatch(c.bytes, kDirectory, SameText);
    EXPECT_EQ(decision.request, c.request) << decision.reason;
    EXPECT_THAT(decision.reason, HasSubstr(c.reasonPart));
}

const std::string kChain = "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat\r\n";

// The expected reason fragment pins down which check refused the text, not just that one did.
// ExtraCommand adds a line to the three of kChain and must fail on "4 lines"; LastLineWithoutEnd
// has all three lines right and fails only for its missing line end. A line holding one blank is
// not the quit form. The names become part of the test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseChainBatchTest,
    ::testing::Values(
        BatchCase{"QuitForm", "\r\n", BatchRequest::Quit},
        BatchCase{"QuitFormLf", "\n", BatchRequest::Quit},
        BatchCase{"ChainForm", kChain, BatchRequest::Chain},
        BatchCase{"ChainFormLf", "echo off\nTal_Sys.exe " + kDirectory + "/\nTallimo.bat\n",
                  BatchRequest::Chain},
        BatchCase{"ChainWithoutFinalSlash",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "\r\nTallimo.bat\r\n",
                  BatchRequest::Chain},
        BatchCase{"ChainInUpperCase",
                  "ECHO OFF\r\nTAL_SYS.EXE " + kDirectory + "/\r\nTALLIMO.BAT\r\n",
                  BatchRequest::Chain},
        BatchCase{"WrongDirectory", "echo off\r\nTal_Sys.exe /tmp/elsewhere/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "/tmp/elsewhere/"},
        BatchCase{"NoDirectory", "echo off\r\nTal_Sys.exe \r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"CommandAfterTheDirectory",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/ & rm -rf ~\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"OtherProgram", "echo off\r\nrm -rf " + kDirectory + "/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"ExtraCommand", kChain + "del Tal_Evnt.dat\r\n", BatchRequest::Refused,
                  "4 lines"},
        BatchCase{"EchoOnInstead", "echo on\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 1"},
        BatchCase{"OtherBatchAtTheEnd",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nOther.bat\r\n",
                  BatchRequest::Refused, "line 3"},
        BatchCase{"LastLineWithoutEnd",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat",
                  BatchRequest::Refused, "line end"},
        BatchCase{"EmptyFile", "", BatchRequest::Refused, "0 lines"},
        BatchCase{"TwoEmptyLines", "\r\n\r\n", BatchRequest::Refused, "2 lines"},
        BatchCase{"BlankLine", " \r\n", BatchRequest::Refused, "1 lines"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Guards against cutting the directory at its first blank: "/home/ann/my" is what such a cut would
// leave, and it must be refused, as must the same name with two blanks in the middle.
TEST(ParseChainBatchTest, TheHandedOverDirectoryMayHoldBlanks) {
    const std::string directory = "/home/ann/my calendar";
    auto Line2 = [](const std::string& rest) {
        return "echo off\r\nTal_Sys.exe " + rest + "\r\nTallimo.bat\r\n";
    };
    const struct {
        std::string bytes;
        BatchRequest request;
    } cases[] = {
        {Line2(directory + "/"), BatchRequest::Chain},
        {Line2(directory), BatchRequest::Chain},
        {Line2("/home/ann/my  calendar/"), BatchRequest::Refused},
        {Line2(directory + "/ & rm -rf ~"), BatchRequest::Refused},
        {Line2("/home/ann/my"), BatchRequest::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseChainBatch(c.bytes, directory, SameText).request, c.request) << c.bytes;
    }
}

TEST(ReadChainBatchTest, ChecksTheFileBeforeItsContent) {
    TempDirectory data;
    const std::string chain = "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        BatchRequest request;
        const char* reasonPart;
    };
    const uid_t me = ::geteuid();
    std::vector<Case> cases = {
        {"private", 0600, me, BatchRequest::Chain, ""},
        {"readable by all", 0644, me, BatchRequest::Chain, ""},
        {"writable by the group", 0664, me, BatchRequest::Refused, "writable"},
        {"writable by all", 0646, me, BatchRequest::Refused, "writable"},
    };
    // Only root may give a file to another user, so this case can be set up only when the tests
    // run as root.
    if (me == 0) {
        cases.push_back({"another user's", 0644, 65534, BatchRequest::Refused, "another user"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Write("Tal_Temp.bat", chain);
        // Sets the mode explicitly because the umask decides the mode a newly created file gets.
        ASSERT_EQ(::chmod(data.File("Tal_Temp.bat").c_str(), c.mode), 0);
        // A group of -1 leaves the group as it is.
        ASSERT_EQ(::chown(data.File("Tal_Temp.bat").c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        const BatchDecision decision = ReadChainBatch(data.Path());
        EXPECT_EQ(decision.request, c.request) << decision.reason;
        EXPECT_THAT(decision.reason, HasSubstr(c.reasonPart));
    }
}

TEST(ReadChainBatchTest, MissingSymlinkAndOtherLetterCase) {
    TempDirectory data;
    EXPECT_EQ(ReadChainBatch(data.Path()).request, BatchRequest::Missing);

    data.Write("quit.txt", "\r\n");
    // The target holds a valid quit form, so following the link would give Quit; the refusal shows
    // that the link itself is examined.
    ASSERT_EQ(::symlink(data.File("quit.txt").c_str(), data.File("Tal_Temp.bat").c_str()), 0);
    const BatchDecision linked = ReadChainBatch(data.Path());
    EXPECT_EQ(linked.request, BatchRequest::Refused);
    EXPECT_THAT(linked.reason, HasSubstr("not a regular file"));
    // Removes the link, not its target, so that the upper-case name below is the only candidate.
    std::filesystem::remove(data.File("Tal_Temp.bat"));

    // The extra "/./" makes the text differ from the data directory while naming the same place,
    // so a comparison of texts would refuse this file.
    data.Write("TAL_TEMP.BAT", "echo off\r\nTal_Sys.exe " + data.Path() + "/./\r\nTallimo.bat\r\n");
    ::chmod(data.File("TAL_TEMP.BAT").c_str(), 0644);
    EXPECT_EQ(ReadChainBatch(data.Path()).request, BatchRequest::Chain);
}

TEST(SameDirectoryTest, ComparesTheDirectoriesNotTheTexts) {
    TempDirectory data;
    std::filesystem::create_directory(data.File("sub"));
    ASSERT_EQ(::symlink(data.File("sub").c_str(), data.File("link").c_str()), 0);
    EXPECT_TRUE(SameDirectory(data.File("sub"), data.File("sub") + "/"));
    // The link and its target have different paths but are one directory, so they must compare
    // equal.
    EXPECT_TRUE(SameDirectory(data.File("link/"), data.File("sub")));
    EXPECT_TRUE(SameDirectory(data.Prefix() + "sub/../sub", data.File("sub")));
    EXPECT_FALSE(SameDirectory(data.Path(), data.File("sub")));
    // Equal texts are not enough: a directory that does not exist matches nothing, not even
    // itself.
    EXPECT_FALSE(SameDirectory(data.File("missing"), data.File("missing")));
}

}  // namespace
}  // namespace tallimo::launcher
