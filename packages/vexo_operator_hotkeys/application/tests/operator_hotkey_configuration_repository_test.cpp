#include "vexo_operator_hotkeys/application/operator_hotkey_configuration_repository.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using Kind = OperatorHotkeyConfigurationFailureKind;
using Status = OperatorHotkeyConfigurationStatus;

class FakeStorage : public OperatorHotkeyRawConfigurationStorage {
public:
    std::optional<QString> text;
    bool failRead = false;
    bool failWrite = false;
    // Writes succeed but leave nothing behind.
    bool dropWrites = false;
    int reads = 0;
    int writes = 0;

    QString fileName() const override { return u"/home/operator/.config/vexo/client_hotkeys.json"_s; }
    async::Future<std::optional<QString>> read() override {
        ++reads;
        if (failRead)
            return async::Future<std::optional<QString>>::failed(StateError(u"The disk is gone."_s));
        return async::Future<std::optional<QString>>::completed(text);
    }
    async::Future<void> write(QString written) override {
        ++writes;
        if (failWrite) return async::Future<void>::failed(StateError(u"The disk is full."_s));
        if (!dropWrites) text = std::move(written);
        return async::Future<void>::completed();
    }
};

struct Bench {
    async::FakeScheduler scheduler;
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    OperatorHotkeyConfigurationRepository repository{storage};

    OperatorHotkeyConfigurationState load() {
        auto loaded = repository.load();
        scheduler.runUntilIdle();
        EXPECT_TRUE(loaded.hasValue());
        return loaded.hasValue() ? loaded.value() : OperatorHotkeyConfigurationState();
    }
};

TEST(OperatorHotkeyConfigurationRepository, CreatesAMissingFileWithTheDefaultText) {
    Bench bench;
    std::vector<OperatorHotkeyConfigurationState> seen;
    auto subscription = bench.repository.states().listen(
        [&](const OperatorHotkeyConfigurationState &state) { seen.push_back(state); });
    bench.scheduler.runUntilIdle();
    EXPECT_EQ(bench.repository.state().status, Status::notLoaded);

    const auto state = bench.load();
    EXPECT_EQ(state.status, Status::loaded);
    EXPECT_TRUE(state.created);
    EXPECT_EQ(state.revision, 1);
    EXPECT_EQ(state.configuration, OperatorHotkeyConfiguration::defaults());
    EXPECT_EQ(bench.storage->text, OperatorHotkeyConfiguration::defaults().toFileText());
    EXPECT_EQ(bench.storage->reads, 2);
    EXPECT_EQ(bench.repository.state(), state);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, Status::notLoaded);
    EXPECT_EQ(seen[1], state);
}

