// The update key tools: the key file they make, the signing line they print, and every way they refuse.
#include "core/SettingsStore.h"
#include "devtools/DevTools.h"
#include "updates/UpdateKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fv {
namespace {

using DevTools::KeyToolOutcome;

// Exercises the key maker and the archive signer twice: by direct calls into DevTools, and by
// running the built program as a child process. A direct call gives back an outcome whose line is
// set on success and unset on refusal, when the message says why. Messages are compared whole, so
// a change of wording in the tools must be made here too. Files pass between the steps through a
// temporary folder held by the fixture, and UpdateKeys serves as the independent check that keys
// and signatures really fit together.
const QString kNotAKey = QStringLiteral("that isn't an update key");
const QString kNotTrusted = QStringLiteral(
    "signed, but not with a key this Fretvane accepts: its public half must be in Updater.publicKeys");

// GoogleTest builds a new fixture object for each test, so the tests share no files and can run in
// any order.
class KeyToolsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // The ASSERT leaves only this helper, not the test that called it; a failed write is reported,
    // but the test goes on. The file is flushed and closed when f goes out of scope, so it can be
    // read as soon as this returns.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that can't be opened reads as empty, so a caller that needs the file to exist must
    // also check its size or content.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(KeyToolsTest, TheKeyFileIsNewPrivateAndHoldsTheKeyAlone) {
    const KeyToolOutcome made = DevTools::makeUpdateKey(path(QStringLiteral("update.key")));
    ASSERT_TRUE(made.line) << made.message.toStdString();
    // A public key is 32 bytes, and base64 turns each started group of 3 bytes into 4 characters:
    // 11 groups make 44.
    EXPECT_EQ(made.line->size(), 44);
    const QByteArray file = read(QStringLiteral("update.key"));
    // The 44 characters of the private key and one newline, with no label or public half beside
    // them.
    EXPECT_EQ(file.size(), 45);
    EXPECT_TRUE(file.endsWith('\n'));
    // Deriving the public half from the file's whole text, newline included, ties the printed line
    // to the key that was saved.
    EXPECT_EQ(UpdateKeys::publicKeyOf(QString::fromLatin1(file)), made.line);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("update.key"))).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Two runs never make the same key.
    EXPECT_NE(DevTools::makeUpdateKey(path(QStringLiteral("second.key"))).line, made.line);
}

// Covers three kinds of occupied path: a file, a folder and a symbolic link whose target is
// missing. The link is the subtle one, since an existence check that follows links reports nothing
// there, while opening it for writing would create the target.
TEST_F(KeyToolsTest, NothingThereIsEverReplaced) {
    write(QStringLiteral("taken.key"), "an older key\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("dangling"))));
    for (const char* name : {"taken.key", "folder", "dangling"}) {
        const QString p = path(QString::fromLatin1(name));
        const KeyToolOutcome r = DevTools::makeUpdateKey(p);
        EXPECT_FALSE(r.line) << name;
        EXPECT_EQ(r.message,
                  p + QStringLiteral(" is already there. Updates signed with another key won't be accepted "
                                     "by copies of Fretvane already out."));
    }
    // The refusal alone doesn't prove that nothing was touched, so the old content, the folder and
    // the link's missing target are looked at afterwards.
    EXPECT_EQ(read(QStringLiteral("taken.key")), QByteArray("an older key\n"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));

    EXPECT_EQ(DevTools::makeUpdateKey(std::nullopt).message,
              QStringLiteral("say where the private key goes: --out file"));
    // The parent folders don't exist and must not be made on the way; the message names the path
    // as it was given.
    const QString unwritable = path(QStringLiteral("no/such/folder/k"));
    EXPECT_EQ(DevTools::makeUpdateKey(unwritable).message, QStringLiteral("couldn't write ") + unwritable);
}

TEST_F(KeyToolsTest, SigningPrintsTheFeedMembers) {
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    const QByteArray archive = "PK\x05\x06 an archive";
    write(QStringLiteral("a.zip"), archive);
    write(QStringLiteral("empty.zip"), "");
    write(QStringLiteral("bare.key"), key.privateKey.toLatin1());
    // Blank lines and spaces on both sides imitate a key file that was edited or pasted by hand.
    write(QStringLiteral("padded.key"), "\n\n  " + key.privateKey.toLatin1() + " \n\n");

    const KeyToolOutcome bare = DevTools::signArchive(path(QStringLiteral("a.zip")),
                                                      path(QStringLiteral("bare.key")), {key.publicKey});
    ASSERT_TRUE(bare.line) << bare.message.toStdString();
    // The pattern is anchored at both ends, so any extra text in the line fails. A signature is 64
    // bytes, which base64 writes as 88 characters, padding included.
    const QRegularExpression shape(
        QStringLiteral("^\\{\"size\": (\\d+), \"signature\": \"([A-Za-z0-9+/=]{88})\"\\}$"));
    const QRegularExpressionMatch m = shape.match(*bare.line);
    ASSERT_TRUE(m.hasMatch()) << bare.line->toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), archive.size());
    // Verifying over the archive's own bytes shows that the signature covers the file's content
    // and belongs to this key, which the pattern can't tell.
    EXPECT_TRUE(UpdateKeys::verify(UpdateKeys::bytes(archive), m.captured(2), {key.publicKey}));

    // Ed25519 signs alike every time, so blank lines around the key make the same line.
    EXPECT_EQ(DevTools::signArchive(path(QStringLiteral("a.zip")), path(QStringLiteral("padded.key")),
                                    {key.publicKey})
                  .line,
              bare.line);
    // An archive of no bytes is still signed, with size 0; being empty must not be mistaken for
    // being unreadable.
    const KeyToolOutcome empty = DevTools::signArchive(path(QStringLiteral("empty.zip")),
                                                       path(QStringLiteral("bare.key")), {key.publicKey});
    ASSERT_TRUE(empty.line);
    EXPECT_TRUE(empty.line->startsWith(QStringLiteral("{\"size\": 0, \"signature\": \"")));
}

