#include <gtest/gtest.h>

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_page_content.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;

// A child that fills itself with one colour, to see where the frames put it and what they clip.
class Fill : public QWidget {
public:
    explicit Fill(QColor color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

TEST(VexoPageContentTest, TheChildIsAtMost1300WideAndCentredAtTheTop) {
    struct Case {
        int offered;
        QRect child;
    };
    for (const Case &c : {Case{2000, QRect(350, 0, 1300, 700)}, Case{900, QRect(0, 0, 900, 700)}}) {
        SCOPED_TRACE(c.offered);
        auto *child = new QWidget;
        VexoPageContent page(child);
        page.resize(c.offered, 700);
        page.show();
        EXPECT_EQ(child->geometry(), c.child);
    }
}

struct ShellStage {
    explicit ShellStage(VexoFloatingWindowShell::Props props,
                        const VexoThemeData &theme = VexoThemeData::defaultLight())
        : overlay(theme) {
        shell = new VexoFloatingWindowShell(std::move(props), theme, &overlay);
        overlay.resize(shell->size() + QSize(200, 200));
        shell->move(100, 100);
        overlay.show();
    }
    VexoThemeScope overlay;
    VexoFloatingWindowShell *shell;
};

TEST(VexoFloatingWindowShellTest, TheStripIsColouredByTone) {
    struct Case {
        VexoFloatingWindowTone tone;
        QRgb fill;  // light scheme
        QRgb text;
    };
    const Case cases[] = {
        {VexoFloatingWindowTone::neutral, 0xFFF4F3EE, 0xFF1A1A17},
        {VexoFloatingWindowTone::accent, 0xFFE2EFEE, 0xFF1F6F6B},
        {VexoFloatingWindowTone::success, 0xFFE3F1E8, 0xFF2E8B57},
        {VexoFloatingWindowTone::danger, 0xFFF8E2E2, 0xFFC13B3B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(toString(c.tone)));
        ShellStage stage(
            {.title = QStringLiteral("Звонок"), .size = {320, 240}, .tone = c.tone, .onClose = [] {}});
        const QImage image = renderWidget(&stage.overlay);
        // Halfway down the strip, between the title and the close button.
        EXPECT_EQ(pixelAt(image, stage.shell->mapTo(&stage.overlay, QPoint(200, 18))).rgba(), c.fill);
        EXPECT_EQ(stage.shell->closeButton()->iconColor().rgba(), c.text);
    }
}

TEST(VexoFloatingWindowShellTest, TheChildFillsTheRestAndIsClippedToTheRoundedCorners) {
    const QColor violet = VexoThemeData::defaultLight().colorScheme().violet;
    auto *child = new Fill(violet);
    ShellStage stage({.title = QStringLiteral("Детали"), .size = {320, 240}, .child = child});
    EXPECT_EQ(child->geometry(), QRect(1, 37, 318, 202));
    const QImage image = renderWidget(&stage.overlay);
    const auto at = [&](QPoint point) { return pixelAt(image, stage.shell->mapTo(&stage.overlay, point)); };
    EXPECT_EQ(at({160, 140}), violet);
    // The bottom corners: inside the child's rectangle, outside the rounded frame.
    EXPECT_NE(at({1, 238}), violet);
    EXPECT_NE(at({318, 238}), violet);
    // The divider under the strip.
    EXPECT_EQ(at({160, 36}), VexoThemeData::defaultLight().colorScheme().divider);
}

TEST(VexoFloatingWindowShellTest, ADragOnTheStripReportsDeltasThatSumToTheMovementAndTheContentReportsNone) {
    std::vector<QPointF> moves;
    auto *content = new QWidget;
    ShellStage stage({.title = QStringLiteral("Звонок"),
                      .size = {320, 240},
                      .onMove = [&](QPointF delta) { moves.push_back(delta); },
                      .child = content});
    QWidget *strip = stage.shell->strip();
    EXPECT_EQ(strip->cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(40, 18));
    EXPECT_EQ(strip->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(strip, QPoint(50, 20));
    QTest::mouseMove(strip, QPoint(70, 30));
    QTest::mouseMove(strip, QPoint(65, 12));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(65, 12));
    EXPECT_EQ(strip->cursor().shape(), Qt::OpenHandCursor);
    ASSERT_EQ(moves.size(), 3u);
    QPointF sum;
    for (const QPointF &delta : moves) sum += delta;
    EXPECT_EQ(sum, QPointF(25, -6));

    moves.clear();
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(content, QPoint(90, 90));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(90, 90));
    EXPECT_TRUE(moves.empty());
}

TEST(VexoFloatingWindowShellTest, TheCloseButtonCarriesTheCloseKeyAndCloses) {
    int closes = 0;
    ShellStage stage({.title = QStringLiteral("Звонок"),
                      .size = {320, 240},
                      .onClose = [&] { ++closes; },
                      .closeKey = QStringLiteral("vexo-call-overlay-close")});
    auto *close = stage.shell->findChild<VexoCloseButton *>(QStringLiteral("vexo-call-overlay-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Закрыть"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST(VexoFloatingWindowShellTest, MadeUnderADarkScopeAndShownInALightOverlayItPaintsDark) {
    const VexoColorScheme &dark = VexoThemeData::defaultDark().colorScheme();
    QWidget *origin = new QWidget;
    VexoThemeScope darkPane(VexoThemeData::defaultDark(), origin);
    auto *shell = new VexoFloatingWindowShell({.title = QStringLiteral("Звонок"), .size = {320, 240}},
                                              VexoTheme::of(origin), origin);
    VexoThemeScope lightOverlay(VexoThemeData::defaultLight());
    lightOverlay.resize(520, 440);
    shell->setParent(&lightOverlay);
    shell->move(100, 100);
    shell->show();
    const QImage image = renderWidget(&lightOverlay);
    EXPECT_EQ(pixelAt(image, {260, 240}), dark.surface);
    EXPECT_EQ(pixelAt(image, {300, 118}), dark.surfaceSunken);
}

struct HeaderStage {
    explicit HeaderStage(VexoFullPageEditorHeader::Props props) : scope(VexoThemeData::defaultLight()) {
        header = new VexoFullPageEditorHeader(std::move(props));
        scope.setChild(header);
        scope.resize(600, header->sizeHint().height());
        scope.show();
    }
    QPoint inTab(int index, QPoint point) const {
        return header->tabButtons().at(std::size_t(index))->mapTo(&scope, point);
    }
    VexoThemeScope scope;
    VexoFullPageEditorHeader *header;
};

TEST(VexoFullPageEditorHeaderTest, ASingleTabHasBothTopCornersRoundedAndBordersOnTopLeftAndRight) {
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    HeaderStage stage({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-task-tab-main")}},
                       .onTabSelected = [](int) {}});
    const QImage image = renderWidget(&stage.scope);
    auto *tab = stage.header->findChild<QWidget *>(QStringLiteral("vexo-task-tab-main"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->size(), QSize(150, 30));
    // Both top corners are cut round: the header's band shows there.
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {0, 0})), colors.background);
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {149, 0})), colors.background);
    // Top, left and right edges; none at the bottom.
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {75, 0})), colors.border);
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {0, 20})), colors.border);
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {149, 20})), colors.border);
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {4, 29})), colors.surface);
}

