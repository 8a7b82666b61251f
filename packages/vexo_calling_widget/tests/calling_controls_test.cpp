#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_widget/call_action_icon_button.h"
#include "vexo_calling_widget/calling_session_timer.h"
#include "vexo_calling_widget/empty_call_area.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_calling_widget/microphone_button.h"
#include "vexo_calling_widget/vexo_call_duration.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

template <class T = QWidget>
T *byKey(const QWidget *root, const char *key) {
    return root->findChild<T *>(QString::fromLatin1(key));
}

void hover(QWidget *widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &enter);
}

TEST(FormatCallDuration, CountsWholeMinutesWithoutWrappingAndNegativesAsZero) {
    struct Case {
        Duration duration;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{-5s, "00:00"},
                                                     {0s, "00:00"},
                                                     {59999ms, "00:59"},
                                                     {65s, "01:05"},
                                                     {61min, "61:00"},
                                                     {2h + 5min + 7s, "125:07"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatCallDuration(c.duration), QString::fromLatin1(c.text));
    }
}

class MicrophoneFixture : public ::testing::Test {
protected:
    std::unique_ptr<VexoThemeScope> make(MicrophoneButton::Props props) {
        auto scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultDark());
        button = new MicrophoneButton(std::move(props));
        scope->setChild(button);
        scope->resize(40, 40);
        scope->show();
        return scope;
    }

    async::FakeScheduler scheduler;
    VexoValueNotifier<double> level{0.0};
    MicrophoneButton *button = nullptr;
};

TEST_F(MicrophoneFixture, MutingWhileEnabledStartsTheAttentionLoopAndDisablingStillsTheCrossedIcon) {
    auto scope = make({.muted = false, .enabled = true, .level = &level});
    EXPECT_NE(byKey(button, "vexo-calling-microphone-level"), nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Выключить микрофон"));

    button->setProps({.muted = true, .enabled = true, .level = &level});
    auto *crossed = byKey<MutedMicrophoneIcon>(button, "vexo-calling-muted-microphone-animation");
    ASSERT_NE(crossed, nullptr);
    EXPECT_EQ(byKey(button, "vexo-calling-microphone-level"), nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Включить микрофон"));
    scheduler.advance(1s);
    EXPECT_TRUE(crossed->isAnimating());
    EXPECT_NE(crossed->pose().scale, 1.0);
    scheduler.advance(5s);  // the loop starts again at its end
    EXPECT_TRUE(crossed->isAnimating());

    button->setProps({.muted = true, .enabled = false, .level = &level});
    crossed = byKey<MutedMicrophoneIcon>(button, "vexo-calling-muted-microphone-animation");
    ASSERT_NE(crossed, nullptr);
    EXPECT_FALSE(crossed->isAnimating());
    EXPECT_EQ(crossed->pose().scale, 1.0);
    EXPECT_EQ(crossed->pose().opacity, 1.0);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Включить микрофон"));
}

TEST_F(MicrophoneFixture, ATapTogglesOnlyWhileEnabled) {
    int toggles = 0;
    auto scope = make({.muted = false, .enabled = false, .level = &level, .onToggle = [&] { ++toggles; }});
    QTest::mouseClick(button->zoom(), Qt::LeftButton);
    EXPECT_EQ(toggles, 0);
    button->setProps({.muted = false, .enabled = true, .level = &level, .onToggle = [&] { ++toggles; }});
    QTest::mouseClick(button->zoom(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

bool near(const QColor &p, const QColor &expected) {
    return std::abs(p.red() - expected.red()) <= 8 && std::abs(p.green() - expected.green()) <= 8 &&
           std::abs(p.blue() - expected.blue()) <= 8;
}

// The glyph's pixels (those that differ from the background in the corner), by the rows they lie in.
struct GlyphColours {
    std::vector<QColor> top;     // the upper 40 %
    std::vector<QColor> bottom;  // the lower 40 %
};

GlyphColours glyphColours(const QImage &image) {
    GlyphColours colours;
    const QColor background = testing::pixelAt(image, {0, 0});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = testing::pixelAt(image, {x, y});
            if (near(pixel, background)) continue;
            if (y < image.height() * 0.4) colours.top.push_back(pixel);
            if (y >= image.height() * 0.6) colours.bottom.push_back(pixel);
        }
    }
    return colours;
}

// The glyph's edges are blended with the background, its inner pixels carry the colour itself: the
// part shows `expected` when some pixels have it and none has `other`.
bool shows(const std::vector<QColor> &pixels, const QColor &expected, const QColor &other) {
    const auto count = [&](const QColor &colour) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const QColor &p) { return near(p, colour); });
    };
    return count(expected) >= 5 && count(other) == 0;
}

