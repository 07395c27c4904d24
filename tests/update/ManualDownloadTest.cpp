/*
 * Tests DownloadManual. The job posts the login to manual.php, reads a "PDF AT: " URL from the
 * answer, offers the URL's file name to the host's save dialog, writes the download to the chosen
 * path and opens it only when the name ends in .pdf. Failures show one box and never leave a file.
 * The fixture's ScriptedJobHost stands in for the window, recording status texts, boxes, opened
 * files and progress counts.
 */
#include "update/ManualDownload.h"
#include "core/JobMessages.h"
#include "core/ProgressRecords.h"
#include "core/UpdateJob.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedJobHost.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using Response = FakeUpdateServer::Response;

class ManualDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
        host = std::make_shared<ScriptedJobHost>();
        job.window = host;
        // The "&" checks that the form is percent-encoded, as the expected body "serial=AB%261"
        // shows.
        job.serial = QStringLiteral("AB&1");
        job.password = QStringLiteral("pw");
    }
    // The offered file name is the last part of the "PDF AT:" URL, here manual_en.pdf.
    void ServeManual(const std::string& pdf = "%PDF-1.4 manual") {
        server.Respond("manual.php", Response{200, "PDF AT: " + server.BaseUrl() + "docs/manual_en.pdf", {}});
        server.Respond("docs/manual_en.pdf", Response{200, pdf, {}});
    }

    FakeUpdateServer server;
    TempCard card;
    std::shared_ptr<ScriptedJobHost> host;
    UpdateJob job;
};

TEST_F(ManualDownloadTest, SavesWhereTheUserChoseAndOpensIt) {
    ServeManual();
    // A non-ASCII folder checks that the save path survives the round trip through QString and
    // std::string.
    std::filesystem::create_directory("取扱説明書");
    host->savePath = QString::fromStdString((card.Root() / "取扱説明書" / "Manual.PDF").string());
    EXPECT_EQ(DownloadManual(job), 0);
    EXPECT_EQ(server.RequestsTo("manual.php").at(0).body, "serial=AB%261&pwd=pw");
    EXPECT_EQ(host->offeredName, u"manual_en.pdf");
    EXPECT_EQ(card.Read("取扱説明書/Manual.PDF"), "%PDF-1.4 manual");
    // ".PDF" in upper case still counts as a PDF name.
    EXPECT_EQ(host->opened, std::vector<QString>{host->savePath}) << "a name ending in .pdf, any case, is opened";
    EXPECT_TRUE(host->Boxes().empty());
    EXPECT_EQ(host->StatusTexts().back(), QStringLiteral("Downloading user manual...\r\nUser manual saved as ") +
                                              host->savePath + QStringLiteral("\r\n"))
        << "the window tells where the manual went";
    // Both progress counts are back to zero once the manual is saved.
    EXPECT_EQ(host->filesDone, 0);
    EXPECT_EQ(host->filesTotal, 0);
    // The working directory is still the card root after the save.
    EXPECT_EQ(std::filesystem::current_path(), card.Root());
}

TEST_F(ManualDownloadTest, APcWithoutAViewerIsToldSoInTheWindow) {
    ServeManual();
    host->savePath = QString::fromStdString((card.Root() / "m.pdf").string());
    host->viewerFound = false;
    DownloadManual(job);
    EXPECT_TRUE(host->StatusTexts().back().endsWith(
        u"No program to open PDF files was found: open the saved file with a PDF viewer.\r\n"));
    EXPECT_TRUE(host->Boxes().empty());
}

TEST_F(ManualDownloadTest, OtherNamesAreWrittenButNotOpened) {
    ServeManual();
    host->savePath = QString::fromStdString((card.Root() / "manual.txt").string());
    DownloadManual(job);
    EXPECT_EQ(card.Read("manual.txt"), "%PDF-1.4 manual");
    EXPECT_TRUE(host->opened.empty());
}

TEST_F(ManualDownloadTest, CancelWritesNothingAndResetsTheCounts) {
    ServeManual();
    // The preset count of 7 shows that the counts are reset even when nothing is saved. No
    // savePath is set, and this case expects nothing to be written or opened.
    ProgressRecords().EditFileStep([](FileStepRecord& step) { step.filesTotal = 7; });
    DownloadManual(job);
    EXPECT_TRUE(host->Boxes().empty());
    EXPECT_TRUE(host->opened.empty());
    EXPECT_EQ(host->filesTotal, 0);
    EXPECT_TRUE(std::filesystem::is_empty(card.Root()));
}

TEST_F(ManualDownloadTest, AnswersAndFailures) {
    struct Case {
        std::string answer;
        Response pdf;
        QString box;
    };
    const std::vector<Case> cases = {
        {"P", {}, QStringLiteral("Invalid Response from server")},
        {"PDF AT: ftp://x/a.pdf", {}, QStringLiteral("Invalid Response from server")},
        {"PDF AT: http://", {}, QStringLiteral("Error downloading data")},
        {"PDF AT: " + server.BaseUrl() + "docs/manual_en.pdf",
         {404, "<html>missing</html>", {}},
         QStringLiteral("Error downloading data")},
    };
    for (const Case& c : cases) {
        host = std::make_shared<ScriptedJobHost>();
        // The save path is set each time so that only the server's answer decides the outcome.
        host->savePath = QString::fromStdString((card.Root() / "m.pdf").string());
        job.window = host;
        server.Respond("manual.php", Response{200, c.answer, {}});
        server.Respond("docs/manual_en.pdf", c.pdf);
        DownloadManual(job);
        EXPECT_EQ(host->BoxTexts(), std::vector<QString>{c.box}) << c.answer;
        // Even a 404 body that was received must not be left on disk as m.pdf.
        EXPECT_FALSE(card.Exists("m.pdf")) << "an error page is never saved as the manual";
    }
}

TEST_F(ManualDownloadTest, UnwritableTargetShowsText67) {
    ServeManual();
    // The folder does not exist, so opening the target fails and the counts are still reset.
    host->savePath = QString::fromStdString((card.Root() / "missing-folder" / "m.pdf").string());
    DownloadManual(job);
    EXPECT_EQ(host->BoxTexts(), std::vector<QString>{QStringLiteral("File cannot be saved")});
    EXPECT_EQ(host->filesTotal, 0);
}

TEST_F(ManualDownloadTest, ThreadEntryTellsTheWindowTheJobIsDone) {
    // An empty password makes the job stop before any request, which the last check confirms.
    job.password.clear();
    auto* heapJob = new UpdateJob(job);
    ManualThreadEntry(heapJob);
    EXPECT_EQ(host->BoxTexts(), std::vector<QString>{QStringLiteral("Need User ID and Password")});
    EXPECT_EQ(host->Messages().back(), WM_APP_JOB_DONE);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
