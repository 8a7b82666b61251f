#include "vexo_ui/controls/vexo_auto_suggest_box.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

void type(QWidget *widget, const QString &text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// A box at the top of a window with room for its list; the owner's items are `titles`.
class AutoSuggestBoxTest : public ::testing::Test {
protected:
    AutoSuggestBoxTest() : scope(VexoThemeData::defaultLight()) {
        window = new QWidget();
        window->resize(360, 320);
        box = new VexoAutoSuggestBox(props(), window);
        box->setGeometry(10, 10, 300, box->sizeHint().height());
        scope.setChild(window);
        scope.resize(360, 320);
        scope.show();
        scope.activateWindow();
    }

    VexoAutoSuggestBox::Props props() {
        return {.controller = &text,
                .placeholder = QStringLiteral("Найти подразделение"),
                .itemCount = int(titles.size()),
                .itemBuilder = [this](int index) -> QWidget * { return new QLabel(titles[index]); },
                .emptyText = QStringLiteral("Подразделение не найдено"),
                .onChosen = [this](int index) { chosen.append(index); },
                .onTextChanged = [this](const QString &t) { edits.append(t); },
                .onFocusChanged = [this](bool focused) { focus.append(focused); }};
    }
    void setTitles(QStringList next) {
        titles = std::move(next);
        box->setProps(props());
    }
    void key(Qt::Key key) { QTest::keyClick(box->input()->editor(), key); }
    void focusBox() {
        box->input()->editor()->setFocus();
        QCoreApplication::processEvents();
    }

    // What the box uses and reports outlives the box: it reports the focus it loses as it goes.
    QList<int> chosen;
    QStringList edits;
    QList<bool> focus;
    VexoTextController text;
    QStringList titles{QStringLiteral("Продажи"), QStringLiteral("Поддержка"), QStringLiteral("Удержание")};
    VexoThemeScope scope;
    QWidget *window = nullptr;
    VexoAutoSuggestBox *box = nullptr;
};

TEST_F(AutoSuggestBoxTest, ArrowsMoveTheMarkEnterChoosesAndEscapeCloses) {
    focusBox();
    ASSERT_TRUE(box->input()->editor()->hasFocus());
    EXPECT_EQ(focus, QList<bool>{true});
    EXPECT_TRUE(box->isListOpen());
    // The list shows the items as given, in that order.
    for (int i = 0; i < titles.size(); ++i) {
        auto *row = box->list()->findChild<QWidget *>(VexoAutoSuggestBox::itemKeyPrefix + QString::number(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QLabel *>()->text(), titles[i]);
    }

    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // stays on the last
    EXPECT_EQ(box->markedIndex(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(box->markedIndex(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_FALSE(box->isListOpen());

    type(box->input()->editor(), QStringLiteral("у"));
    EXPECT_TRUE(box->isListOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(box->isListOpen());
    EXPECT_EQ(chosen, QList<int>{1});
}

TEST_F(AutoSuggestBoxTest, OnlyTheUsersEditsAreReportedAndAnEmptyListSaysSo) {
    text.setText(QStringLiteral("Продажи"));  // the owner's text
    EXPECT_TRUE(edits.isEmpty());
    focusBox();
    type(box->input()->editor(), QStringLiteral("х"));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.back(), text.text());

    setTitles({});
    ASSERT_TRUE(box->isListOpen());
    auto *empty = box->list()->findChild<QWidget *>(VexoAutoSuggestBox::emptyKey);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->accessibleName(), QStringLiteral("Подразделение не найдено"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());

    box->input()->editor()->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(focus, (QList<bool>{true, false}));
    EXPECT_FALSE(box->isListOpen());
}

}  // namespace
}  // namespace vexo