TEST(VexoFullPageEditorHeaderTest, BetweenTabsOnlyTheOuterCornersAreRoundAndNeighboursShareOneLine) {
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    HeaderStage stage({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-tab-a")},
                                {QStringLiteral("Операторы"), QStringLiteral("vexo-tab-b")}},
                       .selectedIndex = 1,
                       .onTabSelected = [](int) {}});
    const QImage image = renderWidget(&stage.scope);
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {0, 0})), colors.background);     // round
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {149, 0})), colors.border);       // square
    EXPECT_EQ(pixelAt(image, stage.inTab(0, {149, 20})), colors.background);  // no right edge
    EXPECT_EQ(pixelAt(image, stage.inTab(1, {0, 20})), colors.border);        // the shared line
    EXPECT_EQ(pixelAt(image, stage.inTab(1, {149, 0})), colors.background);   // round
    EXPECT_EQ(pixelAt(image, stage.inTab(1, {4, 29})), colors.surface);       // selected
}

TEST(VexoFullPageEditorHeaderTest,
     WithoutOnTabSelectedNoClickWorksAndTheSelectedTabKeepsItsSurfaceUnderTheDimming) {
    HeaderStage stage({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-tab-a")},
                                {QStringLiteral("Операторы"), QStringLiteral("vexo-tab-b")}},
                       .selectedIndex = 0});
    int clicks = 0;
    for (VexoEditorTabButton *tab : stage.header->tabButtons()) {
        QObject::connect(tab, &QAbstractButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(tab, Qt::LeftButton);
        QTest::keyClick(tab, Qt::Key_Space);
        EXPECT_EQ(tab->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(clicks, 0);
    const QImage image = renderWidget(&stage.scope);
    // surface 0xFFFFFF at 0.4 over background 0xFAFAF7: 250 + 0.4 * 5 = 252, 247 + 0.4 * 8 = 250.2.
    const QColor selected = pixelAt(image, stage.inTab(0, {4, 29}));
    EXPECT_NEAR(selected.red(), 0xFC, 1);
    EXPECT_NEAR(selected.green(), 0xFC, 1);
    EXPECT_NEAR(selected.blue(), 0xFA, 1);
    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(stage.header->tabButtons()[0]);
    EXPECT_EQ(tab->role(), QAccessible::Button);
    EXPECT_TRUE(tab->state().selected);
    EXPECT_TRUE(tab->state().disabled);
    EXPECT_EQ(tab->text(QAccessible::Name), QStringLiteral("Основное"));
}

TEST(VexoFullPageEditorHeaderTest, AClickOnATabAsksForItsIndex) {
    std::vector<int> asked;
    HeaderStage stage({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-tab-a")},
                                {QStringLiteral("Операторы"), QStringLiteral("vexo-tab-b")}},
                       .onTabSelected = [&](int index) { asked.push_back(index); }});
    QTest::mouseClick(stage.header->tabButtons()[1], Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(stage.header->tabButtons()[1]->cursor().shape(), Qt::PointingHandCursor);
    // The selection stays the owner's until it hands a new index.
    EXPECT_TRUE(stage.header->tabButtons()[0]->props().selected);
    EXPECT_FALSE(stage.header->tabButtons()[1]->props().selected);
}

TEST(VexoFullPageEditorHeaderTest, BusyShowsTheKeyedBarUnderTheBand) {
    HeaderStage stage({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-tab-a")}}, .busy = true});
    const QString key = QStringLiteral("vexo-full-page-editor-header-busy-indicator");
    auto *bar = stage.header->findChild<QWidget *>(key);
    ASSERT_NE(bar, nullptr);
    auto *surface =
        stage.header->findChild<QWidget *>(QStringLiteral("vexo-full-page-editor-header-surface"));
    ASSERT_NE(surface, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(surface->height(), 40);
    EXPECT_EQ(bar->height(), 2);
    EXPECT_EQ(bar->y(), 40);
    EXPECT_EQ(stage.header->sizeHint().height(), 42);
    stage.header->setProps({.tabs = {{QStringLiteral("Основное"), QStringLiteral("vexo-tab-a")}}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage.header->findChild<QWidget *>(key), nullptr);
    EXPECT_EQ(stage.header->sizeHint().height(), 40);
}

}  // namespace
}  // namespace vexo
