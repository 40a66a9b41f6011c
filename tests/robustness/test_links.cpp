// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoportal.h"
#include "fakemediaplayer.h"
#include "form1.h"
#include "form10.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "program.h"
#include "secondarywindows.h"
#include "testfiles.h"
#include "testinstall.h"
#include "testportal.h"
#include "testprogram.h"
#include "webtransfer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using qv::Form1;

// Symbolic links left in the installation, pointing at files elsewhere (the
// user's own, which the program may write). What the program downloads
// replaces such a link with a file of its own and leaves the other file as
// it was; what the user keeps (playlists, settings) is written through the
// link on purpose.
class TestLinks : public ProgramTest {
    Q_OBJECT

private:
    demo::Portal portal_{portalWithoutRadio()};
    std::unique_ptr<QTemporaryDir> elsewhere_;

    QString file(const QString& relative) const { return install_->path(relative); }

    // A link at relative to a file of its own elsewhere, with the given bytes;
    // the file's path.
    QString linkOut(const QString& relative, const QByteArray& bytes) {
        QFileInfo(file(relative)).dir().mkpath(QStringLiteral("."));
        const QString target = elsewhere_->filePath(QString(relative).replace('/', '_'));
        writeAll(target, bytes);
        QFile::remove(file(relative));
        if (!QFile::link(target, file(relative)))
            return {};
        return target;
    }

    // The download took the link's place; the file it named is untouched.
    void expectReplaced(const QString& relative, const QString& target) const {
        const QFileInfo placed(file(relative));
        QVERIFY2(placed.isFile() && !placed.isSymLink(), qPrintable(relative));
        QVERIFY2(readAll(file(relative)) != "mine", qPrintable(relative));
        QVERIFY2(readAll(target) == "mine", qPrintable(relative));
    }

private slots:
    void initTestCase() {
        portal_.start();
        shortenSplashPauses();
    }

    void init() {
        install_ = quietInstall(&portal_);
        elsewhere_ = std::make_unique<QTemporaryDir>();
        messages_ = std::make_unique<qv::MessageRecorder>();
        qv::WebTransfer::setOnlineOverride(true); // whatever the machine's network manager says
    }

    void cleanup() {
        qv::WebTransfer::setOnlineOverride(std::nullopt);
        endProgram();
        elsewhere_.reset();
    }

    // The result pages of a search and of a favourites fetch.
    void pagesReplaceLinks() {
        const QString text = linkOut("temp/text.txt", "mine");
        const QString favourites = linkOut("temp/favorites.txt", "mine");
        QVERIFY(!text.isEmpty() && !favourites.isEmpty());
        form1_ = startWithFakePlayer();

        form1_->ComboBox1->setEditText(QStringLiteral("Jazz"));
        QTest::mouseClick(form1_->sBitBtn5, Qt::LeftButton);
        QCOMPARE(form1_->ListBox1->count(), 50);
        expectReplaced("temp/text.txt", text);
        QVERIFY(readAll(file("temp/text.txt")).contains("/listen/"));

        form1_->Login3Click();
        form1_->windows.form14->sEdit1->setText(QStringLiteral("alice"));
        QTest::mouseClick(form1_->windows.form14->sButton1, Qt::LeftButton);
        QCOMPARE(form1_->sListBox2->count(), 12);
        expectReplaced("temp/favorites.txt", favourites);
        QCOMPARE(messages_->texts(), QStringList());
    }

    // The update check's files and the installer.
    void updateFilesReplaceLinks() {
        const QString changelog = linkOut("updater/changelog.txt", "mine");
        const QString marker = linkOut("updater/currentversion.ini", "mine");
        const QString installer = linkOut("update.exe", "mine");
        QVERIFY(!changelog.isEmpty() && !marker.isEmpty() && !installer.isEmpty());

        form1_ = qv::startProgram(std::make_unique<qv::FakeMediaPlayer>(), qv::UpdateCheck::Run);
        expectReplaced("updater/changelog.txt", changelog);
        expectReplaced("updater/currentversion.ini", marker);
        QCOMPARE(readAll(file("updater/currentversion.ini")), QByteArray("1.37\r\n"));

        shortenUpdateManagerPauses(*form1_);
        qv::Form10& manager = *form1_->windows.form10;
        manager.show();
        QTRY_VERIFY_WITH_TIMEOUT(manager.downloadComplete(), 15000);
        expectReplaced("update.exe", installer);
        QCOMPARE(readAll(file("update.exe")).size(), 300 * 1024);
        QCOMPARE(QDir(file({})).entryList({"update.exe*"}), QStringList{"update.exe"});
        QCOMPARE(messages_->texts(), QStringList());
    }

    // Playlists and settings linked into a synced folder stay linked there.
    void ownFilesFollowLinks() {
        const QString names = linkOut("Playlists/playlists.ini", "mine");
        const QString mine = linkOut("Playlists/Mine.qvl", "mine");
        const QString settings = linkOut("settings.ini", "[General]\r\nReportstarts=0\r\n");
        QVERIFY(!names.isEmpty() && !mine.isEmpty() && !settings.isEmpty());
        writeAll(names, "Mine\r\n");
        writeAll(mine, "Old\r\nold\r\n");
        form1_ = startWithFakePlayer();
        form1_->ListBox1->clear();
        qv::rows::append(*form1_->ListBox1, QStringLiteral("Song 1"));
        form1_->ListBox2 = QStringList{QStringLiteral("http://x/1")};
        form1_->ListBox1->setCurrentRow(0);

        form1_->sBitBtn12Click();
        form1_->windows.form12->sEdit1->setText(QStringLiteral("New"));
        QTest::mouseClick(form1_->windows.form12->sButton1, Qt::LeftButton);
        QVERIFY(QFileInfo(file("Playlists/playlists.ini")).isSymLink());
        QCOMPARE(readAll(names), QByteArray("Mine\r\nNew\r\n"));

        form1_->PopupMenu2Popup(
            form1_->ListBox1->visualItemRect(form1_->ListBox1->item(0)).center());
        form1_->AddtoPlaylist1->actions().at(0)->trigger();
        QVERIFY(QFileInfo(file("Playlists/Mine.qvl")).isSymLink());
        QCOMPARE(readAll(mine), QByteArray("Old\r\nold\r\nSong 1\r\nhttp://x/1\r\n"));

        form1_->Login3Click();
        form1_->windows.form14->sEdit1->setText(QStringLiteral("alice"));
        form1_->windows.form14->sCheckBox1->setChecked(true);
        QTest::mouseClick(form1_->windows.form14->sButton1, Qt::LeftButton);
        form1_->windows.form14->close();
        QVERIFY(QFileInfo(file("settings.ini")).isSymLink());
        QVERIFY(readAll(settings).contains("alice"));
        QCOMPARE(messages_->texts(), QStringList());
    }
};

QTEST_MAIN(TestLinks)
#include "test_links.moc"
