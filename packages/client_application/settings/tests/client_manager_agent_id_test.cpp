#include "client_application/settings/client_manager_agent_id.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;

ClientSettings withAgentId(const QString &id) {
    return ClientSettings().copyWith({.managerAgent = ClientManagerAgentPreferences{.agentId = id}});
}

TEST(ClientManagerAgentId, NewIdsCarryThePlatformLetterAndTenCharactersOfTheAlphabet) {
    struct Case {
        ClientManagerAgentIdOptions options;
        const char *prefix;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{}, "WVEXO-"},
             {{.targetPlatform = ClientTargetPlatform::macos}, "MVEXO-"},
             {{.isWeb = true, .targetPlatform = ClientTargetPlatform::macos}, "BVEXO-"},
             {{.targetPlatform = ClientTargetPlatform::linux_}, "VEXO-"}}) {
        SCOPED_TRACE(c.prefix);
        const QString id = createClientManagerAgentId(c.options);
        const QRegularExpression shape(u"^"_s + QString::fromLatin1(c.prefix) + u"[A-HJ-NP-Z2-9]{10}$"_s);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    }
    // A thousand draws of ten characters from 32 never repeat unless the source is not random.
    std::set<QString> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(createClientManagerAgentId());
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(ClientManagerAgentId, NormalisesAnyLetterOrNoneToW) {
    struct Case {
        QString text;
        std::optional<QString> canonical;
    };
    for (const Case &c : std::initializer_list<Case>{{u"MVEXO-ABCDEFGHJK"_s, u"WVEXO-ABCDEFGHJK"_s},
                                                     {u"VEXO-ABCDEFGHJK"_s, u"WVEXO-ABCDEFGHJK"_s},
                                                     {u" BVEXO-2345678923 "_s, u"WVEXO-2345678923"_s},
                                                     {u"XVEXO-ABCDEFGHJK"_s, std::nullopt},
                                                     {u"wvexo-abcdefghjk"_s, std::nullopt},
                                                     {u"WVEXO-ABCDEFGHJI"_s, std::nullopt},
                                                     {u"WVEXO-ABCDEFGHJO"_s, std::nullopt},
                                                     {u"WVEXO-ABCDEFGHJ0"_s, std::nullopt},
                                                     {u"WVEXO-ABCDEFGHJ1"_s, std::nullopt},
                                                     {u"WVEXO-ABCDEFGHJKL"_s, std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(normalizeClientManagerAgentId(c.text), c.canonical);
    }
}

TEST(ClientManagerAgentId, EnsuringReplacesOnlyABlankOrALegacyId) {
    const auto create = [] { return u"WVEXO-NEWNEWNEWN"_s; };
    struct Case {
        QString stored;
        QString ensured;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u""_s, u"WVEXO-NEWNEWNEWN"_s},
             {u"   "_s, u"WVEXO-NEWNEWNEWN"_s},
             {u"VEXO-0123456789abcdef0123456789abcdef"_s, u"WVEXO-NEWNEWNEWN"_s},
             {u"VEXO-0123456789ABCDEF0123456789ABCDEF"_s, u"VEXO-0123456789ABCDEF0123456789ABCDEF"_s},
             {u"MVEXO-ABCDEFGHJK"_s, u"WVEXO-ABCDEFGHJK"_s},
             {u"WVEXO-ABCDEFGHI1"_s, u"WVEXO-ABCDEFGHI1"_s},
             {u"my-own-agent"_s, u"my-own-agent"_s}}) {
        SCOPED_TRACE(c.stored.toStdString());
        const auto ensured = ensureClientManagerAgentId(withAgentId(c.stored), create);
        EXPECT_EQ(ensured.managerAgent().agentId, c.ensured);
        EXPECT_EQ(ensured, withAgentId(c.ensured));
    }
    // The default factory gives a "W" identifier.
    const auto fresh = ensureClientManagerAgentId(withAgentId(u""_s)).managerAgent().agentId;
    EXPECT_TRUE(normalizeClientManagerAgentId(fresh) == fresh) << fresh.toStdString();
}

}  // namespace
}  // namespace vexo
