/*
 * Exercises the main update window through its control ids. It covers the window's texts in two
 * languages, the controls that start hidden, how a running job disables and restores controls, and
 * how progress records become the counter, the bars and the status log. It also checks how the
 * auto-start and batch flags end the window. Progress tests fill the shared ProgressRecords and
 * call OnFileStep and OnByteProgress directly. Job tests point the worker at a FakeUpdateServer
 * and a TempCard through environment variables and poll until the start button is enabled again.
 * Every fixture records message boxes and waits for worker threads when it ends.
 */
#include "app/CardFiles.h"
#include "app/QuelmarUpDlg.h"
#include "core/JobMessages.h"
#include "core/MessageCatalog.h"
#include "core/ProgressRecords.h"
#include "platform/UiLanguage.h"
#include "platform/WorkerThread.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"
#include "tests/support/UpdateServerScript.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

// The seven controls a running job disables, by the ids the English text test labels. They are
// Start update, the two fields the job test fills with serial and password, Receive update news,
// Change user info, Exit and Download user manual.
constexpr std::array kJobControls{1000, 1002, 1003, 1006, 1007, 1, 1010};

class MainWindowTest : public testing::Test {
protected:
    // Waits for any job a test started and resets the message language override, so neither a
    // worker nor the Japanese test's language change reaches the next test.
    void TearDown() override {
        platform::WaitForWorkerThreads();
        OverrideMessageLanguageForTests(1033);
    }
    MessageBoxRecorder boxes;
};

TEST_F(MainWindowTest, ShowsItsTextsInEnglish) {
    CQuelmarUpDlg window;
    window.Create();
    EXPECT_EQ(window.windowTitle(), u"Quelmar software update ( v 3.1.0 )");
    const std::pair<int, const char16_t*> expected[] = {{1, u"Exit"},
                                                        {1000, u"Start update"},
                                                        {1030, u"Status"},
                                                        {1031, u"Serial number"},
                                                        {1032, u"Password"},
                                                        {1006, u"Receive update news"},
                                                        {1007, u"Change user info"},
                                                        {1010, u"Download user manual"},
                                                        {1012, u"WiFi settings"}};
    for (const auto& [id, text] : expected)
        EXPECT_EQ(window.GetDlgItemText(id), QString::fromUtf16(text)) << id;
}

TEST_F(MainWindowTest, ShowsItsTextsInJapanese) {
    OverrideMessageLanguageForTests(1041);
    CQuelmarUpDlg window;
    window.Create();
    EXPECT_EQ(window.windowTitle(), u"Quelmar  ｱｯﾌﾟﾃﾞｰﾄ ( v 3.1.0 )");
    EXPECT_EQ(window.GetDlgItemText(1000), u"アップデートチェック");
    EXPECT_EQ(window.GetDlgItemText(1), u"終了");
    EXPECT_EQ(window.GetDlgItemText(1030), u"診断ソフトダウンロード:");
}

TEST_F(MainWindowTest, StartsWithProgressControlsAndWifiButtonHiddenAndNewsTicked) {
    CQuelmarUpDlg window;
    window.Create();
    // The Wi-Fi button starts hidden, and so do both progress pairs: the file bar 1008 with
    // counter 1009, and the byte bar 1045 with its label 1046.
    for (int id : {1012, 1008, 1009, 1045, 1046})
        EXPECT_TRUE(window.GetDlgItem(id)->isHidden()) << id;
    for (int id : kJobControls)
        EXPECT_FALSE(window.GetDlgItem(id)->isHidden()) << id;
    EXPECT_TRUE(static_cast<QCheckBox*>(window.GetDlgItem(1006))->isChecked());
    EXPECT_FALSE(window.m_bAutoStart);
    EXPECT_TRUE(platform::RunningWorkerThreads() == 0) << "no job starts without a click";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint) << "no close box";
}