TEST(OperatorHotkeyConfigurationRepository, EndsEveryFailureInAnInvalidStateAndNeverOverwritesTheFile) {
    struct Case {
        const char *name;
        std::function<void(FakeStorage &)> arrange;
        Kind kind;
        QString cause;
        int writes;
    };
    const Case cases[] = {
        {"an unreadable file", [](FakeStorage &s) { s.failRead = true; }, Kind::read,
         u"Bad state: The disk is gone."_s, 0},
        {"a failing write", [](FakeStorage &s) { s.failWrite = true; }, Kind::create,
         u"Bad state: The disk is full."_s, 1},
        {"a file still missing after its creation", [](FakeStorage &s) { s.dropWrites = true; }, Kind::create,
         u"Bad state: Hotkey storage returned missing after creation."_s, 1},
        {"a text that is no configuration", [](FakeStorage &s) { s.text = u"{\"schema_version\": 3}"_s; },
         Kind::validation, u"OperatorHotkeyConfigurationFormatException: Unsupported schema_version: 3."_s,
         0},
        {"an empty file", [](FakeStorage &s) { s.text = u""_s; }, Kind::validation, u""_s, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        c.arrange(*bench.storage);
        const auto before = bench.storage->text;
        const auto state = bench.load();
        EXPECT_EQ(state.status, Status::invalid);
        EXPECT_EQ(state.revision, 1);
        EXPECT_FALSE(state.configuration);
        ASSERT_TRUE(state.failure);
        EXPECT_EQ(state.failure->kind(), c.kind);
        EXPECT_EQ(state.failure->file(), u"/home/operator/.config/vexo/client_hotkeys.json"_s);
        if (c.cause.isEmpty()) {
            EXPECT_TRUE(state.failure->causeText().startsWith(
                u"OperatorHotkeyConfigurationFormatException: Malformed JSON: "_s));
        } else {
            EXPECT_EQ(state.failure->causeText(), c.cause);
        }
        EXPECT_FALSE(state.failure->stackTrace().isEmpty());
        EXPECT_EQ(bench.storage->writes, c.writes);
        if (c.writes == 0) {
            EXPECT_EQ(bench.storage->text, before);
        }
    }
}

TEST(OperatorHotkeyConfigurationRepository, EveryLoadRaisesTheRevision) {
    Bench bench;
    bench.storage->text = u"{"_s;
    EXPECT_EQ(bench.load().revision, 1);
    bench.storage->text = OperatorHotkeyConfiguration::defaults().toFileText();
    const auto mended = bench.load();
    EXPECT_EQ(mended.revision, 2);
    EXPECT_EQ(mended.status, Status::loaded);
    EXPECT_FALSE(mended.created);
    EXPECT_FALSE(mended.failure);
    EXPECT_EQ(bench.load().revision, 3);
    EXPECT_EQ(bench.storage->writes, 0);
}

TEST(OperatorHotkeyConfigurationRepository, AfterDisposeALoadReadsAndAnnouncesNothing) {
    Bench bench;
    int announced = 0;
    bool done = false;
    auto subscription = bench.repository.states().listen(
        [&](const OperatorHotkeyConfigurationState &) { ++announced; }, nullptr, [&] { done = true; });
    bench.scheduler.runUntilIdle();
    auto waiting = bench.repository.load();  // its read has been asked for; its result comes later
    bench.repository.dispose();
    auto late = bench.repository.load();
    bench.scheduler.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(announced, 1);
    ASSERT_TRUE(waiting.hasValue());
    EXPECT_EQ(waiting.value().status, Status::notLoaded);
    ASSERT_TRUE(late.hasValue());
    EXPECT_EQ(late.value().revision, 0);
    EXPECT_EQ(bench.storage->reads, 1);
    EXPECT_EQ(bench.storage->writes, 0);
    EXPECT_EQ(bench.repository.state().status, Status::notLoaded);
}

TEST(OperatorHotkeyConfigurationRepository, ALoadThatOutlivesItsRepositoryCreatesNothing) {
    async::FakeScheduler scheduler;
    auto storage = std::make_shared<FakeStorage>();
    auto repository = std::make_unique<OperatorHotkeyConfigurationRepository>(storage);
    auto loading = repository->load();
    repository.reset();
    scheduler.runUntilIdle();
    ASSERT_TRUE(loading.hasValue());
    EXPECT_EQ(loading.value().status, Status::notLoaded);
    EXPECT_EQ(storage->writes, 0);
    EXPECT_FALSE(storage->text);
}

TEST(OperatorHotkeyConfigurationFailure, IsAnnouncedAsAnErrorOfItsStage) {
    struct Case {
        Kind kind;
        const char *stage;
        QString message;
    };
    const Case cases[] = {
        {Kind::read, "read",
         u"Не удалось прочитать файл горячих клавиш. Управление с клавиатуры отключено."_s},
        {Kind::create, "create",
         u"Не удалось создать файл горячих клавиш с настройками по умолчанию. Управление с клавиатуры отключено."_s},
        {Kind::validation, "validation",
         u"Файл горячих клавиш содержит ошибку. Управление с клавиатуры отключено; исправьте файл и "
         u"перезапустите "
         u"приложение."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stage);
        const QString stage = QString::fromLatin1(c.stage);
        const OperatorHotkeyConfigurationFailure failure(
            c.kind, u"client_hotkeys.json"_s,
            std::make_exception_ptr(OperatorHotkeyConfigurationFormatException(u"Unknown field at $: x."_s)));
        const auto draft = failure.toNotificationDraft();
        EXPECT_EQ(draft.code(), u"operator.hotkeys.configuration_"_s + stage);
        EXPECT_EQ(draft.operation(), u"operator.hotkeys.configuration."_s + stage);
        EXPECT_EQ(draft.message(), c.message);
        EXPECT_EQ(draft.severity(), VexoNotificationSeverity::error);
        EXPECT_EQ(draft.source(), VexoNotificationSource::other);
        EXPECT_EQ(draft.fallbackTitle(), u"Горячие клавиши"_s);
        EXPECT_EQ(draft.aggregationKey(), u"operator.hotkeys.configuration"_s);
        EXPECT_EQ(draft.stackTrace(), failure.stackTrace());
        EXPECT_EQ(
            draft.details(),
            (VexoNotificationDetails{
                {u"stage"_s, stage},
                {u"file"_s, u"client_hotkeys.json"_s},
                {u"cause"_s, u"OperatorHotkeyConfigurationFormatException: Unknown field at $: x."_s}}));
    }
}

}  // namespace
}  // namespace vexo
