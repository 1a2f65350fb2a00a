/*
 * Tests the OpenUrl command, which writes a trace of each call to a C stream. It checks the
 * address against a compiled ShellOpenPattern and hands admitted addresses to an opener. Pattern
 * refusals and opener failures both come back as errors prefixed "Failed to open browser: " and
 * are traced with the same reason. The recording opener keeps each address it is given and can be
 * told to fail.
 */
#include "host/commands/open_url.h"

#include "tests/unit/support/recording_opener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace host::commands {
namespace {

// Captures what the command writes to its trace stream.
class TraceCapture {
public:
    TraceCapture() : m_file(std::tmpfile()) {}
    ~TraceCapture() { std::fclose(m_file); }
    std::FILE* file() { return m_file; }
    // Flushes and rewinds before reading, so the text covers everything written so far, from the
    // start of the file.
    std::string text() {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, count);
        return text;
    }

private:
    std::FILE* m_file;
};

// Every trace opens with a rule of 42 '=' characters and the call line, each line carrying the
// same prefix.
std::string const kRule = "[KelsorHost] " + std::string(42, '=') + "\n[KelsorHost] open_url command called\n";

class OpenUrlTest : public ::testing::Test {
protected:
    security::ShellOpenPattern pattern = std::move(*security::ShellOpenPattern::compile());
    testing::RecordingOpener opener;
    TraceCapture trace;
    // Declared last so that the pattern, opener and trace it refers to are already built when it
    // is.
    OpenUrl command{pattern, opener, trace.file()};
};

TEST_F(OpenUrlTest, HandsAnAdmittedAddressOverUnchangedAndTracesSuccess) {
    // Spaces, quotes and shell characters must reach the opener byte for byte, with no escaping.
    std::string const address = "https://example.org/a b?\"q\"='x';&|$(rm -rf ~)`id`";
    ASSERT_TRUE(command(address));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], address);
    EXPECT_EQ(trace.text(), kRule + "[KelsorHost] URL: " + address +
                                "\n[KelsorHost] SUCCESS: recording_open() completed\n");
}

TEST_F(OpenUrlTest, RefusesWhatThePatternDoesNotAdmit) {
    struct Case {
        char const* name;
        std::string address;
        std::string_view reason;
    };
    // The NUL case is built with an explicit length of 25 (19 address characters, the NUL and
    // ".evil"), so the NUL is not cut off; it is refused with its own reason even though its start
    // would pass.
    Case const cases[] = {
        {"empty", "", kRefusedByPattern},
        {"ftp", "ftp://files.example.org", kRefusedByPattern},
        {"file", "file:///etc/passwd", kRefusedByPattern},
        {"javascript", "javascript:alert(1)", kRefusedByPattern},
        {"capitals", "HTTPS://example.org", kRefusedByPattern},
        {"one letter", "https://a", kRefusedByPattern},
        {"nul after a valid start", std::string("https://example.org\0.evil", 25), kRefusedNul},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh trace per case lets each check see only that call's lines.
        TraceCapture caseTrace;
        OpenUrl const caseCommand(pattern, opener, caseTrace.file());
        auto result = caseCommand(c.address);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, "Failed to open browser: " + std::string(c.reason));
        EXPECT_EQ(caseTrace.text(), kRule + "[KelsorHost] URL: " + c.address +
                                        "\n[KelsorHost] ERROR: recording_open() failed: " +
                                        std::string(c.reason) + "\n");
    }
    // No refused address reaches the opener.
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(OpenUrlTest, ReportsTheSystemsMessage) {
    opener.failure = "No application is registered as handling this file (os error 1)";
    // The mailto address gets past the pattern, so the opener's own message is what follows the
    // prefix.
    auto result = command("mailto:someone@example.org");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "Failed to open browser: No application is registered as handling this file (os error 1)");
    EXPECT_NE(trace.text().find("ERROR: recording_open() failed: No application"), std::string::npos);
}

// A read-only stream makes every trace write fail, and a null stream skips tracing; neither stops
// the address from being opened.
TEST_F(OpenUrlTest, IgnoresAFailingTraceStream) {
    std::FILE* closedForWriting = std::fopen("/dev/null", "r");
    ASSERT_NE(closedForWriting, nullptr);
    OpenUrl const quiet(pattern, opener, closedForWriting);
    EXPECT_TRUE(quiet("https://example.org"));
    OpenUrl const silent(pattern, opener, nullptr);
    EXPECT_TRUE(silent("tel:0123456"));
    std::fclose(closedForWriting);
    EXPECT_EQ(opener.opened.size(), 2u);
}

} // namespace
} // namespace host::commands