TEST_F(MainWindowTest, JobDisablesTheSevenControlsUntilItIsDone) {
    CQuelmarUpDlg window;
    window.Create();
    window.ClickButton(1000);
    for (int id : kJobControls)
        EXPECT_FALSE(window.GetDlgItem(id)->isEnabled()) << id;
    // The job runs on a worker thread, so the test polls until Start update is enabled again
    // before checking the other six controls.
    ASSERT_TRUE(WaitUntil([&] { return window.GetDlgItem(1000)->isEnabled(); }));
    for (int id : kJobControls)
        EXPECT_TRUE(window.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_FALSE(window.IsEnded());
}

TEST_F(MainWindowTest, ManualDownloadButtonAlsoRunsAJob) {
    CQuelmarUpDlg window;
    window.Create();
    window.ClickButton(1010);
    EXPECT_FALSE(window.GetDlgItem(1010)->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return window.GetDlgItem(1010)->isEnabled(); }));
}

TEST_F(MainWindowTest, FileStepShowsCounterBarAndStatusLog) {
    CQuelmarUpDlg window;
    window.Create();
    // Fills the shared file-step record the way a job would. The handler is then called with zeros
    // because the window takes its data from the record.
    ProgressRecords().EditFileStep([](FileStepRecord& step) {
        step.statusText = QStringLiteral("Connecting to server.. \r\nDownloading file: DATA\\A.BIN");
        step.filesDone = 3;
        step.filesTotal = 10;
    });
    window.OnFileStep(0, 0);
    EXPECT_EQ(window.GetDlgItemText(1009), u"3/10 Files");
    const QProgressBar* bar = window.ProgressBar(1008);
    // The bar runs from 1 to filesTotal with filesDone as its value. For 3 of 10 that gives range
    // 1 to 10, value 3, and the counter "3/10 Files".
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(window.GetDlgItemText(1001), u"Connecting to server.. \r\nDownloading file: DATA\\A.BIN");
    auto* log = static_cast<QPlainTextEdit*>(window.GetDlgItem(1001));
    EXPECT_TRUE(log->textCursor().atEnd()) << "the newest line is in view";
    // acknowledge ends false once the window has taken the step.
    EXPECT_FALSE(ProgressRecords().FileStep().acknowledge);

    // Steps that follow closely are shown together, soon after, every line in order.
    ProgressRecords().AppendStatus(QStringLiteral(" - 5 bytes: OK\r\n\r\n"));
    // Three steps in a row, one of them carrying no new text. The log may be updated later, so the
    // check below polls until both appended pieces follow the first text in order.
    window.OnFileStep(0, 0);
    window.OnFileStep(0, 0); // a step without new text leaves the log alone
    ProgressRecords().AppendStatus(QStringLiteral("Downloading file: B"));
    window.OnFileStep(0, 0);
    EXPECT_FALSE(ProgressRecords().FileStep().acknowledge) << "taken at once, whenever it is shown";
    const QString log2 = QStringLiteral("Connecting to server.. \r\nDownloading file: DATA\\A.BIN - 5 bytes: OK\r\n\r\n"
                                        "Downloading file: B");
    ASSERT_TRUE(WaitUntil([&] { return window.GetDlgItemText(1001) == log2; }))
        << window.GetDlgItemText(1001).toStdString();
    EXPECT_TRUE(log->textCursor().atEnd());
    // Replacing the status instead of appending to it must replace the log as well.
    ProgressRecords().ReplaceStatus(QStringLiteral("Connecting to server.. \r\n"));
    window.OnFileStep(0, 0);
    EXPECT_TRUE(WaitUntil([&] { return window.GetDlgItemText(1001) == u"Connecting to server.. \r\n"; }))
        << "a new job starts a new log";
}

TEST_F(MainWindowTest, FileCounterRangeWrapsAtSixteenBits) {
    CQuelmarUpDlg window;
    window.Create();
    ProgressRecords().EditFileStep([](FileStepRecord& step) {
        step.filesDone = 2;
        // 65536 + 5 is 65541. Only its low 16 bits reach the bar's maximum, so the maximum becomes
        // 5.
        step.filesTotal = 65536 + 5;
    });
    window.OnFileStep(0, 0);
    EXPECT_EQ(window.ProgressBar(1008)->maximum(), 5);
}