TEST(MicrophoneAmplitudeIcon, FillsTheGlyphFromBelowAsFarAsTheLevelReaches) {
    async::FakeScheduler scheduler;
    enum class Top { text, level };
    enum class Bottom { text, level };
    struct Case {
        const char *preset;
        double level;
        Top top;
        Bottom bottom;
    };
    for (const Case &c : std::initializer_list<Case>{{"dark", 0.0, Top::text, Bottom::text},
                                                     {"dark", 0.0005, Top::text, Bottom::text},
                                                     {"dark", 0.5, Top::text, Bottom::level},
                                                     {"light", 0.5, Top::text, Bottom::level},
                                                     {"dark", 0.9995, Top::level, Bottom::level},
                                                     {"dark", 7.0, Top::level, Bottom::level}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.preset)).arg(c.level).toStdString());
        const VexoThemeData &theme = std::string_view(c.preset) == "light" ? VexoThemeData::defaultLight()
                                                                           : VexoThemeData::defaultDark();
        VexoValueNotifier<double> level{0.0};
        VexoThemeScope scope(theme);
        auto *icon = new MicrophoneAmplitudeIcon({.level = &level, .size = 44});
        scope.setChild(icon);
        level.setValue(c.level);  // the icon follows the notifier
        const QColor text = theme.colorScheme().textPrimary;
        const QColor levelColour = icon->levelColor();
        if (&theme == &VexoThemeData::defaultLight()) {
            EXPECT_NE(levelColour, theme.colorScheme().success);
            EXPECT_GT(levelColour.lightness(), theme.colorScheme().success.lightness());
        } else {
            EXPECT_EQ(levelColour, theme.colorScheme().success);
        }
        const QImage image = testing::renderWidget(icon);
        const GlyphColours colours = glyphColours(image);
        EXPECT_TRUE(c.top == Top::text ? shows(colours.top, text, levelColour)
                                       : shows(colours.top, levelColour, text));
        EXPECT_TRUE(c.bottom == Bottom::text ? shows(colours.bottom, text, levelColour)
                                             : shows(colours.bottom, levelColour, text));
    }
}

class SessionTimerFixture : public ::testing::Test {
protected:
    void make(VexoCallingTimingSnapshot timing) {
        scope = std::make_unique<VexoThemeScope>(VexoThemeData::defaultDark());
        timer = new CallingSessionTimer({.timing = std::move(timing), .clock = &clock});
        scope->setChild(timer);
        scope->resize(82, 30);
        scope->show();
        scheduler.flushMicrotasks();
    }
    QString line() const {
        if (!byKey(timer, "vexo-calling-session-elapsed")->isVisible()) return {};
        return byKey<QLabel>(timer, "vexo-calling-session-elapsed")->text() + "/" +
               byKey<QLabel>(timer, "vexo-calling-total-hold")->text();
    }
    double progress() const {
        return byKey<CallingSessionProgress>(timer, "vexo-calling-session-progress")->fraction();
    }

    async::FakeScheduler scheduler;
    const DateTime start = DateTime::utc(2026, 3, 2, 9, 0);
    VexoValueNotifier<DateTime> clock{start};
    std::unique_ptr<VexoThemeScope> scope;
    CallingSessionTimer *timer = nullptr;
};

