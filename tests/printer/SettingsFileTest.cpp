/*
 * Checks the printer settings file, MURAVPR.INI: the exact line written, the looser forms the
 * reader takes, and what loading and saving do to the disk. Load and save work in the current
 * directory and on a printer setup shared by the whole program, so the fixture moves each of its
 * tests into an empty directory and resets the setup first. A save answers nothing when it works
 * and a message when it fails, and the configured flag follows the outcome. Several tests also
 * list the directory, to show that no half-made file stays behind.
 */
#include "printer/SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "printer/PrinterSetup.h"
#include "printer/PrinterTestSupport.h"
#include "support/UnprivilegedUser.h"

using namespace muravel;
using printer::SettingsItems;

namespace {

TEST(SettingsLine, IsTheByteExactLineOfEachChoice) {
    struct Case {
        int16_t port;
        std::string dpiText;
        std::string line;
    };
    const Case cases[] = {
        {3, "", " 3            NULL\r\n"},
        {2, "150", " 2            150\r\n"},
        {1, "100", " 1            100\r\n"},
        {1, "", " 1            NULL\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printer::settingsLine(c.port, c.dpiText), c.line);
        // Checks the table itself: 14 characters up to the text, the text, then CR and LF, so 14 +
        // 3 + 2 = 19 for a number and 20 for NULL.
        EXPECT_EQ(c.line.find("NULL") == std::string::npos ? 19u : 20u, c.line.size());
    }
}

TEST(SettingsItems, ReadTheWrittenLineAndTheLooserForms) {
    struct Case {
        const char* contents;
        SettingsItems items;
    };
    // Blanks, a comma or a line end part the two items; quotes keep blanks and commas as text. A
    // port that is no number or does not fit 16 bits, such as 99999, reads as 0, while 7 and -1
    // are passed on unchanged: the range is not checked here.
    const Case cases[] = {
        {" 3            NULL\r\n", {3, "NULL"}},
        {" 2            150\r\n", {2, "150"}},
        {" 1            null\r\n", {1, "null"}},
        {"2,150", {2, "150"}},
        {"2 , 150 ,x\r\n", {2, "150"}},
        {"3\r\n100\r\n", {3, "100"}},
        {"3\n100", {3, "100"}},
        {"1   150   \r\n", {1, "150"}},
        {"1 \"  15,0 \" rest", {1, "  15,0 "}},
        {"1 \"open to the end", {1, "open to the end"}},
        {"1,\r\n", {1, ""}},
        {" 7            150\r\n", {7, "150"}},
        {"-1 150", {-1, "150"}},
        {"x 150", {0, "150"}},
        {"99999 150", {0, "150"}},
        {"2 150\r\n\x1A", {2, "150"}},
    };
    for (const Case& c : cases) {
        const auto items = printer::readSettingsItems(c.contents);
        ASSERT_TRUE(items) << c.contents;
        EXPECT_EQ(*items, c.items) << c.contents;
    }
}

TEST(SettingsItems, ThePrinterTextIsCutAt255Characters) {
    const auto items = printer::readSettingsItems("1 " + std::string(300, 'a'));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->printerText, std::string(255, 'a'));
}

// A separator with nothing after it is not enough: " 3 ," fails, though "1," with a line end gives
// an empty text above. 1Ah ends the contents, so what follows it is not read.
TEST(SettingsItems, ContentsEndingBeforeThePrinterTextHoldTooLittle) {
    for (const char* contents : {"", "   ", " 3", " 3\r\n", " 3 ,", " 3   \r\n", "\x1A 3 150", "3 \x1A 150"})
        EXPECT_FALSE(printer::readSettingsItems(contents)) << '"' << contents << '"';
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { printer::resetPrinterSetup(); }
    std::filesystem::path file() const { return dir.path() / "MURAVPR.INI"; }
    ScopedWorkDirectory dir;
};

TEST_F(SettingsFile, MissingLeavesPrintingOff) {
    printer::loadPrinterSetup();
    EXPECT_EQ(printer::printerSetup().dpiText, " ");
    EXPECT_EQ(printer::printerSetup().port, 0);
    EXPECT_FALSE(printer::printerSetup().configured);
}

TEST_F(SettingsFile, LoadsWhatTheSetUpSaves) {
    printer::printerSetup().port = 3;
    printer::printerSetup().dpiText = "";
    EXPECT_EQ(printer::savePrinterSetup(), std::nullopt);
    EXPECT_EQ(fileBytes(file()), std::string(" 3            NULL\r\n"));
    EXPECT_EQ(fileBytes(file()).size(), 20u);

    // Forgets the saved values, so that those checked below can come from the file alone.
    printer::resetPrinterSetup();
    printer::loadPrinterSetup();
    EXPECT_EQ(printer::printerSetup().port, 3);
    EXPECT_EQ(printer::printerSetup().dpiText, "");
    EXPECT_TRUE(printer::printerSetup().configured);
}

TEST_F(SettingsFile, OnlyUpperCaseNullMeansDotMatrix) {
    writeBytes(file(), " 1            null\r\n");
    printer::loadPrinterSetup();
    EXPECT_EQ(printer::printerSetup().dpiText, "null");
}

TEST_F(SettingsFile, TooLittleEndsTheStartNamingTheFile) {
    for (const char* contents : {"", " 2\r\n"}) {
        writeBytes(file(), contents);
        try {
            printer::loadPrinterSetup();
            ADD_FAILURE() << "no error for \"" << contents << '"';
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(std::string(error.what()), "Input past end of file in MURAVPR.INI");
        }
    }
}

TEST_F(SettingsFile, RewritingLeavesNothingOfALongerOldFile) {
    // Longer than the new line, so bytes left over from it would show at the end.
    writeBytes(file(), " 1            \"a much longer printer text\"\r\nsecond line\r\n");
    printer::printerSetup().port = 2;
    printer::printerSetup().dpiText = "150";
    EXPECT_EQ(printer::savePrinterSetup(), std::nullopt);
    EXPECT_EQ(fileBytes(file()), " 2            150\r\n");
    EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"MURAVPR.INI"});
}

