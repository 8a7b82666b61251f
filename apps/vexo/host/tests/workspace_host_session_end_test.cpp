#include "apps/vexo/host/workspace_host_session_end.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Recorder {
    QStringList journal;
    WorkspaceHostSessionEnd end{{
        .signOut = [this] { journal << u"signOut"_s; },
        .requestCallingLogout = [this](const QString &reason) { journal << u"calling: "_s + reason; },
    }};
};

const QString exhausted = u"presence recovery exhausted"_s;

TEST(WorkspaceHostSessionEnd, WithoutACallingSessionSignsOutAtOnce) {
    Recorder r;
    r.end.request(exhausted, {.exists = false}, false);
    EXPECT_EQ(r.journal, QStringList{u"signOut"_s});
}

TEST(WorkspaceHostSessionEnd, ASessionWithALogoutActionEndsItself) {
    Recorder r;
    r.end.request(exhausted, {.exists = true, .hasLogoutAction = true}, true);
    r.end.setCallsLive(false);
    EXPECT_EQ(r.journal, QStringList{u"calling: presence recovery exhausted"_s});
}

TEST(WorkspaceHostSessionEnd, ASessionWithoutALogoutActionIsSignedOutAfterTheLastCallOnce) {
    Recorder r;
    r.end.request(exhausted, {.exists = true, .hasLogoutAction = false}, true);
    EXPECT_TRUE(r.end.signOutPending());
    r.end.setCallsLive(true);
    EXPECT_EQ(r.journal, QStringList{u"calling: presence recovery exhausted"_s});

    r.end.setCallsLive(false);
    r.end.setCallsLive(true);
    r.end.setCallsLive(false);
    r.end.request(exhausted, {.exists = true, .hasLogoutAction = false}, false);
    EXPECT_EQ(r.journal, (QStringList{u"calling: presence recovery exhausted"_s, u"signOut"_s}));
}

TEST(WorkspaceHostSessionEnd, ASessionWithoutALogoutActionAndNoCallSignsOutAtOnce) {
    Recorder r;
    r.end.request(u"mandatory operator status postCall failed (x)"_s, {.exists = true}, false);
    EXPECT_EQ(r.journal,
              (QStringList{u"calling: mandatory operator status postCall failed (x)"_s, u"signOut"_s}));
}

TEST(WorkspaceHostSessionEnd, NothingRunsAfterDisposal) {
    Recorder r;
    r.end.request(exhausted, {.exists = true}, true);
    r.end.dispose();
    r.end.setCallsLive(false);
    r.end.request(exhausted, {.exists = false}, false);
    EXPECT_EQ(r.journal, QStringList{u"calling: presence recovery exhausted"_s});
}

}  // namespace
}  // namespace vexo