TEST_F(SessionTimerFixture, ShowsNothingBeforeASession) {
    make({});
    EXPECT_EQ(line(), QString());
    EXPECT_FALSE(byKey(timer, "vexo-calling-session-progress")->isVisible());
    EXPECT_TRUE(timer->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SessionTimerFixture, ReadsElapsedOverRunningHoldAndFillsTheLineOverFiveMinutes) {
    make({.sessionStartedAt = start,
          .holdStartedAt = {{CallId(QStringLiteral("call-1")), start.add(4min + 10s)}}});
    EXPECT_EQ(line(), QStringLiteral("00:00/00:00"));
    clock.setValue(start.add(4min + 30s));
    EXPECT_EQ(line(), QStringLiteral("04:30/00:20"));
    EXPECT_NEAR(progress(), 0.9, 1e-9);
    clock.setValue(start.add(61min));
    EXPECT_EQ(line().left(5), QStringLiteral("61:00"));
    EXPECT_DOUBLE_EQ(progress(), 1.0);
}

TEST_F(SessionTimerFixture, AClockBeforeTheStartReadsZero) {
    make({.sessionStartedAt = start, .completedHoldDuration = 15s});
    clock.setValue(start.add(-30s));
    EXPECT_EQ(line(), QStringLiteral("00:00/00:15"));
    EXPECT_DOUBLE_EQ(progress(), 0.0);
}

TEST(EmptyCallArea, DropsTheHintThenAllButTheIconAsTheHeightShrinks) {
    async::FakeScheduler scheduler;
    VexoThemeScope scope(VexoThemeData::defaultDark());
    auto *area = new EmptyCallArea;
    scope.setChild(area);
    scope.show();
    struct Case {
        int height;
        bool title;
        bool hint;
        int icon;
    };
    for (const Case &c : std::initializer_list<Case>{{240, true, true, 44},
                                                     {160, true, true, 44},
                                                     {159, true, false, 36},
                                                     {96, true, false, 36},
                                                     {95, false, false, 20},
                                                     {40, false, false, 20}}) {
        SCOPED_TRACE(c.height);
        scope.resize(300, c.height);
        EXPECT_EQ(byKey(area, "vexo-calling-empty-title")->isVisible(), c.title);
        EXPECT_EQ(byKey(area, "vexo-calling-empty-hint")->isVisible(), c.hint);
        auto *icon = byKey(area, "vexo-calling-empty-icon");
        EXPECT_EQ(icon->width(), c.icon);
        EXPECT_TRUE(area->rect().contains(icon->geometry()));
        if (c.title) {
            EXPECT_GT(byKey(area, "vexo-calling-empty-title")->y(), icon->geometry().bottom());
        }
    }
    EXPECT_EQ(emptyCallAreaLayout(std::nullopt), EmptyCallAreaLayout::large);
}

TEST(CallActionIconButton, ATransferButtonDisabledWhileHoveredReturnsToSizeAtOnce) {
    async::FakeScheduler scheduler;
    VexoThemeScope scope(VexoThemeData::defaultDark());
    int transfers = 0;
    const QColor fill = VexoThemeData::defaultDark().colorScheme().accent;
    auto *transfer = new CallActionIconButton(
        {.key = "vexo-calling-transfer", .glyph = VexoIcon::transfer, .fill = fill, .action = [&] {
             ++transfers;
         }});
    scope.setChild(transfer);
    scope.resize(40, 40);
    scope.show();
    hover(transfer->zoom());
    scheduler.advance(200ms);
    EXPECT_DOUBLE_EQ(transfer->zoom()->scale(), 1.05);
    EXPECT_EQ(transfer->zoom()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(byKey(transfer, "vexo-calling-transfer"), Qt::LeftButton);
    EXPECT_EQ(transfers, 1);
    EXPECT_EQ(transfer->fillColor(), fill);

    transfer->setProps({.key = "vexo-calling-transfer", .glyph = VexoIcon::transfer, .fill = fill});
    EXPECT_DOUBLE_EQ(transfer->zoom()->scale(), 1.0);
    EXPECT_FALSE(transfer->zoom()->isHovered());
    EXPECT_NE(transfer->zoom()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(transfer->fillColor(), VexoThemeData::defaultDark().colorScheme().surfaceSunken);
    EXPECT_FALSE(byKey(transfer, "vexo-calling-transfer")->isEnabled());
    hover(transfer->zoom());
    scheduler.advance(200ms);
    EXPECT_DOUBLE_EQ(transfer->zoom()->scale(), 1.0);
}

}  // namespace
}  // namespace vexo
