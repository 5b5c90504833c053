/*
 * Tests the scsicmd command layer: argument word parsing, default settings and length checks, then
 * the hex dump and sense summary text. It also runs scsicmdMain and scsicmdSend end to end against
 * scripted devices. The fixture's fresh log is read back to check messages, and device names come
 * either as the third argument of scsicmdMain or from the SCSICMD environment variable, which the
 * fixture unsets after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "scanner/scsicmd/tests/support/ScsiTestFixture.h"
#include "scanner/scsicmd/ScsicmdDump.h"

namespace {

// The program name and then six words: verbose twice, an INQUIRY CDB as hex bytes, and a data-in
// length of x24.
const char* const kStartupArgs[] = {"filmdeck", "-v", "-v", "-x", "12 0 0 0 24 0", "-i", "x24"};

TEST(ScsicmdArgs, IntegersAcceptOnlyTheirForms) {
    struct Case {
        const char* word;
        long value;
    } cases[] = {{"0", 0},           {"36", 36},  {"010", -1},  {"0x1F", 31},
                 {"x24", 36},        {"X1f", 31}, {"0X10", -1}, {"2147483647", 2147483647L},
                 {"2147483648", -1}, {"12a", -1}, {"0x", -1},   {"", -1}};
    for (const Case& c : cases) {
        ArgWords args = argsNew({c.word});
        EXPECT_EQ(argsNextInt(args), c.value) << c.word;
    }
}

TEST(ScsicmdArgs, HexBytesComeFromInsideOneWord) {
    // Bytes are split by spaces or colons inside a word and continue into the next word. A
    // negative return ends the list.
    ArgWords args = argsNew({"12 0 0 0 24 0", "1a:0:ff"});
    std::vector<int> bytes;
    int b;
    while ((b = argsNextHexByte(args)) >= 0)
        bytes.push_back(b);
    EXPECT_EQ(bytes, (std::vector<int>{0x12, 0, 0, 0, 0x24, 0, 0x1A, 0, 0xFF}));
}

TEST_F(ScsiTestFixture, StartupArgumentListGivesTheDefaultInquiry) {
    SclContext ctx;
    // Passes the words after the program name, the same words scsicmdMain later receives.
    ArgWords args = argsNew({kStartupArgs + 1, kStartupArgs + 7});
    ASSERT_EQ(sclParseArgs(ctx, args), 0);
    sclDefaults(ctx);
    EXPECT_EQ(ctx.verbose, 1);
    EXPECT_EQ(ctx.cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 0x24, 0}));
    // x24 parses to 36 data-in bytes, which with no data out is also the total length.
    EXPECT_EQ(ctx.inLength, 36);
    EXPECT_EQ(ctx.outLength, 0);
    EXPECT_EQ(ctx.totalLength, 36);
    EXPECT_FALSE(ctx.defaultCommand);  // the CDB was given
}

TEST_F(ScsiTestFixture, UnknownLongOptionFailsTheParse) {
    SclContext ctx;
    // "--i" is no known long option, so the whole parse fails rather than reading "36" as a value.
    ArgWords args = argsNew({"--i", "36"});
    EXPECT_EQ(sclParseArgs(ctx, args), -1);
}

TEST_F(ScsiTestFixture, LengthCheckRefusesOddCommandsWithoutPlease) {
    struct Case {
        std::vector<std::string> args;
        int result;
        const char* message;
    } cases[] = {
        {{"-x", "1A 00 00 00 04 00"}, -1, "x1A ModeSense6 for 1 to 7 bytes"},
        {{"-p", "-x", "1A 00 00 00 04 00"}, 0, nullptr},
        {{"-x", "1A 00 00 00 08 00"}, 0, nullptr},
        {{"-x", "04 00 00 00 00 00"}, -1, "x04 Format"},
        {{"-x", "C0 00 00 00 00 00"}, -1, "of a not standard length"},
        {{"-x", "12 00 00 00 24"}, -1, "of a not standard length"},
        {{"-x", "28 00 00 00 00 00 00 00 01 00"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SclContext ctx;
        ArgWords args = argsNew(c.args);
        ASSERT_EQ(sclParseArgs(ctx, args), 0);
        sclDefaults(ctx);
        EXPECT_EQ(sclCheckLength(ctx), c.result) << c.args.back();
        if (c.message) {
            EXPECT_NE(log().find(c.message), std::string::npos) << c.args.back();
        }
    }
}

TEST(ScsicmdDump, EqualLinesCollapseIntoOneLine) {
    // Sixty-four equal bytes make four 16-byte lines. The two middle lines collapse into "...",
    // and the last line at offset 0x30 is still printed so the end offset shows.
    std::vector<uint8_t> bytes(64, 0x41);
    std::string dump = sclDumpData(bytes.data(), bytes.size());
    const std::string line =
        " 41:41:41:41 41:41:41:41 41:41:41:41 41:41:41:41 \"AAAAAAAAAAAAAAAA\"\n";
    EXPECT_EQ(dump, "x 00000000" + line + "...\n" + "x 00000030" + line);
    // Three equal lines: the middle one alone is too short a run to collapse.
    std::string three = sclDumpData(bytes.data(), 48);
    EXPECT_EQ(three.find("..."), std::string::npos);
}

TEST(ScsicmdDump, ShortLinesAndCdbsArePadded) {
    const uint8_t data[3] = {0x00, 0x7F, 0xC1};
    // Positions past the data are printed as "..", so short lines keep the full width.
    EXPECT_EQ(sclDumpData(data, 3),
              "x 00000000 00:7F:C1 .. .. .. .. .. .. .. .. .. .. .. .. .. \"@?A\"\n");
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 0x24, 0};
    // A 6-byte CDB prints its opcode, the three address bytes joined by colons, then the length
    // and control bytes.
    EXPECT_EQ(sclDumpCdb(cdb, 6),
              "x 00000000 12 00:00:00 24 00 .. .. .. .. .. .. .. .. .. .. \"R@@@$@\"\n");
}

TEST(ScsicmdDump, CdbsAreGroupedByTheirFields) {
    // Opcode, flags, the logical block address, then the transfer length as one field.
    const uint8_t read10[10] = {0x28, 0, 0, 0, 0, 0, 0, 0xFF, 0x01, 0};
    // READ(10): the 2-byte transfer length FF:01 stands as one field between the group byte and
    // the control byte.
    EXPECT_EQ(sclDumpCdb(read10, 10),
              "x 00000000 28 00 00:00:00:00 00 FF:01 00 .. .. .. .. .. .. \"(@@@@@@?A@\"\n");
    const uint8_t read12[12] = {0xA8, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0};
    // READ(12) has a 4-byte transfer length instead, 00:00:01:00.
    EXPECT_EQ(sclDumpCdb(read12, 12),
              "x 00000000 A8 00 00:00:00:00 00:00:01:00 00 00 .. .. .. .. \"(@@@@@@@A@@@\"\n");
}

TEST(ScsicmdDump, SenseSummaryReadsFixedFormatOnly) {
    uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00};
    // Fixed format 0x70: the key and the ASC are printed, and the ASCQ is left out while it is
    // zero.
    EXPECT_EQ(sclSenseSummary(sense, 18), "x 5 24");
    sense[13] = 0x01;
    // Bit 0x80 marks the information field valid, and format 0x71 marks the error deferred. Bytes
    // 3 to 6 are then printed in hex.
    sense[0] = 0xF1;  // deferred, information field valid
    sense[6] = 0x07;
    EXPECT_EQ(sclSenseSummary(sense, 18), "deferred x 5 24 01 00000007");
    sense[0] = 0x70;
    // With the valid bit clear the information field shows as dots. Byte 15's top bit enables the
    // three sense-key-specific bytes, printed without that bit as 000002.
    sense[15] = 0x80;
    sense[17] = 0x02;
    EXPECT_EQ(sclSenseSummary(sense, 18), "x 5 24 01 ........ 000002");
    sense[0] = 0x72;  // descriptor format
    // Descriptor format, and 13 bytes too few to hold byte 13, both give an empty summary.
    EXPECT_EQ(sclSenseSummary(sense, 18), "");
    EXPECT_EQ(sclSenseSummary(sense, 13), "");
}

TEST_F(ScsiTestFixture, StartupAsksEveryNamedDeviceAndKeepsTheLastOpen) {
    auto first = emulated("first");
    auto second = emulated("second");
    const char* argv[] = {"filmdeck"};
    // Without arguments scsicmdMain returns -1 before opening anything.
    EXPECT_EQ(scsicmdMain(1, argv, "emu:first"), -1);  // no arguments: nothing is sent
    EXPECT_EQ(scsicmdMain(7, kStartupArgs, "emu:first emu:second"), 0);
    // Each named device receives the start-up INQUIRY once.
    EXPECT_EQ(first->commands.size(), 1u);
    EXPECT_EQ(second->commands.size(), 1u);
    const uint8_t tur[6] = {0, 0, 0, 0, 0, 0};
    // The next send goes to the second device only, the last one opened.
    EXPECT_EQ(scsicmdSend(tur, 6, nullptr, 0, 0), 0);
    EXPECT_EQ(first->commands.size(), 1u);
    EXPECT_EQ(second->commands.size(), 2u);
    std::string text = log();
    EXPECT_NE(text.find("\nBefore (send data to scanner):\nx 00000000 12 00:00:00 24 00"),
              std::string::npos);
    EXPECT_NE(
        text.find("\nAfter (received data from scanner):\nx 00000000 06:00:02:02 1F:00:00:00"),
        std::string::npos);
    EXPECT_NE(text.find("  \"scsicmd.main\" returned 0\n\n\n"), std::string::npos);
    // One result line per device asked; scsicmdSend writes none of its own.
    size_t lines = 0;
    for (size_t at = text.find("scsicmd.main"); at != std::string::npos;
         at = text.find("scsicmd.main", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST_F(ScsiTestFixture, DefaultInquiryWritesTheIdentificationLine) {
    emulated("ab");
    const char* argv[] = {"filmdeck", "-q"};
    EXPECT_EQ(scsicmdMain(2, argv, "emu:ab"), 0);
    // The -q run writes the name as a SCSICMD setting, followed by the device's INQUIRY identity.
    EXPECT_NE(log().find("set SCSICMD=emu:ab  // 02 CANON    IX-40015G        1.00\n"),
              std::string::npos)
        << log();
}

TEST_F(ScsiTestFixture, NameThatDoesNotOpenIsLoggedAndFails) {
    // A single name that does not open makes the run fail, and the name is logged.
    EXPECT_EQ(scsicmdMain(7, kStartupArgs, "emu:nothing-here"), -1);
    EXPECT_NE(log().find("// scsicmd.sclOpenNext: \"emu:nothing-here\" not opened\n"),
              std::string::npos);
}

TEST_F(ScsiTestFixture, WhicheverEnumeratesAddressesUntilADeviceAnswers) {
    auto scanner = atAspi(0, 2, 0);
    ::setenv("SCSICMD", "--whichever", 1);
    EXPECT_EQ(scsicmdMain(7, kStartupArgs, "emu:ignored"), 0);
    EXPECT_EQ(scsicmdContext()->deviceName, "0.2.0");
    // Only address 0.2.0 has a device, so it is the one chosen.
    EXPECT_EQ(scanner->commands.size(), 2u);  // the enumeration's INQUIRY, then the start-up's
    // The enumeration went on past it, yet later commands still reach the device that answered.
    const uint8_t tur[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(scsicmdSend(tur, 6, nullptr, 0, 0), 0);
    EXPECT_EQ(scanner->commands.size(), 3u);
}

TEST_F(ScsiTestFixture, ANameThatDoesNotOpenLeavesTheDeviceBeforeItOpen) {
    auto first = emulated("first");
    // The run still succeeds on the first name, and the missing second one is only logged.
    EXPECT_EQ(scsicmdMain(7, kStartupArgs, "emu:first emu:missing"), 0);
    EXPECT_NE(log().find("// scsicmd.sclOpenNext: \"emu:missing\" not opened\n"),
              std::string::npos);
    EXPECT_EQ(scsicmdContext()->deviceName, "emu:first");
    const uint8_t tur[6] = {0, 0, 0, 0, 0, 0};
    // The device from the first name stays open, so this send reaches it as its second command.
    EXPECT_EQ(scsicmdSend(tur, 6, nullptr, 0, 0), 0);
    EXPECT_EQ(first->commands.size(), 2u);
}

TEST_F(ScsiTestFixture, OutsideNamesAcceptOnlyNamesAndSafeOptions) {
    emulated("fs");
    // Options that name files or paths, set data lengths, load a library, give -p, combine letters
    // as in -vx, or are unknown are all refused in a name.
    const char* refused[] = {
        "-t /tmp/out emu:fs", "--to x emu:fs",    "-d 1 emu:fs",           "-a 0 1 emu:fs",
        "-X foo.dll emu:fs",  "-X time 1 emu:fs", "-f /etc/passwd emu:fs", "-p emu:fs",
        "-vx 12 emu:fs",      "--i emu:fs"};
    for (const char* name : refused) {
        // A fresh log per case, so each message check sees only that run.
        TempLog fresh;
        EXPECT_EQ(scsicmdMain(7, kStartupArgs, name), -1) << name;
        EXPECT_NE(fresh.text().find("is not accepted in a device name or SCSICMD"),
                  std::string::npos)
            << name;
    }
    // Only verbosity, quiet, a module choice and --whichever pass.
    const char* accepted[] = {"-v emu:fs", "-q -X SPT emu:fs", "--whichever emu:fs"};
    for (const char* name : accepted)
        EXPECT_EQ(scsicmdMain(7, kStartupArgs, name), 0) << name;
    ::setenv("SCSICMD", "--from /etc/passwd emu:fs", 1);
    EXPECT_EQ(scsicmdMain(7, kStartupArgs, "emu:fs"), -1);
}

TEST_F(ScsiTestFixture, LoopbackContinuesTheCdbAsASequence) {
    const char* argv[] = {"x", "--loop", "-x", "01 03", "-i", "6"};
    // --loop needs no device: the data in continues the CDB's bytes as a sequence, 1, 3 and onward
    // in steps of 2, up to six bytes.
    EXPECT_EQ(scsicmdMain(6, argv, ""), 0);
    EXPECT_EQ(scsicmdReceived(), (std::vector<uint8_t>{1, 3, 5, 7, 9, 11}));
}

TEST_F(ScsiTestFixture, LengthsAboveTheBufferCapAreRefusedWithTheLengthMessage) {
    struct Case {
        std::vector<const char*> options;
        int expected;
    } cases[] = {
        {{"-i", "100000"}, 0},
        {{"-i", "100001"}, -1},
        {{"-o", "100001"}, -1},
        {{"-d", "2147483647"}, -1},
        {{"-i", "8", "-d", "100001"}, -1},
        {{"-a", "2147483647"}, -1},
        {{"-a", "0", "2147483647"}, -1},
        {{"-a", "16", "512"}, 0},
    };
    for (const Case& c : cases) {
        // -p skips the command-length check, so only the buffer cap can refuse.
        std::vector<const char*> argv{"x", "--loop", "-p", "-x", "01 03"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        std::string text;
        for (const char* o : c.options)
            text += std::string(o) + " ";
        SCOPED_TRACE(text);
        TempLog fresh;
        EXPECT_EQ(scsicmdMain(static_cast<int>(argv.size()), argv.data(), ""), c.expected);
        EXPECT_EQ(fresh.text().find("\n\nERROR: data length in csl\n\n") != std::string::npos,
                  c.expected != 0)
            << fresh.text();
    }
}

TEST_F(ScsiTestFixture, CompareMismatchIsNegativeWithBit2000h) {
    // The data in never equals the AEh filler of the data-out buffer.
    struct Case {
        size_t inquiryLength;
        int result;
    } cases[] = {{36, -0x2000}, {30, static_cast<int>(0xFFFFE006)}};
    for (const Case& c : cases) {
        emulated("fs")->inquiryLength = c.inquiryLength;
        const char* argv[] = {"filmdeck", "-q", "-c"};
        int r = scsicmdMain(3, argv, "emu:fs");
        EXPECT_EQ(r, c.result) << c.inquiryLength;
        // Every case must be negative and carry bit 0x2000.
        EXPECT_TRUE(r < 0 && (r & 0x2000)) << c.inquiryLength;
    }
}

TEST_F(ScsiTestFixture, SendReportsSenseAndRefusesOversizedRequests) {
    auto fs = emulated("fs");
    const char* argv[] = {"filmdeck", "-q"};
    ASSERT_EQ(scsicmdMain(2, argv, "emu:fs"), 0);
    fs->next.push_back(checkCondition(5, 0x24, 0));
    const uint8_t cdb[6] = {0xE0, 0, 0, 0, 0, 0};
    // CHECK CONDITION returns -2 and logs the sense key and ASC.
    EXPECT_EQ(scsicmdSend(cdb, 6, nullptr, 0, 0), -2);
    EXPECT_NE(log().find("// x 5 24 sense\n"), std::string::npos) << log();

    std::vector<uint8_t> big(90001);
    // 90001 bytes are refused with the length message for both direction values, and so is a
    // 17-byte CDB. None of these reach the device.
    EXPECT_EQ(scsicmdSend(cdb, 6, big.data(), 90001, 8), -1);
    EXPECT_EQ(scsicmdSend(cdb, 6, big.data(), 90001, 16), -1);
    EXPECT_NE(log().find("\n\nERROR: data length in csl\n\n"), std::string::npos);
    const uint8_t longCdb[17] = {};
    EXPECT_EQ(scsicmdSend(longCdb, 17, nullptr, 0, 0), -1);
    // Only the start-up INQUIRY and the E0 command arrived.
    EXPECT_EQ(fs->commands.size(), 2u);
}

TEST_F(ScsiTestFixture, ShortDataInShowsItsResidue) {
    auto fs = emulated("fs");
    const char* argv[] = {"filmdeck", "-q"};
    ASSERT_EQ(scsicmdMain(2, argv, "emu:fs"), 0);
    fs->inquiryLength = 30;
    uint8_t reply[36];
    std::memset(reply, 0x5A, sizeof reply);
    const uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
    // 30 of 36 bytes arrive, so the result is the residue 6.
    EXPECT_EQ(scsicmdSend(inquiry, 6, reply, 36, 8), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply) + 8, 5), "CANON");
    // The bytes not received keep the caller's own, with the data received straight into the
    // caller's buffer (36 = the context's total length) or through the context's (20 < 36).
    for (int i = 30; i < 36; ++i)
        EXPECT_EQ(reply[i], 0x5A) << i;
    fs->inquiryLength = 12;
    uint8_t small[20];
    std::memset(small, 0x5A, sizeof small);
    // A 12-byte answer into 20 bytes gives a residue of 8, and the reply still starts with the
    // device type byte 06.
    EXPECT_EQ(scsicmdSend(inquiry, 6, small, 20, 8), 8);
    EXPECT_EQ(small[0], 0x06);
    for (int i = 12; i < 20; ++i)
        EXPECT_EQ(small[i], 0x5A) << i;
}

}  // namespace
