#include "vexo_ui/controls/vexo_text_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstring>
#include <functional>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using testing::pixelAt;
using testing::renderWidget;

void hover(QWidget *widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    widget->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
}

// Types `text` as a user would, one character a key (QTest's key clicks know only Latin letters).
void type(QWidget *widget, const QString &text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// An active window holding the input in a scope of the preset, with a label and a button beside it,
// so that focus, Tab and presses elsewhere behave as on a screen.
struct Window {
    explicit Window(VexoTextInput *field, const VexoThemeData &theme = VexoThemeData::defaultLight())
        : input(field) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(input);
        label = new QLabel(QStringLiteral("Подпись"));
        layout->addWidget(label);
        button = new QPushButton(QStringLiteral("Дальше"));
        layout->addWidget(button);
        scope = new VexoThemeScope(theme, column, &window);
        window.resize(320, 200);
        scope->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        button->setFocus(Qt::OtherFocusReason);  // the window gives its first field the focus
    }
    void focusInput() { input->editor()->setFocus(Qt::TabFocusReason); }
    QImage render() { return renderWidget(scope); }
    QPoint inInput(QPoint point) const { return input->mapTo(scope, point); }

    QWidget window;
    VexoThemeScope *scope;
    VexoTextInput *input;
    QLabel *label;
    QPushButton *button;
};

QLineEdit *lineEdit(VexoTextInput &input) {
    return qobject_cast<QLineEdit *>(input.editor());
}

struct BoxCase {
    const char *name;
    const VexoThemeData *theme;
    bool enabled;
    bool hovered;
    bool focused;
    QRgb border;  // the left edge, halfway down
    QRgb fill;    // inside the left padding
};

TEST(VexoTextInputTest, FocusBeatsHoverOnTheBorderAndADisabledInputKeepsTheBorderRuleOnASunkenFill) {
    const VexoThemeData *light = &VexoThemeData::defaultLight();
    const VexoThemeData *dark = &VexoThemeData::defaultDark();
    const BoxCase cases[] = {
        {"light rest", light, true, false, false, 0xFFE8E6DF, 0xFFFFFFFF},
        {"light hovered", light, true, true, false, 0xFFD8D5CC, 0xFFFFFFFF},
        {"light focused and hovered", light, true, true, true, 0xFF1F6F6B, 0xFFFFFFFF},
        {"light disabled hovered", light, false, true, false, 0xFFD8D5CC, 0xFFF4F3EE},
        {"dark focused", dark, true, false, true, 0xFF4FB3AD, 0xFF161A18},
        {"dark disabled", dark, false, false, false, 0xFF232826, 0xFF0A0C0B},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        Window window(new VexoTextInput({.placeholder = QStringLiteral("Поиск"), .enabled = c.enabled}),
                      *c.theme);
        if (c.hovered) hover(window.input);
        if (c.focused) window.focusInput();
        const QImage image = window.render();
        const int middle = window.input->height() / 2;
        EXPECT_EQ(pixelAt(image, window.inInput({0, middle})).rgba(), c.border);
        EXPECT_EQ(pixelAt(image, window.inInput({6, middle})).rgba(), c.fill);
    }
}

TEST(VexoTextInputTest, TheAccessibleNameFallsBackToThePlaceholder) {
    VexoTextInput unlabelled({.placeholder = QStringLiteral("Поиск по имени")});
    VexoTextInput labelled({.placeholder = QStringLiteral("ЧЧ:ММ"),
                            .semanticLabel = QStringLiteral("Время начала"),
                            .enabled = false});
    QAccessibleInterface *first = QAccessible::queryAccessibleInterface(unlabelled.editor());
    QAccessibleInterface *second = QAccessible::queryAccessibleInterface(labelled.editor());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->role(), QAccessible::EditableText);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Поиск по имени"));
    EXPECT_FALSE(first->state().disabled);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Время начала"));
    EXPECT_TRUE(second->state().disabled);
}

