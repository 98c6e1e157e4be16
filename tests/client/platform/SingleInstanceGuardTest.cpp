#include "platform/SingleInstanceGuard.h"
#include "platform/RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qp::SingleInstanceGuard;

// The guard name of each test run is its own, so that a client running meanwhile is not met.
QString testGuardName() {
    return QStringLiteral("guard test %1").arg(QCoreApplication::applicationPid());
}

TEST(SingleInstanceGuard, ALaterCopyIsRefusedAndBringsTheFirstToTheFront) {
    SingleInstanceGuard first(testGuardName());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.isReachable());
    QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);

    SingleInstanceGuard later(testGuardName());
    EXPECT_FALSE(later.acquire());
    EXPECT_TRUE(later.notifyFirstCopy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() == 1; }, 30000));
}

// A socket that cannot be opened (here: its path is longer than a local socket's may be) leaves
// the guard held: a later copy is still refused, it only cannot reach the first.
TEST(SingleInstanceGuard, ASocketThatCannotBeOpenedStillHoldsTheGuard) {
    QTemporaryDir base;
    const QString runtime = base.path() + QStringLiteral("/") + QString(120, QLatin1Char('r'));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    {
        SingleInstanceGuard first(testGuardName());
        EXPECT_TRUE(first.acquire());
        EXPECT_FALSE(first.isReachable());
        SingleInstanceGuard later(testGuardName());
        EXPECT_FALSE(later.acquire());
        EXPECT_FALSE(later.notifyFirstCopy());
    }
    if (saved.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", saved);
    }
}

// Without XDG_RUNTIME_DIR the client makes a private folder of its own and names it there; a
// folder that is a link is not taken.
TEST(RuntimeDirectory, ASessionWithoutOneGetsAPrivateFolder) {
    QTemporaryDir base;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(base.path(), link));
    EXPECT_FALSE(qp::RuntimeDirectory::provide(link));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));

    const QString own = base.filePath(QStringLiteral("runtime"));
    EXPECT_TRUE(qp::RuntimeDirectory::provide(own));
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), own);
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(own).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(qp::RuntimeDirectory::provide(base.filePath(QStringLiteral("other")))); // already set: unchanged
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), own);
    if (saved.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", saved);
    }
}

} // namespace