TEST_F(MainWindowTest, ByteProgressShowsPercentOrTheBareName) {
    CQuelmarUpDlg window;
    window.Create();
    ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) {
        progress.fileName = QStringLiteral("table.css");
        progress.totalBytes = 20480;
        progress.percent = 42;
    });
    window.OnByteProgress(0, 0);
    // With a known size the label reads "name - percent% (bytes B)", here "table.css - 42% (20480
    // B)", and the byte bar shows the percent.
    EXPECT_EQ(window.GetDlgItemText(1046), u"table.css - 42% (20480 B)");
    EXPECT_EQ(window.ProgressBar(1045)->value(), 42);

    ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) { progress.percent = 101; });
    window.OnByteProgress(0, 0);
    // A percent of 101 leaves the bar at 100. That update may arrive later, hence the poll.
    EXPECT_TRUE(WaitUntil([&] { return window.ProgressBar(1045)->value() == 100; }))
        << "above 100 the bar stays at its maximum";

    ProgressRecords().EditByteProgress([](ByteProgressRecord& progress) {
        progress.fileName = QStringLiteral("A01.BIN");
        progress.totalBytes = 0;
    });
    // A total of 0 shows the file name alone and returns the bar to 0, even though percent is
    // still 101.
    window.OnByteProgress(0, 0);
    EXPECT_TRUE(WaitUntil([&] { return window.GetDlgItemText(1046) == u"A01.BIN"; }));
    EXPECT_EQ(window.ProgressBar(1045)->value(), 0);
}

TEST_F(MainWindowTest, BatchRunStartsByItselfAndClosesTheWindow) {
    CQuelmarUpDlg window;
    // Both flags are set before Create, which starts the job while initialising, so Start update
    // is already disabled when Create returns. With batch on, the window ends by itself with
    // result 0.
    window.m_bAutoStart = true;
    window.m_bBatch = true;
    window.Create();
    EXPECT_FALSE(window.GetDlgItem(1000)->isEnabled()) << "the job started during initialisation";
    ASSERT_TRUE(WaitUntil([&] { return window.IsEnded(); }));
    EXPECT_EQ(window.EndResult(), 0);
}

TEST_F(MainWindowTest, AutoStartWithoutBatchKeepsTheWindowOpen) {
    CQuelmarUpDlg window;
    window.m_bAutoStart = true;
    window.Create();
    // Without batch the job still starts by itself, but the window stays open after it is done.
    ASSERT_TRUE(WaitUntil([&] { return window.GetDlgItem(1000)->isEnabled(); }));
    EXPECT_FALSE(window.IsEnded());
}

TEST_F(MainWindowTest, ExitEndsTheDialog) {
    CQuelmarUpDlg window;
    window.Create();
    // Control 1 is the Exit button, and clicking it ends the dialog with IDOK.
    window.ClickButton(1);
    EXPECT_TRUE(window.IsEnded());
    EXPECT_EQ(window.EndResult(), IDOK);
}

class MainWindowJobTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The server address and the configuration folder come from the environment. They are
        // pointed at the fake server and at a temporary folder owned by this fixture.
        setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
        setenv("XDG_CONFIG_HOME", keys.path().toUtf8().constData(), 1);
    }
    QTemporaryDir keys;
    FakeUpdateServer server;
    TempCard card;
};

TEST_F(MainWindowJobTest, WholeJobShowsItsProgressAndStatusLog) {
    // B.BIN already sits on the card with the served content, so only DATA\A.BIN and C.BIN are
    // downloaded and logged. The counter still counts all three: "3/3 Files".
    ServeCatalog(server, {{"DATA\\A.BIN", "aaaa"}, {"B.BIN", "bb"}, {"C.BIN", "c"}});
    card.Write("B.BIN", "bb");
    CQuelmarUpDlg window;
    window.Create();
    static_cast<QLineEdit*>(window.GetDlgItem(1002))->setText(QStringLiteral("AB1234"));
    static_cast<QLineEdit*>(window.GetDlgItem(1003))->setText(QStringLiteral("pw"));
    window.ClickButton(1000);
    ASSERT_TRUE(WaitUntil([&] { return window.GetDlgItem(1000)->isEnabled(); }));
    EXPECT_EQ(window.GetDlgItemText(1001),
              u"Connecting to server.. \r\nDownloading file: DATA\\A.BIN - 4 bytes: OK\r\n\r\n"
              u"Downloading file: C.BIN - 1 bytes: OK\r\n\r\n");
    EXPECT_EQ(window.GetDlgItemText(1009), u"3/3 Files");
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(window.GetDlgItem(1001))->textCursor().atEnd())
        << "the newest line stays in view after the last progress message";
    EXPECT_FALSE(window.GetDlgItem(1008)->isHidden());
    EXPECT_FALSE(window.GetDlgItem(1009)->isHidden());
    // The byte bar hides again after a download loop without error, while the file bar and its
    // counter stay visible.
    EXPECT_TRUE(window.GetDlgItem(1045)->isHidden()) << "hidden again after a loop without error";
    EXPECT_EQ(window.ProgressBar(1008)->value(), 3);
    // An interactive run ends with exactly one box, "Update complete", captioned with the
    // application title.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Update complete");
    EXPECT_EQ(boxes.Boxes()[0].caption, platform::ApplicationTitle());
    // The catalog names the file with a backslash, and it lands in the card's DATA folder.
    EXPECT_EQ(card.Read("DATA/A.BIN"), "aaaa");
    EXPECT_TRUE(window.LastJobSucceeded());
}