// A write that fails, whatever the reason, answers a message naming the file
// and the reason, leaves printing unconfigured and the previous settings
// whole.
void expectFailedWriteKeepsOldFile(const std::filesystem::path& dir, const std::string& reason) {
    printer::printerSetup().port = 2;
    printer::printerSetup().dpiText = "100";
    const std::string before = fileBytes(dir / "MURAVPR.INI");
    const std::optional<std::string> message = printer::savePrinterSetup();
    // ASSERT leaves just this helper, so a caller still gets to undo its own preparations, such as
    // the file size limit.
    ASSERT_TRUE(message) << "the write did not fail";
    EXPECT_EQ(*message, "Cannot write MURAVPR.INI: " + reason);
    EXPECT_FALSE(printer::printerSetup().configured);
    EXPECT_EQ(fileBytes(dir / "MURAVPR.INI"), before);
    EXPECT_EQ(directoryNames(dir), std::vector<std::string>{"MURAVPR.INI"});
}

TEST_F(SettingsFile, AFullDiskLeavesTheOldFileWhole) {
    writeBytes(file(), " 3            NULL\r\n");
    // A file size limit below the line makes the write fail part way, as a
    // full disk does (and the program must survive its signal).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers the soft limit alone; with the hard limit kept, the process may raise it again.
    // Passing the limit raises SIGXFSZ, which ends a process that does not ignore or handle it.
    small.rlim_cur = 5;
    setrlimit(RLIMIT_FSIZE, &small);
    expectFailedWriteKeepsOldFile(dir.path(), "File too large");
    // The limit holds for the whole process, so it must be put back before later tests write
    // files.
    setrlimit(RLIMIT_FSIZE, &old);
}

TEST_F(SettingsFile, AReadOnlyFileIsNotReplaced) {
    writeBytes(file(), " 1            150\r\n");
    // The directory still allows a rename over the file, so the refusal has to come from the
    // file's own rights.
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    expectFailedWriteKeepsOldFile(dir.path(), "Permission denied");
}

