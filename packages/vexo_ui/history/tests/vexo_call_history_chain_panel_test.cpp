#include "vexo_ui/history/vexo_call_history_chain_panel.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_history_v2_details.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;

std::vector<VexoCallHistoryChainItem> items(int count) {
    std::vector<VexoCallHistoryChainItem> result;
    const auto rows = vexoSampleV2Rows();
    for (int i = 0; i < count; ++i) {
        VexoCallHistoryChainItem item = vexoCallHistoryChainItem(rows[std::size_t(i % 6)]);
        item.id = QString::number(100 + i);
        result.push_back(item);
    }
    return result;
}

class ChainPanelFixture : public ::testing::Test {
protected:
    void make(std::vector<VexoCallHistoryChainItem> shown, int width, QString selected = {}) {
        panel = new VexoCallHistoryChainPanel(
            {.items = std::move(shown),
             .selectedId = std::move(selected),
             .onSelectStage = [this](const QString &id) { picked.push_back(id); },
             .onClose = [this] { ++closed; },
             .hint = QStringLiteral("подсказка")});
        theme = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), panel);
        theme->resize(width, 120);
        theme->show();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return panel->findChild<T *>(key);
    }

    async::FakeScheduler scheduler;
    VexoCallHistoryChainPanel *panel = nullptr;
    std::unique_ptr<VexoThemeScope> theme;
    std::vector<QString> picked;
    int closed = 0;
};