TEST_F(MainWindowJobTest, ClosingTheWindowDuringAJobLeavesNoWorkerWaiting) {
    ServeCatalog(server, {{"A.BIN", "a"}});
    // The card gets a pass.ini with a serial and password before the window exists, because its
    // fields are left empty here.
    card.Write("pass.ini", "serial=AB1234\npass=pw\n");
    {
        CQuelmarUpDlg window;
        window.Create();
        window.ClickButton(1000);
        // The worker now waits for the window to take its first status line; no event runs, so it
        // never does. The window goes away instead, as with Escape during a job.
    }
    platform::WaitForWorkerThreads(); // returns: nothing waits for the window any more
    EXPECT_EQ(card.Read("A.BIN"), "a") << "the job went on without its window";
    for (const auto& entry : std::filesystem::directory_iterator(card.Root()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file is left";
}

TEST_F(MainWindowJobTest, BatchRunReportsWhetherTheCardIsUpToDate) {
    ServeCatalog(server, {{"A.BIN", "a"}});
    // The first pass uses the fake server. The second points at a local address on port 1, where
    // no server is expected to answer, so that job must fail.
    for (bool reachable : {true, false}) {
        if (!reachable)
            setenv("QUELMAR_SERVER_URL", "http://127.0.0.1:1/", 1);
        // pass.ini is written again before each pass, so both passes start with the same card
        // contents.
        card.Write("pass.ini", "serial=AB1234\npass=pw\n");
        CQuelmarUpDlg window;
        window.m_bAutoStart = true;
        window.m_bBatch = true;
        window.Create();
        ASSERT_TRUE(WaitUntil([&] { return window.IsEnded(); }));
        EXPECT_EQ(window.LastJobSucceeded(), reachable);
    }
    // Batch mode shows no box for success, so across both passes only the failure's box appears.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "batch mode shows only the failure";
    EXPECT_EQ(boxes.Boxes()[0].text, u"Cannot connect to server");
}

} // namespace

namespace {

TEST(MainWindowKeyboardTest, FocusGoesBackToStartUpdateAfterAJob) {
    CQuelmarUpDlg window;
    window.Create();
    window.show();
    window.GetDlgItem(1001)->setFocus(); // where the focus went when the job disabled the button
    // OnJobDone is called directly with 0 and 1, without running a job.
    window.OnJobDone(0, 1);
    EXPECT_EQ(window.focusWidget(), window.GetDlgItem(1000)) << "Enter starts the update again";
    window.GetDlgItem(1003)->setFocus(); // a control the user chose stays chosen
    window.OnJobDone(0, 1);
    EXPECT_EQ(window.focusWidget(), window.GetDlgItem(1003));
}

TEST(QtTranslationsTest, AJapaneseRunGetsQtsOwnButtonsInJapanese) {
    // This is not a fixture test, so the previous language is saved here and restored at the end.
    const LANGID before = MessageLanguage();
    OverrideMessageLanguageForTests(platform::kLangJapanese);
    // An empty path is passed. The check only needs Qt's own button texts to come out in Japanese.
    LoadFontsAndQtTranslations(QString());
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(u"はい"))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(u"いいえ"));
    OverrideMessageLanguageForTests(before);
}

} // namespace
