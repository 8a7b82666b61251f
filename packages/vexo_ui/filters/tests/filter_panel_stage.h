#pragma once

// A filter panel in a shown window, kept by an owner that stores every reported copy and hands it
// back, as the search pages do; and the small fixtures of its tests.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_call_scope_filter.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::testing_filters {

using namespace std::chrono_literals;

inline QList<ClientFilterOption> scopeKinds() {
    return {ClientFilterOption("Гр. номера", "queue"),
            ClientFilterOption("Вход. кампании", "inboundCampaign"),
            ClientFilterOption("Исх. кампании", "outboundCampaign")};
}

// Three group numbers and four inbound campaigns; no outbound list.
inline VexoFilterOptions scopeLists() {
    return {{"queues",
             {ClientFilterOption("Продажи", "q1"), ClientFilterOption("Семенов", "q2"),
              ClientFilterOption("Поддержка", "q3")}},
            {"inboundCampaigns",
             {ClientFilterOption("Весна", "c1"), ClientFilterOption("Лето", "c2"),
              ClientFilterOption("Осень", "c3"), ClientFilterOption("Зима", "c4")}}};
}

inline ClientFilterChoiceField scopeTypeField() {
    return ClientFilterChoiceField("callScopeType", "Поиск по", false, ClientFilterOptionSource::staticValues,
                                   {.options = scopeKinds()});
}

inline ClientFilterChoiceField scopeIdsField() {
    return ClientFilterChoiceField("callScopeIds", "Значения", true, ClientFilterOptionSource::queues);
}

// Lets the posted layout requests run, as the event loop would between two inputs: a flyout grows
// to new content only then.
inline void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Types text into a line edit as a keyboard would (Cyrillic has no ASCII key), replacing what it
// holds; an empty text clears it.
inline void typeInto(QLineEdit *editor, const QString &text) {
    editor->setFocus();
    QTest::keySequence(editor, QKeySequence::SelectAll);
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(editor, &press);
    }
}

// Picks the combo box's item of `value` with the arrow keys, as a user does with the box focused.
inline void pickWithKeys(VexoComboBox *combo, const QString &value) {
    const int target = combo->findData(value);
    ASSERT_GE(target, 0) << value.toStdString();
    combo->setFocus();
    while (combo->currentIndex() < target) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target) QTest::keyClick(combo, Qt::Key_Up);
    settle();
}

struct PanelStage {
    PanelStage(ClientFilterSchema schema, ClientFilterData data, VexoFilterOptions options = scopeLists(),
               QSize size = {900, 600}) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(QRect(QPoint(), size));
        panel = new VexoFilterPanel({.schema = std::move(schema),
                                     .data = std::move(data),
                                     .onChanged = [this](const ClientFilterData &next) { store(next); },
                                     .options = std::move(options),
                                     .onApply = [this] { ++applies; },
                                     .onReset = [this] { ++resets; }},
                                    scope);
        panel->setGeometry(0, 0, size.width(), panel->heightForWidth(size.width()));
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void store(const ClientFilterData &next) {
        reports.push_back(next);
        VexoFilterPanel::Props props = panel->props();
        props.data = next;
        panel->setProps(std::move(props));
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return window.findChild<T *>(key);
    }
    CallScopeFilterControl *scopeControl() const {
        return find<CallScopeFilterControl>("vexo-filter-callScope");
    }
    CallScopeFlyout *flyout() const {
        QWidget *content = scopeControl() ? scopeControl()->flyout().content() : nullptr;
        return content ? content->findChild<CallScopeFlyout *>() : nullptr;
    }
    void openScope() {
        ASSERT_NE(scopeControl(), nullptr);
        QTest::mouseClick(scopeControl()->picker()->button(), Qt::LeftButton);
        scheduler.advance(200ms);
        ASSERT_NE(flyout(), nullptr);
    }
    void pressInFlyout(const QString &key) {
        QWidget *target = flyout() ? flyout()->findChild<QWidget *>(key) : nullptr;
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        scheduler.advance(200ms);
        settle();
    }
    void searchScope(const QString &text) {
        auto *editor = flyout()->search()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        typeInto(editor, text);
        scheduler.advance(50ms);
        settle();
    }
    void press(const QString &key) {
        QWidget *target = find(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        scheduler.advance(200ms);
    }

    async::FakeScheduler scheduler;
    QWidget window;
    VexoThemeScope *scope;
    VexoFilterPanel *panel;
    std::vector<ClientFilterData> reports;
    int applies = 0;
    int resets = 0;
};

}  // namespace vexo::testing_filters