TEST_F(SettingsFile, ADirectoryOfThatNameIsNoSettingsFile) {
    std::filesystem::create_directory(file());
    printer::loadPrinterSetup();
    EXPECT_FALSE(printer::printerSetup().configured);
    printer::printerSetup().port = 1;
    printer::printerSetup().dpiText = "150";
    EXPECT_EQ(printer::savePrinterSetup(), "Cannot write MURAVPR.INI: Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"MURAVPR.INI"});
}

// A folder without the right to write in it takes no new file; a settings
// file the user may write there is written in place, cut to the new line's
// length, as any program would write it.
TEST_F(SettingsFile, AReadOnlyDirectoryTakesNoNewFileAndItsWritableFileInPlace) {
    std::filesystem::create_directory(dir.path() / "new");
    writeBytes(file(), " 1            \"a much longer printer text\"\r\n");
    // Root passes permission checks, so the refusals below need an ordinary user to show.
    asUnprivilegedUser(dir.path(), [&] {
        const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec;
        std::filesystem::permissions(dir.path() / "new", readOnly);
        printer::printerSetup().port = 2;
        printer::printerSetup().dpiText = "100";
        const std::filesystem::path elsewhere = std::filesystem::current_path();
        // The save goes to the current directory, so the test has to stand in the one that takes
        // no file.
        std::filesystem::current_path(dir.path() / "new");
        EXPECT_EQ(printer::savePrinterSetup(), "Cannot write MURAVPR.INI: Permission denied");
        EXPECT_FALSE(printer::printerSetup().configured);
        EXPECT_TRUE(directoryNames(dir.path() / "new").empty());
        std::filesystem::current_path(elsewhere);

        // Now the outer directory is closed too, but its file can still be written; a new file
        // beside it or a rename is not possible.
        std::filesystem::permissions(dir.path(), readOnly);
        struct stat before {};
        stat(file().c_str(), &before);
        EXPECT_EQ(printer::savePrinterSetup(), std::nullopt);
        EXPECT_TRUE(printer::printerSetup().configured);
        EXPECT_EQ(fileBytes(file()), " 2            100\r\n");
        struct stat after {};
        stat(file().c_str(), &after);
        // A file put in its place would have another inode number; writing in place also has to
        // cut off the longer old text.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
        EXPECT_EQ(directoryNames(dir.path()), (std::vector<std::string>{"MURAVPR.INI", "new"}));
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        std::filesystem::permissions(dir.path() / "new", std::filesystem::perms::owner_all);
    });
}

// A FIFO of that name is no settings file: the set-up says so at once, never
// waiting for a reader, and keeps the printer as it was.
TEST_F(SettingsFile, AFifoOfThatNameIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    // Opening a FIFO to read can wait for a writer, so the load, too, has to return without doing
    // that.
    printer::loadPrinterSetup();
    EXPECT_FALSE(printer::printerSetup().configured);
    printer::printerSetup().port = 1;
    printer::printerSetup().dpiText = "150";
    // Runs on a second thread, because a blocking open for writing would wait until someone reads,
    // and the test could not report it.
    auto saved = std::async(std::launch::async, [] { return printer::savePrinterSetup(); });
    if (saved.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the waiting open through, so that the test ends.
        const int reader = ::open(file().c_str(), O_RDONLY | O_NONBLOCK);
        // The reading end stays open until the save has come back; the future's destructor would
        // wait for the thread in any case, so without a reader the test would hang.
        saved.wait();
        ::close(reader);
        FAIL() << "the set-up waited on the FIFO";
    }
    EXPECT_EQ(saved.get(), "Cannot write MURAVPR.INI: not a regular file or a device");
    EXPECT_FALSE(printer::printerSetup().configured);
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(file())));
    EXPECT_EQ(directoryNames(dir.path()), std::vector<std::string>{"MURAVPR.INI"});
}

TEST_F(SettingsFile, ALinkKeepsPointingAtItsReplacedTarget) {
    std::filesystem::create_directory(dir.path() / "shared");
    writeBytes(dir.path() / "shared" / "printer.ini", " 1            150\r\n");
    std::filesystem::create_symlink("shared/printer.ini", file());
    printer::printerSetup().port = 3;
    printer::printerSetup().dpiText = "";
    EXPECT_EQ(printer::savePrinterSetup(), std::nullopt);
    // Moving a new file onto the link's own name would turn it into a plain file, so the save must
    // replace the target.
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(fileBytes(dir.path() / "shared" / "printer.ini"), " 3            NULL\r\n");
}

TEST_F(SettingsFile, TheNewFileHasTheOldFilesPermissions) {
    writeBytes(file(), " 1            150\r\n");
    // This is 0604, neither the 0600 of a private temporary file nor the common 0644, so a mode
    // not taken from the old file would show.
    const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::others_read;
    std::filesystem::permissions(file(), mode);
    printer::printerSetup().port = 1;
    printer::printerSetup().dpiText = "100";
    EXPECT_EQ(printer::savePrinterSetup(), std::nullopt);
    EXPECT_EQ(std::filesystem::status(file()).permissions(), mode);
}

} // namespace