TEST_F(ChainPanelFixture, CardsThatDoNotFitGrowThePanelForItsScrollbar) {
    struct Case {
        int cards;
        int height;
        bool bar;
    };
    // 5 x 300 > 1500 - 44; 4 x 300 fits.
    for (const Case &c : {Case{5, 88, true}, Case{4, 76, false}, Case{1, 76, false}}) {
        SCOPED_TRACE(c.cards);
        theme.reset();
        make(items(c.cards), 1500);
        EXPECT_EQ(panel->heightForWidth(1500), c.height);
        EXPECT_EQ(panel->height(), c.height);
        auto *bar = find("vexo-history-chain-scrollbar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), c.bar);
        EXPECT_EQ(panel->toolTip(), QStringLiteral("подсказка"));
    }
}

TEST_F(ChainPanelFixture, APressPicksItsStageAndThePickedCardIsFilled) {
    make(items(3), 1200, QStringLiteral("101"));
    QWidget *picked101 = find("vexo-history-chain-stage-101");
    QWidget *other = find("vexo-history-chain-stage-102");
    ASSERT_NE(picked101, nullptr);
    const QImage image = renderWidget(theme.get());
    const auto &colors = VexoThemeData::defaultLight().colorScheme();
    EXPECT_EQ(pixelAt(image,
                      picked101->mapTo(theme.get(), QPoint(picked101->width() - 4, picked101->height() / 2))),
              colors.surface);
    EXPECT_EQ(pixelAt(image, other->mapTo(theme.get(), QPoint(other->width() - 4, other->height() / 2))),
              colors.accentSoft);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<QString>{"102"});
    QTest::mouseClick(find("vexo-history-chain-close"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST_F(ChainPanelFixture, ItemsTellTheParentCall) {
    const auto rows = vexoSampleChainRows(1);
    const VexoCallHistoryChainItem first = vexoCallHistoryChainItem(rows[0]);
    const VexoCallHistoryChainItem consult = vexoCallHistoryChainItem(rows[1]);
    EXPECT_EQ(first.tooltip, std::nullopt);
    EXPECT_EQ(consult.tooltip, QStringLiteral("Родительский звонок: c11"));
    EXPECT_EQ(consult.title, rows[1].timeLabel() + QStringLiteral(" · Консультация"));
    EXPECT_EQ(consult.subtitle, QStringLiteral("Анна Смирнова → Борис Петров"));
    make({first, consult}, 1000);
    EXPECT_EQ(find("vexo-history-chain-stage-12")->toolTip(), QStringLiteral("Родительский звонок: c11"));
    EXPECT_TRUE(find("vexo-history-chain-stage-11")->toolTip().isEmpty());
}

TEST_F(ChainPanelFixture, OnlyTheCardsInViewAreBuilt) {
    make(items(40), 1000);
    EXPECT_NE(find("vexo-history-chain-stage-100"), nullptr);
    EXPECT_EQ(find("vexo-history-chain-stage-139"), nullptr);
    panel->controller().jumpTo(panel->controller().maxOffset());
    EXPECT_EQ(find("vexo-history-chain-stage-100"), nullptr);
    EXPECT_NE(find("vexo-history-chain-stage-139"), nullptr);
}

// The panel and the card wired as the results view wires them: either one picks a stage, both show
// it, and the recording follows.
TEST(ChainPanelWithDetails, WalkingAChainKeepsPanelCardAndRecordingInStep) {
    async::FakeScheduler scheduler;
    FakeRecordingController recordings;
    const std::vector<VexoCallHistoryV2Row> chain = vexoSampleChainRows(1);
    std::vector<VexoCallHistoryChainItem> items;
    for (const VexoCallHistoryV2Row &row : chain) items.push_back(vexoCallHistoryChainItem(row));
    const auto recordingOf =
        [](const VexoCallHistoryV2Row &row) -> std::optional<VexoCallRecordingReference> {
        if (!row.hasRecording()) return std::nullopt;
        return VexoCallRecordingReference{
            .callId = row.recordId().toLongLong(),
            .url = QUrl(QStringLiteral("https://records.test/") + row.recordId())};
    };

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    VexoCallHistoryChainPanel *panel = nullptr;
    VexoCallHistoryV2Details *card = nullptr;
    std::function<void(const QString &)> pick = [&](const QString &id) {
        const auto found =
            std::find_if(chain.begin(), chain.end(), [&](const auto &r) { return r.recordId() == id; });
        VexoCallHistoryChainPanel::Props panelProps = panel->props();
        panelProps.selectedId = id;
        panel->setProps(panelProps);
        VexoCallHistoryV2Details::Props cardProps = card->props();
        cardProps.row = *found;
        cardProps.recording = recordingOf(*found);
        card->setProps(cardProps);
    };
    panel = new VexoCallHistoryChainPanel(
        {.items = items, .selectedId = "11", .onSelectStage = [&](const QString &id) { pick(id); }});
    card = new VexoCallHistoryV2Details(
        {.row = chain[0],
         .chainRows = chain,
         .onSelectStage = [&](const VexoCallHistoryV2Row &row) { pick(row.recordId()); },
         .recording = recordingOf(chain[0]),
         .recordingController = &recordings});
    column->addWidget(panel);
    column->addWidget(card, 1);
    auto theme = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), page);
    theme->resize(1200, 800);
    theme->show();
    scheduler.runUntilIdle();

    const auto shownStage = [&] {
        QString shown;
        for (const VexoCallHistoryV2Row &row : chain) {
            auto *button =
                card->findChild<VexoButton *>(QStringLiteral("vexo-history-details-stage-") + row.recordId());
            if (button->props().variant == VexoButtonVariant::primary) shown += row.recordId();
        }
        return shown;
    };
    EXPECT_EQ(shownStage(), QStringLiteral("11"));

    QTest::mouseClick(panel->findChild<QWidget *>("vexo-history-chain-stage-12"), Qt::LeftButton);
    scheduler.runUntilIdle();
    EXPECT_EQ(panel->props().selectedId, QStringLiteral("12"));
    EXPECT_EQ(shownStage(), QStringLiteral("12"));
    EXPECT_EQ(recordings.opened.back(), recordingOf(chain[1]));

    QTest::mouseClick(card->findChild<QWidget *>("vexo-history-details-stage-13"), Qt::LeftButton);
    scheduler.runUntilIdle();
    EXPECT_EQ(panel->props().selectedId, QStringLiteral("13"));
    EXPECT_EQ(shownStage(), QStringLiteral("13"));
    EXPECT_EQ(recordings.closeCount, 1);  // the after-transfer stage has no recording
    EXPECT_EQ(recordings.opened.size(), 2);
    theme.reset();
}

}  // namespace
}  // namespace vexo