TEST(VexoTextInputTest, MaxLengthCountsUserPerceivedCharactersAndRefusesTheOneTooMany) {
    VexoTextController controller;
    QStringList changes;
    VexoTextInput input({.controller = &controller, .maxLength = 14, .onChanged = [&](const QString &text) {
                             changes << text;
                         }});
    // Thirteen characters in fifteen UTF-16 units: an accented e (two code points) and an emoji (a
    // surrogate pair) among them.
    const QString thirteen = QStringLiteral("Привет, e\u0301\U0001F44D ми");
    ASSERT_EQ(userPerceivedLength(thirteen), 13);
    controller.setText(thirteen);
    type(input.editor(), QStringLiteral("р"));
    EXPECT_EQ(controller.text(), thirteen + QStringLiteral("р"));
    type(input.editor(), QStringLiteral("!"));
    EXPECT_EQ(controller.text(), thirteen + QStringLiteral("р"));
    EXPECT_EQ(lineEdit(input)->text(), thirteen + QStringLiteral("р"));
    EXPECT_EQ(changes, QStringList{thirteen + QStringLiteral("р")});
}

TEST(VexoTextInputTest, APasteIsCutToTheRoomThatIsLeft) {
    struct Case {
        const char *name;
        const char *before;
        int caret;
        const char *after;
    };
    const Case cases[] = {
        {"into an empty input", "", 0, "01234567890123"},
        {"between what is there", "abcd", 2, "ab0123456789cd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VexoTextController controller;
        VexoTextInput input({.controller = &controller, .maxLength = 14});
        controller.setValue({QString::fromUtf8(c.before), {c.caret, c.caret}});
        QApplication::clipboard()->setText(QStringLiteral("01234567890123456789"));
        QTest::keyClick(input.editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(controller.text(), QString::fromUtf8(c.after));
        const int caretAfterPaste = c.caret + 14 - static_cast<int>(std::strlen(c.before));
        EXPECT_EQ(controller.selection(), (VexoTextSelection{caretAfterPaste, caretAfterPaste}));
    }
}

TEST(VexoTextInputTest, AnObscuredInputShowsOnlyBullets) {
    const VexoThemeData &theme = VexoThemeData::defaultLight();
    VexoTextController secret(QStringLiteral("пароль"));
    VexoTextController bullets(QStringLiteral("••••••"));
    auto *obscured = new VexoTextInput({.controller = &secret, .obscureText = true});
    auto *plain = new VexoTextInput({.controller = &bullets});
    VexoThemeScope first(theme, obscured);
    VexoThemeScope second(theme, plain);
    first.resize(200, 34);
    second.resize(200, 34);
    EXPECT_EQ(lineEdit(*obscured)->displayText(), QStringLiteral("••••••"));
    EXPECT_EQ(renderWidget(&first), renderWidget(&second));
    EXPECT_TRUE(obscured->editor()->inputMethodHints().testFlag(Qt::ImhHiddenText));
}

TEST(VexoTextInputTest, TheCaretIsTheInputsOwnInTheAccentAndQtsStaysHidden) {
    async::FakeScheduler scheduler;
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    VexoTextController controller(QStringLiteral("Иванов"));
    Window window(new VexoTextInput({.controller = &controller}));
    EXPECT_TRUE(window.input->caretRect().isEmpty());  // not focused: no caret
    window.focusInput();
    QTest::keyClick(window.input->editor(), Qt::Key_End);  // Tab selected the text
    const QImage on = window.render();                     // a line edit places its text when it paints
    const QRect caret = window.input->caretRect();
    ASSERT_FALSE(caret.isEmpty());
    EXPECT_EQ(caret.width(), 2);
    const QPoint probe = window.inInput({caret.left(), caret.center().y()});
    EXPECT_EQ(pixelAt(on, probe), colors.accent);
    EXPECT_EQ(pixelAt(on, probe + QPoint(1, 0)), colors.accent);
    // Half a blink later the caret is off, and no caret of Qt's shows in its place.
    scheduler.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(window.input->caretRect().isEmpty());
    const QImage off = window.render();
    EXPECT_EQ(pixelAt(off, probe), QColor(0xFFFFFFFF));
    EXPECT_EQ(pixelAt(off, probe + QPoint(-1, 0)), QColor(0xFFFFFFFF));
    EXPECT_EQ(pixelAt(off, probe + QPoint(1, 0)), QColor(0xFFFFFFFF));
    // A key brings it back at once.
    QTest::keyClick(window.input->editor(), Qt::Key_Left);
    EXPECT_FALSE(window.input->caretRect().isEmpty());
}

TEST(VexoTextInputTest, TapOutsideFiresOnlyForPressesOutsideWhileFocused) {
    int taps = 0;
    Window window(new VexoTextInput({.onTapOutside = [&] { ++taps; }}));
    QTest::mouseClick(window.label, Qt::LeftButton);
    EXPECT_EQ(taps, 0);  // not focused yet
    window.focusInput();
    QTest::mouseClick(window.input->editor(), Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // The label ignores the press, which travels on to its parents: still one tap.
    QTest::mouseClick(window.label, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // A press on a button takes the focus before it is delivered, and still counts.
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    ASSERT_FALSE(window.input->isFocused());
    QTest::mouseClick(window.label, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
}

// A focused editor loses its focus while QWidget's destructor deletes it, when the input around it is
// already gone; the sanitizer tree sees any call back into it.
TEST(VexoTextInputTest, AFocusedInputCanBeDestroyedAndLeavesNoFilterBehind) {
    for (const int maxLines : {1, 4}) {
        SCOPED_TRACE(maxLines);
        int taps = 0;
        Window window(new VexoTextInput({.maxLines = maxLines, .onTapOutside = [&] { ++taps; }}));
        window.focusInput();
        ASSERT_TRUE(window.input->isFocused());
        delete window.input;
        QTest::mouseClick(window.label, Qt::LeftButton);
        QTest::mouseClick(window.button, Qt::LeftButton);
        EXPECT_EQ(taps, 0);
        EXPECT_TRUE(window.button->hasFocus());
    }
}

TEST(VexoTextInputTest, AFocusedInputDestroyedWithASelectionLeavesItsControllerAlone) {
    for (const int maxLines : {1, 4}) {
        SCOPED_TRACE(maxLines);
        // The owner's controller, which may go before the input's editor loses the focus.
        VexoTextController controller;
        Window window(new VexoTextInput({.controller = &controller, .maxLines = maxLines}));
        window.focusInput();
        controller.setValue({QStringLiteral("Продажи"), {0, 7}});
        ASSERT_TRUE(window.input->isFocused());
        int heard = 0;
        auto subscription = controller.changes().listen([&](const VexoTextValue &) { ++heard; });
        delete window.input;  // the focus loss ends the selection
        EXPECT_EQ(heard, 0);
        EXPECT_EQ(controller.selection(), (VexoTextSelection{0, 7}));
        subscription.cancel().ignore();
    }
}

TEST(VexoTextInputTest, EnterSubmitsOnceAndTabbingAwayFiresNothing) {
    QStringList submitted;
    int completed = 0;
    VexoTextController controller(QStringLiteral("ivanov"));
    Window window(new VexoTextInput({.controller = &controller,
                                     .onSubmitted = [&](const QString &text) { submitted << text; },
                                     .onEditingComplete = [&] { ++completed; }}));
    window.focusInput();
    QTest::keyClick(window.input->editor(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{QStringLiteral("ivanov")});
    EXPECT_EQ(completed, 1);
    QTest::keyClick(window.input->editor(), Qt::Key_Tab);
    EXPECT_FALSE(window.input->isFocused());
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_EQ(completed, 1);
}

TEST(VexoTextInputTest, TheNextActionMovesTheFocusOnAfterSubmitting) {
    Window window(new VexoTextInput({.textInputAction = VexoTextInputAction::next}));
    window.focusInput();
    QTest::keyClick(window.input->editor(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window.button);
}

TEST(VexoTextInputTest, TheControllerAndTheEditorShowTheSameValueAndFormattersShapeEdits) {
    VexoTextController controller;
    QStringList changes;
    const VexoTextInputFormatter upper = [](const VexoTextValue &, const VexoTextValue &next) {
        return VexoTextValue{next.text.toUpper(), next.selection};
    };
    VexoTextInput input({.controller = &controller,
                         .inputFormatters = {upper},
                         .onChanged = [&](const QString &text) { changes << text; }});
    type(input.editor(), QStringLiteral("ab"));
    EXPECT_EQ(controller.text(), QStringLiteral("AB"));
    EXPECT_EQ(lineEdit(input)->text(), QStringLiteral("AB"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("A"), QStringLiteral("AB")}));
    // The owner's change shows, and is no change of the user's.
    controller.setValue({QStringLiteral("Петров"), {0, 3}});
    EXPECT_EQ(lineEdit(input)->text(), QStringLiteral("Петров"));
    EXPECT_EQ(lineEdit(input)->selectedText(), QStringLiteral("Пет"));
    EXPECT_EQ(changes.size(), 2);
    // Moving the caret reaches the controller.
    QTest::keyClick(input.editor(), Qt::Key_End);
    EXPECT_EQ(controller.selection(), (VexoTextSelection{6, 6}));
}

TEST(VexoTextInputTest, TextSetFromOutsideTheKeyboardReachesTheControllerThroughTheFormatters) {
    struct Case {
        const char *name;
        std::function<void(QLineEdit *)> set;
    };
    const Case cases[] = {
        {"setText", [](QLineEdit *line) { line->setText(QStringLiteral("alice")); }},
        {"the accessible text",
         [](QLineEdit *line) {
             QAccessible::queryAccessibleInterface(line)->setText(QAccessible::Value,
                                                                  QStringLiteral("alice"));
         }},
        {"the accessible editable text",
         [](QLineEdit *line) {
             QAccessibleInterface *node = QAccessible::queryAccessibleInterface(line);
             ASSERT_NE(node->editableTextInterface(), nullptr);
             node->editableTextInterface()->insertText(0, QStringLiteral("alice"));
         }},
    };
    const VexoTextInputFormatter upper = [](const VexoTextValue &, const VexoTextValue &next) {
        return VexoTextValue{next.text.toUpper(), next.selection};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VexoTextController controller;
        QStringList changes;
        VexoTextInput input({.controller = &controller,
                             .inputFormatters = {upper},
                             .maxLength = 4,
                             .onChanged = [&](const QString &text) { changes << text; }});
        c.set(lineEdit(input));
        EXPECT_EQ(controller.text(), QStringLiteral("ALIC"));
        EXPECT_EQ(lineEdit(input)->text(), QStringLiteral("ALIC"));
        EXPECT_EQ(changes, QStringList{QStringLiteral("ALIC")});
    }
}

TEST(VexoTextInputTest, TheKeyboardTypeBecomesAnInputMethodHint) {
    struct Case {
        const char *name;
        std::optional<VexoKeyboardType> type;
        int maxLines;
        Qt::InputMethodHint hint;
    };
    const Case cases[] = {
        {"number", VexoKeyboardType::number, 1, Qt::ImhDigitsOnly},
        {"e-mail", VexoKeyboardType::emailAddress, 1, Qt::ImhEmailCharactersOnly},
        {"phone", VexoKeyboardType::phone, 1, Qt::ImhDialableCharactersOnly},
        {"multi-line by default", std::nullopt, 4, Qt::ImhMultiLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VexoTextInput input({.keyboardType = c.type, .maxLines = c.maxLines});
        EXPECT_TRUE(input.editor()->inputMethodHints().testFlag(c.hint));
    }
    VexoTextInput single({});
    EXPECT_EQ(single.editor()->inputMethodHints(), Qt::ImhNone);
}

TEST(VexoTextInputTest, AMultiLineInputTakesEnterAsANewLineAndNeverSubmits) {
    int submitted = 0;
    VexoTextController controller;
    VexoTextInput input({.controller = &controller,
                         .maxLines = 4,
                         .onSubmitted = [&](const QString &) { ++submitted; },
                         .height = 112});
    ASSERT_NE(qobject_cast<QPlainTextEdit *>(input.editor()), nullptr);
    type(input.editor(), QStringLiteral("да"));
    QTest::keyClick(input.editor(), Qt::Key_Return);
    type(input.editor(), QStringLiteral("нет"));
    EXPECT_EQ(controller.text(), QStringLiteral("да\nнет"));
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(input.sizeHint().height(), 112);
}

TEST(VexoTextInputTest, AnInputMovedIntoAScopeOfAnotherThemeWritesItsTextInThatTheme) {
    VexoTextController controller(QStringLiteral("Иванов"));
    auto *input = new VexoTextInput({.controller = &controller});
    VexoThemeScope light(VexoThemeData::defaultLight(), input);
    light.resize(240, 34);
    renderWidget(&light);
    EXPECT_EQ(input->editor()->palette().color(QPalette::Active, QPalette::Text),
              VexoThemeData::defaultLight().colorScheme().textPrimary);
    VexoThemeScope dark(VexoThemeData::defaultDark());
    dark.resize(240, 34);
    input->setParent(&dark);
    const QImage image = renderWidget(&dark);
    EXPECT_EQ(input->editor()->palette().color(QPalette::Active, QPalette::Text),
              VexoThemeData::defaultDark().colorScheme().textPrimary);
    EXPECT_EQ(pixelAt(image, {6, 17}), VexoThemeData::defaultDark().colorScheme().surface);
}

TEST(VexoTextInputTest, ThePointerIsTheTextCursorWhileEnabledAndTheArrowWhileDisabled) {
    VexoTextInput enabled({});
    VexoTextInput disabled({.enabled = false});
    EXPECT_EQ(enabled.cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(enabled.editor()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(disabled.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(disabled.editor()->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vexo
