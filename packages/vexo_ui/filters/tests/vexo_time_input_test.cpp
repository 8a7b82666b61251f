#include "vexo_ui/filters/vexo_time_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/async/fake_scheduler.h"
#include "testing/support/scoped_time_zone.h"
#include "vexo_ui/filters/vexo_time_text.h"

namespace vexo {
namespace {

// A shown, active window with the time input and a label beside it, as on a screen.
struct Window {
    explicit Window(bool allowEndOfDay = false) {
        input = new VexoTimeInput({.controller = &controller,
                                   .placeholder = QStringLiteral("ЧЧ:ММ"),
                                   .semanticLabel = QStringLiteral("Время начала"),
                                   .allowEndOfDay = allowEndOfDay});
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(input);
        label = new QLabel(QStringLiteral("Подпись"));
        layout->addWidget(label);
        window.resize(240, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        editor()->setFocus(Qt::TabFocusReason);
    }
    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(input->input()->editor()); }
    // One key a character, as a user types.
    void type(const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(editor(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(editor(), &release);
        }
    }
    void backspace() { QTest::keyClick(editor(), Qt::Key_Backspace); }

    async::FakeScheduler scheduler;
    VexoTextController controller;
    QWidget window;
    VexoTimeInput *input;
    QLabel *label;
};

struct TypingCase {
    const char *name;
    bool allowEndOfDay;
    const char *keys;                 // one character a key; '<' is Backspace
    std::vector<const char *> shown;  // the text after each key
};

class VexoTimeInputTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(VexoTimeInputTyping, ShowsWhatAUserExpectsAfterEachKey) {
    const TypingCase &c = GetParam();
    Window window(c.allowEndOfDay);
    const QString keys = QString::fromUtf8(c.keys);
    ASSERT_EQ(std::size_t(keys.size()), c.shown.size());
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] == u'<')
            window.backspace();
        else
            window.type(keys[i]);
        EXPECT_EQ(window.editor()->text(), QString::fromUtf8(c.shown[i])) << "after key " << i + 1;
        EXPECT_EQ(window.controller.text(), window.editor()->text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VexoTimeInputTyping,
    ::testing::Values(TypingCase{"hoursThenMinutes", false, "12301", {"1", "12:", "12:3", "12:30", "12:30"}},
                      TypingCase{"zeroPrefix", false, "5", {"05:"}},
                      TypingCase{"noHour25", false, "25", {"2", "2"}},
                      TypingCase{"endOfDay", true, "2400", {"2", "24:", "24:0", "24:00"}},
                      TypingCase{"endOfDayOnlyAtZero", true, "2401", {"2", "24:", "24:0", "24:0"}},
                      TypingCase{"noHour24Without", false, "24", {"2", "2"}},
                      TypingCase{"noTensOfMinutesAbove5", false, "127", {"1", "12:", "12:"}},
                      TypingCase{"backspaceTakesColonAndDigit", false, "12<", {"1", "12:", "1"}},
                      TypingCase{"lettersIgnored", false, "1a", {"1", "1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VexoTimeInputTest, APasteOfDigitsAndLettersKeepsTheFirstFourDigits) {
    Window window;
    QGuiApplication::clipboard()->setText(QStringLiteral("1a2b3c4d5"));
    QTest::keyClick(window.editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.editor()->text(), QStringLiteral("12:34"));
    EXPECT_EQ(window.editor()->cursorPosition(), 5);
}

struct CaretCase {
    const char *name;
    VexoTextValue before;
    const char *typed;
    VexoTextValue after;
};

class VexoTimeInputCaret : public ::testing::TestWithParam<CaretCase> {};

TEST_P(VexoTimeInputCaret, LandsAfterWhatWasTyped) {
    const CaretCase &c = GetParam();
    Window window;
    window.controller.setValue(c.before);
    window.type(QString::fromUtf8(c.typed));
    EXPECT_EQ(window.controller.value().text, c.after.text);
    EXPECT_EQ(window.controller.value().selection, c.after.selection);
    EXPECT_EQ(window.editor()->cursorPosition(), c.after.selection.extent);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, VexoTimeInputCaret,
    ::testing::Values(
        // 1|2:3 + 0 → 10:|23: the caret stays after the new digit, past the colon that moved.
        CaretCase{"digitInTheMiddle", {"12:3", {1, 1}}, "0", {"10:23", {3, 3}}},
        // 1[2:3]0 + 5 → 15:|0
        CaretCase{"replacedSelection", {"12:30", {1, 4}}, "5", {"15:0", {3, 3}}},
        CaretCase{"afterTheZeroPrefix", {"", {0, 0}}, "7", {"07:", {3, 3}}},
        CaretCase{"atTheStart", {"2:", {0, 0}}, "1", {"12:", {1, 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VexoTimeInputFormatterTest, ABackwardSelectionStaysBackward) {
    const VexoTimeInputFormatter formatter;
    const VexoTextValue shown = formatter({"12:30", {5, 5}}, {"12:30", {4, 1}});
    EXPECT_EQ(shown.text, QStringLiteral("12:30"));
    EXPECT_EQ(shown.selection.base, 4);
    EXPECT_EQ(shown.selection.extent, 1);
}

TEST(VexoTimeTextTest, NormalizeAndParseMinutes) {
    struct Case {
        const char *text;
        bool allowEndOfDay;
        std::optional<QString> normalized;
        std::optional<int> minutes;
    };
    const Case cases[] = {
        {" 9 ", false, QStringLiteral("09:00"), std::nullopt},
        {"9:5", false, QStringLiteral("09:05"), std::nullopt},
        {"9:", false, QStringLiteral("09:00"), std::nullopt},
        {"23:60", false, std::nullopt, std::nullopt},
        {"24:30", true, std::nullopt, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
        {"7:30", false, QStringLiteral("07:30"), 450},
        {"7:3", false, QStringLiteral("07:03"), std::nullopt},
        {"24:00", false, std::nullopt, std::nullopt},
        {"24:00", true, QStringLiteral("24:00"), 1440},
        {" 23:59 ", false, QStringLiteral("23:59"), 1439},
        {"123", false, std::nullopt, std::nullopt},
        {"1:2:3", false, std::nullopt, std::nullopt},
        {"٩", false, std::nullopt, std::nullopt},  // a digit of another script is not an hour
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(VexoTimeText::normalize(text, c.allowEndOfDay), c.normalized) << c.text;
        EXPECT_EQ(VexoTimeText::parseMinutes(text, c.allowEndOfDay), c.minutes) << c.text;
    }
}

TEST(VexoTimeInputTest, APressElsewhereCompletesTheTimeAndTakesTheFocus) {
    Window window;
    window.type(QStringLiteral("9"));
    EXPECT_EQ(window.editor()->text(), QStringLiteral("09:"));
    QTest::mouseClick(window.label, Qt::LeftButton);
    EXPECT_EQ(window.controller.text(), QStringLiteral("09:00"));
    EXPECT_EQ(window.editor()->text(), QStringLiteral("09:00"));
    EXPECT_FALSE(window.editor()->hasFocus());
}

TEST(VexoTimeInputTest, EnterCompletesTheTime) {
    Window window(true);
    window.type(QStringLiteral("24"));
    QTest::keyClick(window.editor(), Qt::Key_Return);
    EXPECT_EQ(window.controller.text(), QStringLiteral("24:00"));
}

TEST(VexoTimeInputTest, ADateLosesItsTimeAtTheLocalMidnightOfItsDay) {
    const testing::ScopedTimeZone berlin("Europe/Berlin");
    // 01:30 CET on the day clocks go forward, read in UTC it is still the day before.
    const DateTime spring = DateTime::local(2025, 3, 30, 1, 30);
    EXPECT_EQ(dateOnly(spring), DateTime::local(2025, 3, 30));
    EXPECT_EQ(dateOnly(spring).toUtc().toIso8601String(), QStringLiteral("2025-03-29T23:00:00.000Z"));
    EXPECT_EQ(dateOnly(spring.toUtc()), DateTime::local(2025, 3, 30));
    // 23:30 on the 25-hour day of the autumn change: midnight is still CEST.
    const DateTime autumn = DateTime::local(2025, 10, 26, 23, 30);
    EXPECT_EQ(dateOnly(autumn).toUtc().toIso8601String(), QStringLiteral("2025-10-25T22:00:00.000Z"));
    // A UTC value is read in UTC: 23:30Z on the 26th is the 26th, though Berlin is already on the 27th.
    EXPECT_EQ(dateOnly(DateTime::utc(2025, 10, 26, 23, 30)), DateTime::local(2025, 10, 26));
    EXPECT_EQ(dateOnly(std::optional<DateTime>()), std::nullopt);
}

}  // namespace
}  // namespace vexo