TEST_F(KeyToolsTest, SigningRefusals) {
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    write(QStringLiteral("a.zip"), "archive");
    write(QStringLiteral("good.key"), key.privateKey.toLatin1() + '\n');
    write(QStringLiteral("public.key"), key.publicKey.toLatin1() + '\n');
    write(QStringLiteral("text.key"), "not a key at all\n");
    // 31 bytes also come out as 44 base64 characters, as 32 do, so this text looks like a key by
    // its length and is found out only once it is decoded.
    write(QStringLiteral("short.key"), QByteArray(31, 'k').toBase64() + '\n');
    // The byte 0xff never occurs in UTF-8, so this file can't be decoded as text.
    write(QStringLiteral("latin1.key"), "\xff\xfe key");
    const QString archive = path(QStringLiteral("a.zip"));
    // Each case spoils one input and leaves the others good, so the message can be traced to a
    // single cause. The what text only labels a failure.
    struct Case {
        const char* what;
        QString archive;
        std::optional<QString> key;
        QStringList trusted;
        QString message;
    };
    // A missing option, a missing key file and an undecodable one share one message, while text
    // that was read but isn't a key gets another. A public key is 32 bytes too, so it passes as a
    // private one; the public half derived from it is then not in the trusted list, and that is
    // the refusal expected.
    const Case cases[] = {
        {"no key",
         archive,
         std::nullopt,
         {key.publicKey},
         QStringLiteral("give the private key's file: --key file")},
        {"a key file that isn't there",
         archive,
         path(QStringLiteral("gone.key")),
         {key.publicKey},
         QStringLiteral("give the private key's file: --key file")},
        {"a key file that isn't UTF-8",
         archive,
         path(QStringLiteral("latin1.key")),
         {key.publicKey},
         QStringLiteral("give the private key's file: --key file")},
        {"an archive that isn't there",
         QStringLiteral("gone.zip"),
         path(QStringLiteral("good.key")),
         {key.publicKey},
         QStringLiteral("can't read gone.zip")},
        {"a folder for an archive",
         dir.path(),
         path(QStringLiteral("good.key")),
         {key.publicKey},
         QStringLiteral("can't read ") + dir.path()},
        {"text that isn't base64", archive, path(QStringLiteral("text.key")), {key.publicKey}, kNotAKey},
        {"31 bytes", archive, path(QStringLiteral("short.key")), {key.publicKey}, kNotAKey},
        {"a public key for a private one",
         archive,
         path(QStringLiteral("public.key")),
         {key.publicKey},
         kNotTrusted},
        {"a key whose public half isn't trusted", archive, path(QStringLiteral("good.key")), {}, kNotTrusted},
    };
    for (const Case& c : cases) {
        const KeyToolOutcome r = DevTools::signArchive(c.archive, c.key, c.trusted);
        EXPECT_FALSE(r.line) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
}

// The tools as a person runs them: the trusted keys are this copy's settings.
TEST_F(KeyToolsTest, TheProgramEndsWithStatus0Or2) {
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the child neither reads nor
    // changes the settings of whoever runs the tests. DISPLAY is removed because the tools must
    // work without a screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.remove(QStringLiteral("DISPLAY"));
    // Runs the program to its end and returns its standard output, leaving the exit code and
    // standard error in the two references. A crash gives status -1, which can't be confused with
    // the expected 0 or 2. The check on the wait is an EXPECT because ASSERT can't be used in a
    // function that returns a value.
    auto run = [&](const QStringList& args, int& status, QByteArray& err) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(FV_APP), args);
        EXPECT_TRUE(p.waitForFinished(60'000));
        status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        err = p.readAllStandardError();
        return p.readAllStandardOutput();
    };
    int status = -1;
    QByteArray err;
    const QByteArray publicKey =
        run({QStringLiteral("--update-key"), QStringLiteral("--out"), path(QStringLiteral("k"))}, status, err)
            .trimmed();
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(publicKey.size(), 44);
    write(QStringLiteral("a.zip"), "archive");

    const QStringList sign = {QStringLiteral("--sign-update"), path(QStringLiteral("a.zip")),
                              QStringLiteral("--key"), path(QStringLiteral("k"))};
    // The key just made is well formed, but the program doesn't accept its public half. A refusal
    // leaves standard output empty and puts the reason on standard error, so a script that
    // captures the output gets no false line.
    EXPECT_TRUE(run(sign, status, err).isEmpty());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, kNotTrusted.toUtf8() + '\n');

    // A key written into the settings file is not trusted: only the keys compiled into the program are.
    SettingsStore(true, path(QStringLiteral("config/Fretvane/Fretvane.ini")))
        .setTexts(QStringLiteral("updates.publicKeys"), {QString::fromLatin1(publicKey)});
    // The same command again, now that the settings file under XDG_CONFIG_HOME lists this very
    // public key; the result must not change.
    EXPECT_TRUE(run(sign, status, err).isEmpty());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, kNotTrusted.toUtf8() + '\n');

    // Without --key the program gives the same message as the direct call without a key, followed
    // by a newline.
    EXPECT_TRUE(run({QStringLiteral("--sign-update"), path(QStringLiteral("a.zip"))}, status, err).isEmpty());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, QByteArray("give the private key's file: --key file\n"));
}

} // namespace
} // namespace fv
