#include "vexo_ui/history/vexo_call_history_chain_panel.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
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

}  // namespace
}  // namespace vexo
