#include "vexo_ui/history/vexo_call_history_v2_details.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_recording_player.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

VexoCallHistoryV2Row rowOf(const char *id) {
    for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows()) {
        if (row.recordId() == QLatin1String(id)) return row;
    }
    ADD_FAILURE() << id;
    return vexoSampleV2Rows().front();
}

std::vector<QString> labels(const std::vector<VexoCallHistoryDetailsField> &fields) {
    std::vector<QString> result;
    for (const auto &field : fields) result.push_back(field.label);
    return result;
}

QString valueOf(const VexoCallHistoryDetailsFields &fields, const char *label) {
    for (const auto *column : {&fields.first, &fields.second}) {
        for (const auto &field : *column) {
            if (field.label == QString::fromUtf8(label)) return field.value;
        }
    }
    return QStringLiteral("<none>");
}

TEST(CallHistoryV2DetailsFields, ShowWhatTheRecordHas) {
    const std::vector<QString> always = {"Завершение", "Ожидание", "Разговор", "Call ID", "Родитель"};
    struct Case {
        const char *id;
        std::vector<QString> extra;
    };
    // 11: customer id, hold, queue; 12: none of them; 13: transferred by u1; 21: IVR; 23: queue, broker.
    for (const Case &c :
         {Case{"11", {"Customer ID", "Удержание", "Результат в ГН"}}, Case{"12", {}}, Case{"13", {"Перевёл"}},
          Case{"21", {"IVR"}}, Case{"23", {"Перевёл", "Результат в ГН"}}}) {
        SCOPED_TRACE(c.id);
        const auto fields = vexoCallHistoryV2DetailsFields(rowOf(c.id));
        EXPECT_EQ(labels(fields.first),
                  (std::vector<QString>{"Абонент А", "Абонент Б", "Кампания", "Групповой номер",
                                        "Направление", "ID записи"}));
        std::vector<QString> second = always;
        second.insert(second.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(labels(fields.second), second);
    }
    const auto first = vexoCallHistoryV2DetailsFields(rowOf("11"));
    EXPECT_EQ(valueOf(first, "Удержание"), QStringLiteral("00:00:40"));
    EXPECT_EQ(valueOf(first, "Результат в ГН"), QStringLiteral("Успешный"));
    EXPECT_EQ(valueOf(first, "Кампания"), QStringLiteral("—"));
    EXPECT_EQ(valueOf(first, "Родитель"), QStringLiteral("—"));
    EXPECT_EQ(valueOf(vexoCallHistoryV2DetailsFields(rowOf("13")), "Перевёл"),
              QStringLiteral("Анна Смирнова"));
    EXPECT_EQ(valueOf(vexoCallHistoryV2DetailsFields(rowOf("21")), "IVR"),
              QStringLiteral("menu-1 · sales · ok"));
    EXPECT_EQ(valueOf(vexoCallHistoryV2DetailsFields(rowOf("23")), "Call ID"), QStringLiteral("—"));
    EXPECT_EQ(valueOf(vexoCallHistoryV2DetailsFields(rowOf("23")), "Результат в ГН"),
              QStringLiteral("Пропущен"));
}

TEST(CallHistoryV2DetailsFields, QueueResultsInWords) {
    using S = CallHistoryV2QueueStatus;
    const std::vector<std::pair<S, const char *>> cases = {
        {S::missed, "Пропущен"},        {S::canceled, "Сброшен"}, {S::short_, "Короткий"},
        {S::unsuccessful, "Неудачный"}, {S::success, "Успешный"}, {S::unspecified, "Не определено"},
        {S::unknown, "Не определено"}};
    for (const auto &[status, text] : cases)
        EXPECT_EQ(vexoCallHistoryQueueResultText(status), QString::fromUtf8(text));
}

TEST(CallHistoryV2DetailsFields, CopyTextOfOneCall) {
    EXPECT_EQ(vexoCallHistoryV2DetailsCopyText(rowOf("13")),
              QStringLiteral("02.06.2025 %1\n"
                             "Абонент А: +79001234567\n"
                             "Абонент Б: Борис Петров · 102\n"
                             "Кампания: —\n"
                             "Групповой номер: —\n"
                             "Направление: После перевода · внешний\n"
                             "ID записи: 13\n"
                             "Завершение: Собеседник\n"
                             "Ожидание: 00:00:02\n"
                             "Разговор: 00:02:58\n"
                             "Call ID: c13\n"
                             "Родитель: c11\n"
                             "Перевёл: Анна Смирнова")
                  .arg(rowOf("13").timeLabel()));
}

class DetailsFixture : public ::testing::Test {
protected:
    void make(const char *id, QSize size = {780, 640},
              std::optional<VexoCallRecordingReference> recording = std::nullopt, bool preparing = false) {
        const int chain = QByteArray(id).startsWith('2') ? 2 : 1;
        card = new VexoCallHistoryV2Details(
            {.row = rowOf(id),
             .chainRows = vexoSampleChainRows(chain),
             .onSelectStage = [this](const VexoCallHistoryV2Row &row) { picked.push_back(row.recordId()); },
             .onClose = [this] { ++closed; },
             .recording = std::move(recording),
             .recordingPreparing = preparing,
             .recordingController = &recordings});
        theme = std::make_unique<VexoThemeScope>(VexoThemeData::defaultLight(), card);
        theme->resize(size);
        theme->show();
        QApplication::setActiveWindow(theme.get());
        QCoreApplication::processEvents();
    }
    VexoCallHistoryV2Details::Props propsWith(const char *id,
                                              std::optional<VexoCallRecordingReference> recording,
                                              bool preparing = false) {
        VexoCallHistoryV2Details::Props props = card->props();
        props.row = rowOf(id);
        props.recording = std::move(recording);
        props.recordingPreparing = preparing;
        return props;
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return card->findChild<T *>(key);
    }
    QString recordingStatus() const {
        auto *label = find<QLabel>("vexo-history-v2-details-recording-status");
        return label != nullptr ? label->text() : QStringLiteral("<player>");
    }

    static VexoCallRecordingReference reference(qint64 id) {
        return {.callId = id, .url = QUrl(QStringLiteral("https://records.test/%1").arg(id))};
    }

    async::FakeScheduler scheduler;
    FakeRecordingController recordings;
    VexoCallHistoryV2Details *card = nullptr;
    std::unique_ptr<VexoThemeScope> theme;
    std::vector<QString> picked;
    int closed = 0;
};

TEST_F(DetailsFixture, OneChainGivesOnePrimaryStageAndAPressPicksAnother) {
    make("12");
    std::vector<QString> primary;
    for (const char *id : {"11", "12", "13"}) {
        auto *button = find<VexoButton>(QStringLiteral("vexo-history-details-stage-") + id);
        ASSERT_NE(button, nullptr) << id;
        if (button->props().variant == VexoButtonVariant::primary) primary.push_back(QString::fromLatin1(id));
    }
    EXPECT_EQ(primary, std::vector<QString>{"12"});
    EXPECT_EQ(find<VexoButton>("vexo-history-details-stage-13")->props().text,
              QStringLiteral("3 · После перевода"));
    QTest::mouseClick(find("vexo-history-details-stage-13"), Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<QString>{"13"});
    EXPECT_EQ(find("vexo-history-details-stage-21"), nullptr);
}

TEST_F(DetailsFixture, TakesFocusWhenShownAndEscapeCloses) {
    make("11");
    EXPECT_TRUE(card->hasFocus());
    QTest::keyClick(card, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    QTest::mouseClick(find("vexo-history-v2-details-close"), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
}

TEST_F(DetailsFixture, CopiesTheCallsFields) {
    make("13");
    QTest::mouseClick(find("vexo-history-v2-details-copy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), vexoCallHistoryV2DetailsCopyText(rowOf("13")));
}

TEST_F(DetailsFixture, FieldColumnsStandSideBySideFrom600PixelsOfInnerWidthElseStacked) {
    struct Case {
        int offered;
        int cardWidth;
        bool sideBySide;
    };
    for (const Case &c :
         {Case{1200, 780, true}, Case{640, 640, true}, Case{600, 600, false}, Case{420, 420, false}}) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(VexoCallHistoryV2Details::widthFor(c.offered), c.cardWidth);
        theme.reset();
        make("11", {c.cardWidth, 900});
        QWidget *first = find("vexo-history-v2-details-fields-first");
        QWidget *second = find("vexo-history-v2-details-fields-second");
        ASSERT_NE(first, nullptr);
        // The columns follow the card's inner width, within its 20 px margins.
        EXPECT_EQ(first->parentWidget()->width(), c.cardWidth - 40);
        if (c.sideBySide) {
            EXPECT_EQ(second->y(), first->y());
            EXPECT_EQ(second->x(), first->width() + 24);
        } else {
            EXPECT_EQ(second->x(), first->x());
            EXPECT_EQ(second->y(), first->height() + 6);
        }
        EXPECT_NE(find("vexo-history-v2-details-value-Customer ID"), nullptr);
        EXPECT_TRUE(find<QLabel>("vexo-history-v2-details-value-ID записи")->textInteractionFlags() &
                    Qt::TextSelectableByMouse);
    }
}

TEST_F(DetailsFixture, TheRecordingPartSaysWhereTheRecordingStands) {
    make("12", {780, 640}, std::nullopt, true);
    EXPECT_EQ(recordingStatus(), QStringLiteral("Подготовка записи…"));
    card->setProps(propsWith("12", std::nullopt, false));
    EXPECT_EQ(recordingStatus(), QStringLiteral("Запись сейчас недоступна"));
    card->setProps(propsWith("12", reference(12)));
    EXPECT_EQ(recordingStatus(), QStringLiteral("<player>"));
    EXPECT_NE(card->player(), nullptr);
    EXPECT_EQ(find<QLabel>("vexo-history-v2-details-recording-heading")->text(),
              QStringLiteral("Запись разговора"));
    card->setProps(propsWith("13", std::nullopt));
    EXPECT_EQ(recordingStatus(), QStringLiteral("Запись разговора отсутствует"));
}

TEST_F(DetailsFixture, TheCardOpensTheRecordingAfterTheFrame) {
    make("11", {780, 640}, reference(11));
    EXPECT_TRUE(recordings.opened.isEmpty());
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.opened, QList<VexoCallRecordingReference>{reference(11)});
    EXPECT_EQ(recordings.closeCount, 0);
}

TEST_F(DetailsFixture, TwoChangesInOneFrameOpenOnceWithTheLatest) {
    make("11", {780, 640}, reference(11));
    scheduler.runUntilIdle();
    card->setProps(propsWith("12", reference(12)));
    card->setProps(propsWith("21", reference(21)));
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.opened, (QList<VexoCallRecordingReference>{reference(11), reference(21)}));
    // Props that change nothing the recording depends on ask nothing of the controller.
    card->setProps(propsWith("21", reference(21)));
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.opened.size(), 2);
    EXPECT_EQ(recordings.closeCount, 0);
}

TEST_F(DetailsFixture, AStageWithoutRecordingClosesAndPreparingThenNoneNeverOpens) {
    make("11", {780, 640}, reference(11));
    scheduler.runUntilIdle();
    card->setProps(propsWith("13", std::nullopt));
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.closeCount, 1);

    card->setProps(propsWith("12", std::nullopt, true));
    scheduler.runUntilIdle();
    card->setProps(propsWith("12", std::nullopt, false));
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.opened.size(), 1);
    EXPECT_EQ(recordingStatus(), QStringLiteral("Запись сейчас недоступна"));
}

TEST_F(DetailsFixture, RemovalClosesTheRecording) {
    make("11", {780, 640}, reference(11));
    scheduler.runUntilIdle();
    theme.reset();
    EXPECT_EQ(recordings.closeCount, 1);
    // A step still pending when the card went is dropped.
    make("12", {780, 640}, reference(12));
    theme.reset();
    scheduler.runUntilIdle();
    EXPECT_EQ(recordings.opened.size(), 1);
}

}  // namespace
}  // namespace vexo
