#include "apps/vexo/workspace_pages/api_session_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "apps/vexo/workspace_pages/operator_api_page.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {
namespace {

struct FakeDependencies {
    QString name;
};

// A session whose opening the test completes by hand, so that a replacement can stay pending.
class FakeSession {
public:
    explicit FakeSession(qint64 generation)
        : generation_(generation), dependencies_{QString::number(generation)} {}
    qint64 generation() const { return generation_; }
    const FakeDependencies &dependencies() { return dependencies_; }
    async::Future<void> close() { return async::Future<void>::completed(); }

private:
    qint64 generation_;
    FakeDependencies dependencies_;
};

using Page = ApiSessionPage<FakeSession, FakeDependencies>;

static_assert(std::is_base_of_v<ApiSessionPageFrame, OperatorApiPage>);
static_assert(std::is_base_of_v<ApiSessionPageFrame, SupervisorApiPage>);

struct Stage {
    Stage() {
        page = std::make_unique<Page>(
            controller,
            [](FakeSession &session) -> const FakeDependencies & { return session.dependencies(); },
            [this](QWidget *parent, const FakeDependencies &dependencies) {
                auto *label = new QLabel(dependencies.name, parent);
                label->setObjectName(QStringLiteral("built-page"));
                built.push_back(label);
                return label;
            });
    }
    // Starts an opening; its session comes when `open` is completed.
    async::Future<std::shared_ptr<FakeSession>> replace() {
        pending.emplace();
        return controller.replaceSession([this](qint64 generation) {
            nextGeneration = generation;
            return pending->future();
        });
    }
    void open() {
        pending->complete(std::make_shared<FakeSession>(nextGeneration));
        scheduler.runUntilIdle();
    }
    QString shown() const {
        const auto *label = qobject_cast<QLabel *>(page->page());
        return label ? label->text() : QString();
    }

    async::FakeScheduler scheduler;
    ClientApiSessionController<FakeSession> controller;
    std::optional<async::Completer<std::shared_ptr<FakeSession>>> pending;
    qint64 nextGeneration = 0;
    std::vector<QPointer<QLabel>> built;
    std::unique_ptr<Page> page;
};

TEST(ApiSessionPageTest, WithoutASessionTheRingShowsAndTheFirstSessionBuildsThePage) {
    Stage stage;
    ASSERT_NE(stage.page->ring(), nullptr);
    EXPECT_EQ(stage.page->ring()->objectName(), QStringLiteral("api-session-page-ring"));
    EXPECT_EQ(stage.page->page(), nullptr);

    auto opened = stage.replace();
    stage.scheduler.runUntilIdle();
    EXPECT_NE(stage.page->ring(), nullptr);  // the opening has no session to show yet
    EXPECT_TRUE(stage.built.empty());

    stage.open();
    ASSERT_TRUE(opened.isCompleted());
    EXPECT_EQ(stage.page->ring(), nullptr);
    EXPECT_EQ(stage.shown(), QStringLiteral("1"));
    EXPECT_EQ(stage.page->generation(), 1);
    EXPECT_EQ(stage.built.size(), 1u);
}

TEST(ApiSessionPageTest, TheOldPageStaysWhileAReplacementOpensAndANewGenerationBuildsItAfresh) {
    Stage stage;
    auto opened = stage.replace();
    stage.open();
    ASSERT_TRUE(opened.isCompleted());
    const QPointer<QLabel> first = stage.built.at(0);

    auto replacement = stage.replace();
    stage.scheduler.runUntilIdle();
    EXPECT_TRUE(stage.controller.snapshot().opening);
    EXPECT_EQ(stage.page->page(), first.data());
    EXPECT_EQ(stage.built.size(), 1u);

    stage.open();
    ASSERT_TRUE(replacement.isCompleted());
    ASSERT_EQ(stage.built.size(), 2u);
    EXPECT_TRUE(first.isNull());  // the old page went with its state
    EXPECT_EQ(stage.page->page(), stage.built.at(1).data());
    EXPECT_EQ(stage.shown(), QStringLiteral("2"));
    EXPECT_EQ(stage.page->generation(), 2);
}

TEST(ApiSessionPageTest, AFailedReplacementAndClosingBothKeepThePage) {
    Stage stage;
    auto opened = stage.replace();
    stage.open();
    ASSERT_TRUE(opened.isCompleted());
    const QPointer<QLabel> first = stage.built.at(0);

    auto failed = stage.replace();
    stage.pending->completeError(std::make_exception_ptr(std::runtime_error("refused")));
    stage.scheduler.runUntilIdle();
    ASSERT_TRUE(failed.isCompleted());
    EXPECT_EQ(stage.page->page(), first.data());
    EXPECT_EQ(stage.built.size(), 1u);

    auto closed = stage.controller.close();
    stage.scheduler.runUntilIdle();
    ASSERT_TRUE(closed.isCompleted());
    // Closing ends the stream without a last snapshot: the page built for the session stays as the
    // host takes the screen down.
    EXPECT_EQ(stage.page->page(), first.data());
}

}  // namespace
}  // namespace vexo
