#include "client_application/settings_storage/pick_local_configuration.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;

TEST(PickLocalConfiguration, APickedFileWithAPathBecomesALocalSourceNamedAfterIt) {
    async::FakeScheduler scheduler;
    FakeLocalFileGateway files;
    struct Case {
        const char *name;
        std::optional<VexoLocalFile> picked;
        std::optional<ClientLocalFileConfigurationSource> source;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"picked", VexoLocalFile(u"client.json"_s, "{}", u"C:\\cfg\\client.json"_s),
              ClientLocalFileConfigurationSource(u"C:\\cfg\\client.json"_s, u"client.json"_s)},
             {"cancelled", std::nullopt, std::nullopt},
             {"no path", VexoLocalFile(u"client.json"_s, "{}"), std::nullopt},
             {"blank path", VexoLocalFile(u"client.json"_s, "{}", u"  "_s), std::nullopt}}) {
        SCOPED_TRACE(c.name);
        files.answerPick(c.picked);
        auto result = pickLocalConfiguration(files);
        scheduler.runUntilIdle();
        ASSERT_TRUE(result.isCompleted() && !result.hasError());
        EXPECT_EQ(result.value(), c.source);
    }
    ASSERT_FALSE(files.pickRequests().isEmpty());
    EXPECT_EQ(files.pickRequests().last().allowedExtensions(), QStringList{u"json"_s});
}

}  // namespace
}  // namespace vexo
